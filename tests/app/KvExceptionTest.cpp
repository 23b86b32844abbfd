#include <gtest/gtest.h>

#include "app/CKvException.h"
#include "app/CKvZELException.h"
#include "classlib/Format.h"
#include "classlib/Seams.h"
#include "logging/C_BasicLog_LogOut.h"
#include "logging/basic_log.h"
#include "tests/app/ScopedResourceLibrary.h"
#include "support/ScopedSeam.h"

#include <string>
#include <vector>

namespace {

// Keeps every line written to the log while it lives.
class RecordedLog : public C_BasicLog_LogOut
{
public:
    struct Line {
        int level;
        std::wstring text;
    };

    RecordedLog() : m_log(this), m_previous(g_pBasicLog) { g_pBasicLog = &m_log; }
    ~RecordedLog() override { g_pBasicLog = m_previous; m_log.DetachOutput(); }

    BOOL IsDisabled() override { return FALSE; }
    void Write(int level, LPCWSTR line) override { m_lines.push_back({level, line}); }
    DWORD GetMaxDepth() override { return 255; }
    int GetLevel() override { return LOG_DEBUG4; }
    void SetLevel(int) override {}
    UINT GetPrefixFlags() override { return 0; }

    std::vector<Line> Containing(const wchar_t* part) const
    {
        std::vector<Line> found;
        for (const auto& line : m_lines)
            if (line.text.find(part) != std::wstring::npos)
                found.push_back(line);
        return found;
    }
    size_t Count() const { return m_lines.size(); }

private:
    C_BasicLog_Log m_log;
    C_BasicLog_Log* m_previous;
    std::vector<Line> m_lines;
};

// Records the boxes instead of showing them.
class RecordedBoxes
{
public:
    struct Box {
        std::wstring text;
        UINT type;
    };

    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    std::vector<Box> m_boxes;
    const ScopedSeam m_box{KvSeams::SetMessageBoxHook, [this](HWND, LPCWSTR text, LPCWSTR, UINT type) {
                               m_boxes.push_back({text ? text : L"", type});
                               return IDOK;
                           }};
};

std::wstring ErrorText(const CException& e)
{
    wchar_t buffer[8192];
    if (!e.GetErrorMessage(buffer, 8192, nullptr))
        return L"<none>";
    return buffer;
}

std::wstring ZelDetail(LPCTSTR file, int line, HRESULT hr)
{
    return KvFormatting::ToString(L"\r\n(Version n/a, error 0x%08lx, %s, line %ld)",
                                  static_cast<DWORD>(hr), file, static_cast<long>(line));
}

class KvExceptionTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_full.Loaded()); }
    ScopedResourceLibrary m_full{L"kvexc_res_full.dll"};
};

TEST_F(KvExceptionTest, FileIsTheLastComponentOfTheSourcePath)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* file;
    };
    const Case cases[] = {
        {L"..\\..\\src\\zel\\xmlhelper.cpp", L"xmlhelper.cpp"},
        {L"C:\\build\\KvMimeFilter.cpp", L"KvMimeFilter.cpp"},
        {L"KvHttpFile", L"KvHttpFile"},
        {L"", L""},
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_STREQ(c.file, CKvZELException(c.path, 1, E_FAIL, 0).GetFile());
        EXPECT_STREQ(c.file, CKvException(c.path, 1, 5, 0).GetFile());
    }
}

TEST_F(KvExceptionTest, KeepsPlaceCodeAndFormattedMessage)
{
    const CKvZELException zel(L"..\\zel\\xmlhelper.cpp", 12, E_FAIL, 71, L"no root");
    EXPECT_TRUE(zel.IsDetailed());
    EXPECT_EQ(12, zel.GetLine());
    EXPECT_EQ(E_FAIL, zel.GetHResult());
    EXPECT_STREQ(L"XML could not be read: no root", zel.GetMessageText());

    const CString what(L"a CString");
    const CKvException kv(L"KvMimeFilter", -3, 0xFFFFFFFFu, 203, 3, what);
    EXPECT_EQ(-3, kv.GetLine());
    EXPECT_EQ(0xFFFFFFFFu, kv.GetCode());
    EXPECT_STREQ(L"3 items in a CString", kv.GetMessageText());
}

TEST_F(KvExceptionTest, MessageIdZeroGivesTheDefaultTextUnformatted)
{
    EXPECT_STREQ(L"Default framework failure", CKvZELException(L"f", 1, E_FAIL, 0, L"ignored").GetMessageText());
    EXPECT_STREQ(L"Default module failure", CKvException(L"f", 1, 0, 0, 42).GetMessageText());
}

TEST_F(KvExceptionTest, UnfitOrMissingFormatsDoNotCrash)
{
    struct Case {
        const char* what;
        CString message;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"missing string", CKvZELException(L"f", 1, E_FAIL, 4711, L"x").GetMessageText(), L""},
        {"number for %s", CKvZELException(L"f", 1, E_FAIL, 201, 5).GetMessageText(), L"Count %s"},
        {"%n", CKvException(L"f", 1, 0, 202, 5).GetMessageText(), L"Written%n"},
        {"too few arguments", CKvException(L"f", 1, 0, 200, L"one").GetMessageText(), L"%s and %s"},
        {"no arguments", CKvZELException(L"f", 1, E_FAIL, 71).GetMessageText(), L"XML could not be read: %s"},
        {"extra arguments", CKvZELException(L"f", 1, E_FAIL, 71, L"a", L"b").GetMessageText(),
         L"XML could not be read: a"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.expected, c.message) << c.what;
}

TEST_F(KvExceptionTest, LongMessagesAreCutAt4095Characters)
{
    const std::wstring answer(5000, L'x');
    EXPECT_EQ(4095, CKvZELException(L"f", 1, E_FAIL, 79, answer.c_str()).GetMessageText().GetLength());
}

TEST_F(KvExceptionTest, ZelCreationWritesOneThrowLine)
{
    RecordedLog log;
    const CKvZELException e(L"..\\..\\src\\zel\\xmlhelper.cpp", 12, E_FAIL, 71, L"no root");
    const auto lines = log.Containing(L"THROW EXCEPTION");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(LOG_ERR, lines[0].level);
    const std::wstring expected = KvFormatting::ToString(
        L"THROW EXCEPTION (this=%08lx) xmlhelper.cpp, 12, 0x80004005, XML could not be read: no root",
        static_cast<DWORD>(reinterpret_cast<UINT_PTR>(&e)));
    EXPECT_NE(std::wstring::npos, lines[0].text.find(expected)) << lines[0].text;

    const CKvException quiet(L"KvMimeFilter", 1, 0, 0);
    EXPECT_EQ(1u, log.Containing(L"THROW EXCEPTION").size());
}

TEST_F(KvExceptionTest, ErrorTextCarriesTheDetailLine)
{
    const CKvZELException zel(L"zel\\xmlhelper.cpp", 12, E_FAIL, 71, L"no root");
    EXPECT_EQ(L"XML could not be read: no root" + ZelDetail(L"xmlhelper.cpp", 12, E_FAIL), ErrorText(zel));

    const CKvException kv(L"KvMimeFilter", 33, 7, 0);
    EXPECT_EQ(L"Default module failure\r\n[Version n/a, code 7, KvMimeFilter, line 33]", ErrorText(kv));
}

TEST_F(KvExceptionTest, MissingOrUnfitDetailStringsLeaveTheMessage)
{
    for (const wchar_t* library : {L"kvexc_res_bare.dll", L"kvexc_res_skewed.dll"}) {
        SCOPED_TRACE(library);
        ScopedResourceLibrary resources(library);
        ASSERT_TRUE(resources.Loaded());
        EXPECT_EQ(L"XML could not be read: no root",
                  ErrorText(CKvZELException(L"xmlhelper", 12, E_FAIL, 71, L"no root")));
        EXPECT_EQ(L"Default module failure", ErrorText(CKvException(L"KvMimeFilter", 33, 7, 0)));
    }
}

TEST_F(KvExceptionTest, GetErrorMessageCutsToTheBuffer)
{
    const CKvException e(L"KvMimeFilter", 33, 7, 0);
    const std::wstring text = ErrorText(e);
    const UINT length = static_cast<UINT>(text.size());

    wchar_t buffer[256];
    wmemset(buffer, L'#', 256);
    UINT help = 99;
    EXPECT_FALSE(e.GetErrorMessage(buffer, 0, &help));
    EXPECT_EQ(L'#', buffer[0]);
    EXPECT_EQ(99u, help);

    struct Case {
        UINT max;
        std::wstring expected;
    };
    const Case cases[] = {
        {1, L""},
        {2, text.substr(0, 1)},
        {length, text.substr(0, length - 1)},
        {length + 1, text},
        {256, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        wmemset(buffer, L'#', 256);
        help = 99;
        EXPECT_TRUE(e.GetErrorMessage(buffer, c.max, &help));
        EXPECT_EQ(c.expected, buffer);
        EXPECT_EQ(0u, help);
    }
    EXPECT_TRUE(e.GetErrorMessage(buffer, 256, nullptr));
}

TEST_F(KvExceptionTest, ThrownByPointerAndCaughtAsTheBase)
{
    std::wstring text;
    try {
        throw new CKvZELException(L"xmlhelper", 40, E_NOINTERFACE, 71, L"gone");
    } catch (CException* e) {
        wchar_t buffer[512];
        if (e->GetErrorMessage(buffer, 512))
            text = buffer;
        e->Delete();
    }
    EXPECT_EQ(L"XML could not be read: gone" + ZelDetail(L"xmlhelper", 40, E_NOINTERFACE), text);
}

TEST_F(KvExceptionTest, ReportZelErrorWithoutFailureDoesNothing)
{
    RecordedLog log;
    RecordedBoxes boxes;
    ReportZELError(L"KvHttpFile", 1704, S_OK, 79, L"fine");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(KvExceptionTest, ReportZelErrorShowsTheErrorBox)
{
    RecordedLog log;
    RecordedBoxes boxes;
    ReportZELError(L"KvHttpFile", 1704, 1, 79, L"rate limit");
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Service answered: rate limit" + ZelDetail(L"KvHttpFile", 1704, 1), boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type & MB_TYPEMASK);
    EXPECT_EQ(1u, log.Containing(L"THROW EXCEPTION").size());
}

TEST_F(KvExceptionTest, ErrorBoxShowsAtMost511Characters)
{
    RecordedBoxes boxes;
    const std::wstring answer(2000, L'y');
    ReportZELError(L"KvHttpFile", 1704, E_FAIL, 79, answer.c_str());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(511u, boxes.Boxes()[0].text.size());
}

TEST_F(KvExceptionTest, ReportZelErrorSwallowsExceptionsOnTheWay)
{
    {
        const ScopedSeam box(KvSeams::SetMessageBoxHook, [](HWND, LPCWSTR, LPCWSTR, UINT) -> int {
            throw new CKvException(L"box", 1, 0, 0);
        });
        EXPECT_NO_THROW(ReportZELError(L"KvHttpFile", 1704, E_FAIL, 79, L"x"));
    }

    ScopedResourceLibrary bare(L"kvexc_res_bare.dll");
    RecordedBoxes boxes;
    EXPECT_NO_THROW(ReportZELError(L"KvHttpFile", 1704, E_FAIL, 79, L"x"));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Service answered: x", boxes.Boxes()[0].text);
}

} // namespace
