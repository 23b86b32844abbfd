// The transfer settings of section "Internet_Settings": write-back of defaults, overrides that
// win and are never stored, setters straight into the profile, the ranges a transfer uses,
// and the registration of the dialog's magic word.
#include "zel/KvSettings.h"

#include "app/AppTestSupport.h"
#include "app/CKorvaZELApp.h"
#include "support/PrivateCurrentUser.h"
#include "zel/KvSystemManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kSectionKey = L"Software\\Korva\\KorvaZEL\\Internet_Settings";

bool ReadStored(const wchar_t* name, DWORD& value, DWORD& type)
{
    DWORD size = sizeof(value);
    return ::RegGetValueW(HKEY_CURRENT_USER, kSectionKey.c_str(), name, RRF_RT_ANY, &type, &value, &size)
           == ERROR_SUCCESS;
}

bool IsStored(const wchar_t* name)
{
    DWORD value = 0;
    DWORD type = 0;
    return ReadStored(name, value, type);
}

class InternetSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.Redirected());
        app.SetRegistryKey(CKorvaZELApp::kRegistryKey);
        app.SetProfileName(CKorvaZELApp::kProfileName);
    }

    // A configuration file whose overrides section holds the entries.
    void AddOverrides(const std::string& entries)
    {
        app.AddFile(folder.Write(L"overrides.cfg", "[korvazel-overrides]\r\n" + entries).c_str(), TRUE);
    }

    void Store(const wchar_t* name, DWORD value)
    {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kSectionKey.c_str(), name, REG_DWORD, &value, sizeof(value));
    }

    PrivateCurrentUser user;
    CKorvaZELApp app;
    kvtest::TempFolder folder;
};

struct Getter {
    const wchar_t* key;
    int (*get)();
    void (*set)(int);
    int defaultValue;
};

const Getter kGetters[] = {
    {L"BufferSize", GetInternetBufferSize, SetInternetBufferSize, 32768},
    {L"Retries", GetInternetRetries, SetInternetRetries, 3},
    {L"Timeout", GetInternetTimeout, SetInternetTimeout, 20000},
    {L"CallbackTimeout", GetInternetCallbackTimeout, SetInternetCallbackTimeout, 250},
};

} // namespace

TEST_F(InternetSettingsTest, CleanProfileStoresTheDefault)
{
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(testing::Message() << CString(g.key));
        ASSERT_FALSE(IsStored(g.key));
        EXPECT_EQ(g.get(), g.defaultValue);
        DWORD value = 0;
        DWORD type = 0;
        ASSERT_TRUE(ReadStored(g.key, value, type));
        EXPECT_EQ(static_cast<int>(value), g.defaultValue);
    }
}

TEST_F(InternetSettingsTest, StoredValueIsReturned)
{
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(testing::Message() << CString(g.key));
        Store(g.key, 4711);
        EXPECT_EQ(g.get(), 4711);
    }
}

TEST_F(InternetSettingsTest, OverrideIsReturnedAndNotStored)
{
    AddOverrides("Internet_Settings*BufferSize=8192\r\nInternet_Settings*Retries=7\r\n"
                 "Internet_Settings*Timeout=5000\r\nInternet_Settings*CallbackTimeout=99\r\n");
    const int expected[] = {8192, 7, 5000, 99};
    for (size_t i = 0; i < sizeof(kGetters) / sizeof(kGetters[0]); ++i) {
        SCOPED_TRACE(testing::Message() << CString(kGetters[i].key));
        EXPECT_EQ(kGetters[i].get(), expected[i]);
        EXPECT_FALSE(IsStored(kGetters[i].key));
    }
}

TEST_F(InternetSettingsTest, SetterWritesADwordAndTheOverrideStillWins)
{
    AddOverrides("Internet_Settings*Timeout=5000\r\n");
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(testing::Message() << CString(g.key));
        g.set(1234);
        DWORD value = 0;
        DWORD type = 0;
        ASSERT_TRUE(ReadStored(g.key, value, type));
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(value, 1234u);
    }
    EXPECT_EQ(GetInternetTimeout(), 5000);
    EXPECT_EQ(GetInternetRetries(), 1234);
}

TEST_F(InternetSettingsTest, TransferValuesStayInTheirRangesAndTheStoredOnesAreKept)
{
    struct Case { int stored; int buffer; int timeout; int callback; int retries; };
    const Case cases[] = {
        {0, 2048, 20000, 0, 0},
        {-5, 2048, 20000, 0, 0},
        {1, 2048, 1, 1, 1},
        {5000, 5000, 5000, 5000, 5000},
        {65536, 65536, 65536, 65536, 65536},
        {262144, 262144, 262144, 262144, 262144},
        {0x7fffffff, 1048576, 0x7fffffff, 0x7fffffff, 0x7fffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const Getter& g : kGetters)
            g.set(c.stored);
        EXPECT_EQ(GetTransferBufferSize(), c.buffer);
        EXPECT_EQ(GetTransferTimeout(), c.timeout);
        EXPECT_EQ(GetTransferCallbackInterval(), c.callback);
        EXPECT_EQ(GetTransferRetries(), c.stored < 0 ? 0 : c.stored);
        EXPECT_EQ(GetInternetBufferSize(), c.stored);   // left as the user wrote it
    }
}

TEST_F(InternetSettingsTest, MagicWordIsRegisteredFromTheSettingWithoutWriteBack)
{
    CKvHook::RemoveMagic(kDefaultHookMagic);
    CKvSystemManager(HKEY_CURRENT_USER).RegisterSettingsHook();
    EXPECT_EQ(CKvHook::FindMagic(L"KNET"), &ShowInternetSettingsDialog);
    EXPECT_FALSE(IsStored(L"HookMagic"));
    CKvHook::RemoveMagic(kDefaultHookMagic);

    AddOverrides("Internet_Settings*HookMagic=netz\r\n");
    CKvSystemManager(HKEY_CURRENT_USER).RegisterSettingsHook();
    EXPECT_EQ(CKvHook::FindMagic(L"netz"), &ShowInternetSettingsDialog);
    EXPECT_EQ(CKvHook::FindMagic(kDefaultHookMagic), nullptr);
    CKvHook::RemoveMagic(L"netz");
}
