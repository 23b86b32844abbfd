#include <gtest/gtest.h>

#include <string>

#include "classlib/CRegKey.h"
#include "classlib/CWinApp.h"

namespace {

// A registry key of this process alone: test programs run side by side.
const std::wstring kRegistryKey = L"KorvaWinAppTest-" + std::to_wstring(::GetCurrentProcessId());
const std::wstring kTestRoot = L"Software\\" + kRegistryKey;
const std::wstring kProfile = L"Profile";

bool KeyExists(const std::wstring& path)
{
    CRegKey key;
    return key.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// Where the profile's values land, keys made on the way, for the names the application gives.
TEST(CWinAppProfile, ReadingMakesTheKeysAndValuesRoundTrip)
{
    struct Case {
        const wchar_t* section;
        std::wstring expectedKey;   // below HKCU
    } const cases[] = {
        {L"logging", kTestRoot + L"\\" + kProfile + L"\\logging"},
        {L"outer\\inner", kTestRoot + L"\\" + kProfile + L"\\outer\\inner"},
        {L"", kTestRoot + L"\\" + kProfile},   // an empty section is the profile's own key
    };
    for (const Case& c : cases) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str());
        CWinApp app(L"profile test");
        app.SetRegistryKey(kRegistryKey.c_str());
        app.SetProfileName(kProfile.c_str());

        EXPECT_EQ(7, static_cast<int>(app.GetProfileInt(c.section, L"count", 7))) << c.section;
        EXPECT_TRUE(KeyExists(c.expectedKey)) << c.section;
        EXPECT_EQ(CString(L"none"), app.GetProfileString(c.section, L"name", L"none")) << c.section;

        EXPECT_TRUE(app.WriteProfileInt(c.section, L"count", 42));
        EXPECT_TRUE(app.WriteProfileString(c.section, L"name", L"stored"));
        EXPECT_EQ(42u, app.GetProfileInt(c.section, L"count", 7)) << c.section;
        EXPECT_EQ(CString(L"stored"), app.GetProfileString(c.section, L"name", L"none")) << c.section;
        DWORD value = 0, size = sizeof(value);
        EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_CURRENT_USER, c.expectedKey.c_str(), L"count",
                                                RRF_RT_REG_DWORD, nullptr, &value, &size)) << c.section;
        EXPECT_EQ(42u, value);
    }
    EXPECT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()));
}

TEST(CWinAppProfile, AnEmptyProfileNameStandsForTheRegistryKey)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str());
    {
        CWinApp app(L"profile test");
        app.SetRegistryKey(kRegistryKey.c_str());
        app.SetProfileName(L"");
        const CRegKey key(app.GetAppRegistryKey());
        ASSERT_TRUE(key);
        EXPECT_TRUE(app.WriteProfileInt(L"section", L"count", 5));
        EXPECT_TRUE(KeyExists(kTestRoot + L"\\section"));
    }
    EXPECT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot.c_str()));
}

TEST(CWinAppProfile, WithoutARegistryKeyNothingIsStored)
{
    CWinApp app(L"profile test");
    EXPECT_EQ(nullptr, app.GetAppRegistryKey());
    EXPECT_EQ(nullptr, app.GetSectionKey(L"logging"));
    EXPECT_EQ(3, static_cast<int>(app.GetProfileInt(L"logging", L"count", 3)));
    EXPECT_FALSE(app.WriteProfileInt(L"logging", L"count", 4));
}

} // namespace
