// Opening pages in the browser (through the seam only), the fallback command line and the
// registry's unnamed values.
#include "zel/KvGlobal.h"

#include "support/CStringPrinter.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

class OpenUrlTest : public ::testing::Test
{
protected:
    std::vector<std::wstring> opened;
    const ScopedSeam browser{KvSeams::SetOpenUrlHook, [this](LPCWSTR url) {
                                 opened.emplace_back(url);
                                 return TRUE;
                             }};
};

} // namespace

TEST_F(OpenUrlTest, OpensWebAddresses)
{
    OpenUrlInBrowser(L"http://localhost/site");
    OpenUrlInBrowser(L"HTTPS://127.0.0.1:8443/x?a=\"b\"");
    EXPECT_EQ(opened, (std::vector<std::wstring>{ L"http://localhost/site", L"HTTPS://127.0.0.1:8443/x?a=\"b\"" }));
}

TEST_F(OpenUrlTest, IgnoresEverythingElse)
{
    const wchar_t* others[] = {
        L"C:\\Windows\\notepad.exe",
        L"notepad.exe",
        L"file:///C:/Windows/notepad.exe",
        L"javascript:alert(1)",
        L"ftp://127.0.0.1/",
        L"mailto:a@b",
        L" http://localhost/",
        L"http:/localhost",
        L"httpx://localhost",
        L"",
        nullptr,
    };
    for (const wchar_t* url : others)
        OpenUrlInBrowser(url);
    EXPECT_TRUE(opened.empty());
}

TEST(FormBrowserCommandLine, CommandUpToThePlaceholderThenTheQuotedUrl)
{
    struct Case { const wchar_t* command; const wchar_t* line; };
    const Case cases[] = {
        { L"\"C:\\Program Files\\B\\b.exe\" -nohome \"%1\"", L"\"C:\\Program Files\\B\\b.exe\" -nohome  \"http://localhost/\"" },
        { L"b.exe -url \"%1\" -new", L"b.exe -url  \"http://localhost/\"" },
        { L"b.exe %1", L"b.exe  \"http://localhost/\"" },
        { L"b.exe", L"b.exe \"http://localhost/\"" },
        { L"", L" \"http://localhost/\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.command)));
        CString line = L"stale";
        EXPECT_TRUE(FormBrowserCommandLine(c.command, L"http://localhost/", line));
        EXPECT_EQ(line, c.line);
    }
}

// The line as the browser's C runtime splits it.
static std::vector<std::wstring> Arguments(const CString& line)
{
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(line, &count);
    std::vector<std::wstring> result;
    for (int i = 0; arguments && i < count; ++i)
        result.emplace_back(arguments[i]);
    ::LocalFree(arguments);
    return result;
}

TEST(FormBrowserCommandLine, TheUrlArrivesAsOneArgumentWhateverItHolds)
{
    const wchar_t* urls[] = {
        L"http://localhost/a\\",                      // would escape the closing quote
        L"http://localhost/a\\\\\\",
        L"http://localhost/a\\b\\\\c d",
        L"http://localhost/\uff02 --evil \uff02",      // fullwidth quote: a quote in best-fit ANSI
        L"http://localhost/\u02ba --evil",
    };
    for (const wchar_t* url : urls) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(url)));
        CString line;
        ASSERT_TRUE(FormBrowserCommandLine(L"\"C:\\B\\b.exe\" \"%1\"", url, line));
        EXPECT_NE(line.Find(url), -1);   // wide and unconverted
        EXPECT_EQ(Arguments(line), (std::vector<std::wstring>{L"C:\\B\\b.exe", url}));
    }
}

TEST(FormBrowserCommandLine, RefusesControlCharacters)
{
    for (const wchar_t* url : {L"http://localhost/\t-x", L"http://localhost/\n", L"http://localhost/\x7f",
                               L"http://localhost/\x85", L"http://localhost/\x01"}) {
        CString line = L"stale";
        EXPECT_FALSE(FormBrowserCommandLine(L"b.exe", url, line)) << static_cast<int>(url[17]);
        EXPECT_EQ(line, L"");
    }
}

TEST(StartBrowserCommandLine, StartsTheLineWideOrAnswersFalse)
{
    EXPECT_FALSE(StartBrowserCommandLine(L"\"C:\\no\\such\\browser.exe\" \"http://localhost/\""));
    wchar_t system[MAX_PATH] = L"";
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_TRUE(StartBrowserCommandLine(L"\"" + CString(system) + L"\\cmd.exe\" /c rem \"http://localhost/\uff02\""));
}

TEST(FormBrowserCommandLine, RefusesQuotesAndOverlongLines)
{
    CString line;
    EXPECT_FALSE(FormBrowserCommandLine(L"b.exe \"%1\"", L"http://localhost/\" --evil", line));
    EXPECT_EQ(line, L"");

    // "b.exe" + blank + two quotes: 8 characters besides the URL.
    const CString fits = L"http://localhost/" + CString(L'x', 519 - 8 - 17);
    EXPECT_TRUE(FormBrowserCommandLine(L"b.exe", fits, line));
    EXPECT_EQ(line.GetLength(), 519);
    EXPECT_FALSE(FormBrowserCommandLine(L"b.exe", fits + L"x", line));
    EXPECT_FALSE(FormBrowserCommandLine(nullptr, L"http://localhost/", line));
}

namespace {

const wchar_t kTestKey[] = L"Software\\KorvaTest\\RegQueryDefaultValue";

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

    static void SetDefault(LPCWSTR subKey, DWORD type, const void* data, DWORD bytes)
    {
        const CString path = CString(kTestKey) + L"\\" + subKey;
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), 0);
        if (data != nullptr)
            ::RegSetValueExW(key, nullptr, 0, type, static_cast<const BYTE*>(data), bytes);
        ::RegCloseKey(key);
    }

    static CString Read(LPCWSTR subKey, LONG expectedResult = ERROR_SUCCESS)
    {
        wchar_t value[MAX_PATH + 1];
        value[MAX_PATH] = L'#';
        const CString path = CString(kTestKey) + L"\\" + subKey;
        EXPECT_EQ(RegQueryDefaultValue(HKEY_CURRENT_USER, path, value), expectedResult);
        EXPECT_EQ(value[MAX_PATH], L'#');
        return value;
    }
};

} // namespace

TEST_F(RegistryTest, ReadsTheUnnamedValue)
{
    const wchar_t text[] = L"htmlfile";
    SetDefault(L"a", REG_SZ, text, sizeof(text));
    EXPECT_EQ(Read(L"a"), L"htmlfile");

    // Stored without its terminator.
    SetDefault(L"b", REG_SZ, text, sizeof(text) - sizeof(wchar_t));
    EXPECT_EQ(Read(L"b"), L"htmlfile");

    const CString longest(L'l', MAX_PATH - 1);
    SetDefault(L"c", REG_SZ, static_cast<LPCWSTR>(longest), MAX_PATH * sizeof(wchar_t));
    EXPECT_EQ(Read(L"c"), longest);
}

TEST_F(RegistryTest, EmptyTextForMissingOddOrOverlongValues)
{
    SetDefault(L"none", REG_SZ, nullptr, 0);
    EXPECT_EQ(Read(L"none"), L"");

    const DWORD number = 7;
    SetDefault(L"dword", REG_DWORD, &number, sizeof(number));
    EXPECT_EQ(Read(L"dword"), L"");

    const CString overlong(L'o', MAX_PATH);
    SetDefault(L"long", REG_SZ, static_cast<LPCWSTR>(overlong), MAX_PATH * sizeof(wchar_t));
    EXPECT_EQ(Read(L"long"), L"");

    EXPECT_EQ(Read(L"missing", ERROR_FILE_NOT_FOUND), L"");
}
