/*
 * Checks how exceptions build their text, show it in a message box and manage their own lifetime.
 * The message box tests swap the handler for one that stores each call in g_shown, so text and
 * type can be compared afterwards. The lifetime tests follow m_bAutoDelete through exceptions that
 * are preallocated, made by new or made on the stack. The last test maps system error codes to
 * causes and then asks a run of causes for their messages.
 */
#include "ClasslibFixtures.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds its own copy of the text, so a record stays readable after the caller's buffer is gone.
struct Shown {
    std::wstring text;
    UINT type;
};
std::vector<Shown> g_shown;

// Answers IDOK without opening anything; this is the value ReportError hands back in the tests.
int RecordBox(LPCWSTR text, UINT type, UINT)
{
    g_shown.push_back({text, type});
    return IDOK;
}

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is a global and outlives a single test, so without this the size checks would
        // count earlier boxes.
        g_shown.clear();
        // The setter returns the handler it replaces, which TearDown needs.
        m_previous = AfxSetMessageBoxHandler(&RecordBox);
    }
    // Runs after a failed ASSERT too, so a test that stops early or sets a null handler does not
    // affect the next one.
    void TearDown() override { AfxSetMessageBoxHandler(m_previous); }

private:
    AfxMessageBoxHandler m_previous = nullptr;
};

class TextException : public CException {
public:
    explicit TextException(const std::wstring& text) : m_text(text) {}
    // Declaring this override hides the base class's other overloads; the using-declaration below
    // makes them visible again.
    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override
    {
        return CopyErrorText(m_text.c_str(), error, maxError, helpContext);
    }
    using CException::GetErrorMessage;

private:
    std::wstring m_text;
};

// The size given counts the terminator, and a cut text still reports success.
TEST(CException, GetErrorMessageCutsAndTerminates)
{
    const TextException e(L"abcdef");
    wchar_t buffer[8];
    UINT help = 77;

    // The filler shows whether a call with size 0 writes to the buffer.
    wmemset(buffer, L'#', 8);
    EXPECT_FALSE(e.GetErrorMessage(buffer, 0, &help));
    EXPECT_EQ(L'#', buffer[0]);

    // Size 1 has room for the terminator only. The help value goes from 77 to 0, so it is set even
    // when no text fits.
    EXPECT_TRUE(e.GetErrorMessage(buffer, 1, &help));
    EXPECT_STREQ(L"", buffer);
    EXPECT_EQ(0u, help);

    // Six elements hold five characters and the terminator, so "abcdef" loses its last letter.
    EXPECT_TRUE(e.GetErrorMessage(buffer, 6));
    EXPECT_STREQ(L"abcde", buffer);
    EXPECT_TRUE(e.GetErrorMessage(buffer, 8));
    EXPECT_STREQ(L"abcdef", buffer);

    TextException mutableOne(L"xyz");
    EXPECT_TRUE(mutableOne.GetErrorMessage(buffer, 8));   // the non-const form reaches the override
    EXPECT_STREQ(L"xyz", buffer);
}

TEST_F(MessageBoxes, ReportErrorShowsTheTextOrAFallback)
{
    TextException e(std::wstring(600, L'x'));
    EXPECT_EQ(IDOK, e.ReportError(MB_ICONSTOP));
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ(511u, g_shown[0].text.size());   // room for 512 with the terminator
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), g_shown[0].type);

    // The base class has no text of its own, so ReportError falls back to a fixed sentence.
    CException bare;
    bare.ReportError();
    ASSERT_EQ(2u, g_shown.size());
    EXPECT_EQ(L"No error message is available.", g_shown[1].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), g_shown[1].type);

    kvtest::StringResources resources;
    // With the resources present, the second argument picks string 1 as the fallback instead of
    // the fixed sentence.
    bare.ReportError(MB_OK, 1);
    EXPECT_EQ(L"first", g_shown[2].text);
}

TEST_F(MessageBoxes, DefaultHandlerGoesThroughTheSeam)
{
    // A null handler selects the default path, which ends in the hook set below.
    AfxSetMessageBoxHandler(nullptr);
    // Declared before the hook object, because the lambda writes to it by reference and must not
    // outlive it.
    std::wstring seen;
    const ScopedSeam box(KvSeams::SetMessageBoxHook, [&](HWND, LPCWSTR text, LPCWSTR caption, UINT) {
        seen = text;
        EXPECT_NE(nullptr, caption);
        // Differs from RecordBox's IDOK, so the result proves that this hook answered.
        return IDCANCEL;
    });
    EXPECT_EQ(IDCANCEL, AfxMessageBox(L"hello", MB_OKCANCEL));
    EXPECT_EQ(L"hello", seen);
}

TEST(CException, HeapExceptionsDeleteThemselvesStaticOnesStay)
{
    CException* first = nullptr;
    for (int i = 0; i < 2; ++i) {
        try {
            AfxThrowMemoryException();
        } catch (CException* e) {
            // The first round stores the address and the second compares with it, after Delete has
            // already been called once.
            if (!first)
                first = e;
            EXPECT_EQ(first, e);   // the one preallocated object
            EXPECT_FALSE(e->m_bAutoDelete);
            e->Delete();
        }
    }
    wchar_t text[64];
    // Using the pointer here relies on Delete having left the shared object alive both times.
    EXPECT_TRUE(first->GetErrorMessage(text, 64));
    EXPECT_STREQ(L"Out of memory.", text);

    try {
        AfxThrowFileException(CFileException::diskFull, 112, L"C:\\x.bin");
    } catch (CFileException* e) {
        EXPECT_TRUE(e->m_bAutoDelete);
        EXPECT_EQ(CFileException::diskFull, e->m_cause);
        EXPECT_EQ(112, e->m_lOsError);
        EXPECT_STREQ(L"C:\\x.bin", e->m_strFileName);
        EXPECT_TRUE(e->GetErrorMessage(text, 64));
        EXPECT_NE(nullptr, wcsstr(text, L"C:\\x.bin"));
        // This object came from the heap and frees itself here, so the checks on it have to come
        // first.
        e->Delete();
    }
}

TEST(CException, OnlyExceptionsMadeByNewDeleteThemselves)
{
    // The common pattern: an error record on the stack filled by a failed Open.
    CFileException error;
    CFile file;
    // Given an error object, a failed Open fills it and returns FALSE instead of throwing.
    EXPECT_FALSE(file.Open(L"C:\\no\\such\\folder\\x.bin", CFile::modeRead, &error));
    EXPECT_FALSE(error.m_bAutoDelete);
    error.Delete();   // must leave the stack object alone
    EXPECT_NE(CFileException::none, error.m_cause);
    EXPECT_STREQ(L"C:\\no\\such\\folder\\x.bin", error.m_strFileName);

    const CSimpleException asked(L"static", TRUE);   // asking for it does not make it so
    EXPECT_FALSE(asked.m_bAutoDelete);

    CFileException* made = new CFileException(CFileException::badPath);
    EXPECT_TRUE(made->m_bAutoDelete);
    CException* kept = new CSimpleException(L"kept", FALSE);
    EXPECT_FALSE(kept->m_bAutoDelete);
    made->Delete();
    kept->Delete();
    // Made with FALSE, the object ignored the Delete call above, so it has to be freed by hand.
    delete kept;

    // One made on the stack after one made by new on the same thread.
    const CFileException after;
    EXPECT_FALSE(after.m_bAutoDelete);
}

TEST(CFileException, MapsOsErrors)
{
    // The last row is an error without a cause of its own, which must end up as genericException.
    const struct {
        LONG error;
        int cause;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cause, CFileException::OsErrorToException(c.error)) << c.error;

    // Relies on the causes being consecutive values from none to endOfFile.
    for (int cause = CFileException::none; cause <= CFileException::endOfFile; ++cause) {
        // With a null file name the text has to come from the cause alone.
        const CFileException e(cause, -1, nullptr);
        wchar_t text[256];
        EXPECT_TRUE(e.GetErrorMessage(text, 256)) << cause;
        EXPECT_GT(wcslen(text), 10u) << cause;
    }
}

} // namespace
