#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classlib/Seams.h"
#include "tests/logging/RecordingOutput.h"
#include "zel/KvSystemManager.h"
#include "support/ScopedSeam.h"

namespace {

std::wstring ReadMachineString(LPCWSTR key, LPCWSTR name)
{
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buffer;
}

TEST(KvSystemManagerFactsTest, ProductIdAndBrowserVersionComeFromTheMachine)
{
    const std::wstring productId =
        ReadMachineString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductId");
    ASSERT_NE(L"<missing>", productId);
    EXPECT_EQ(productId, static_cast<LPCWSTR>(CKvSystemManager::GetProductId()));

    CString version;
    CString build;
    CKvSystemManager::GetIEVersion(version, build);
    const std::wstring expectedVersion = ReadMachineString(L"Software\\Microsoft\\Internet Explorer", L"Version");
    const std::wstring expectedBuild = ReadMachineString(L"Software\\Microsoft\\Internet Explorer", L"Build");
    EXPECT_EQ(expectedVersion == L"<missing>" ? L"Prior IE 4.0" : expectedVersion, static_cast<LPCWSTR>(version));
    EXPECT_EQ(expectedBuild == L"<missing>" ? L"n/a" : expectedBuild, static_cast<LPCWSTR>(build));
}

std::wstring ThisExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring ReadUtf16File(const std::wstring& path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"<unreadable>";
    std::vector<wchar_t> text(4096);
    DWORD read = 0;
    ::ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    ::CloseHandle(file);
    return std::wstring(text.data(), read / sizeof(wchar_t));
}

// The user agent as seen from a host executable that carries a version resource.
TEST(KvSystemManagerFactsTest, UserAgentFromAHostWithAVersionResource)
{
    wchar_t tempFolder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, tempFolder);
    const std::wstring output = std::wstring(tempFolder) + L"kv_useragent_" +
                                std::to_wstring(::GetCurrentProcessId()) + L".txt";
    std::wstring commandLine = L"\"" + ThisExeFolder() + L"kv_useragent_host.exe\" \"" + output + L"\"";

    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.hProcess, 30000));
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ASSERT_EQ(0u, exitCode);

    const std::wstring userAgent = ReadUtf16File(output);
    ::DeleteFileW(output.c_str());

    const std::wstring browser =
        ReadMachineString(L"Software\\Microsoft\\Internet Explorer", L"Version").substr(0, 3);
    EXPECT_EQ(L"KORVA/3.1.0.7 (compatible; MSIE " + browser + L") Korva Test Host/3.1.0.7", userAgent);
}

// The system's version as the kernel publishes it to every process, read from the shared user
// page rather than through any version call: major version at 0x26C, product type at 0x264.
struct SharedVersion {
    DWORD major;
    DWORD productType;
};

SharedVersion RunningSystemVersion()
{
    const BYTE* const shared = reinterpret_cast<const BYTE*>(static_cast<ULONG_PTR>(0x7FFE0000));
    SharedVersion version;
    memcpy(&version.major, shared + 0x26C, sizeof(version.major));
    memcpy(&version.productType, shared + 0x264, sizeof(version.productType));
    return version;
}

TEST(KvSystemManagerFactsTest, OSVersionAgainstTheRunningSystem)
{
    const SharedVersion system = RunningSystemVersion();
    ASSERT_GE(system.major, 5u);
    ASSERT_GE(system.productType, 1u);   // workstation 1, domain controller 2, server 3
    ASSERT_LE(system.productType, 3u);
    DWORD reserved = 99;
    DWORD productType = 99;
    EXPECT_TRUE(CKvSystemManager::IsOSVersionAtLeast(system.major, &reserved, &productType));
    EXPECT_EQ(0u, reserved);
    EXPECT_EQ(system.productType, productType);
    EXPECT_TRUE(CKvSystemManager::IsOSVersionAtLeast(0, nullptr, nullptr));

    reserved = 99;
    productType = 99;
    EXPECT_FALSE(CKvSystemManager::IsOSVersionAtLeast(system.major + 1, &reserved, &productType));
    EXPECT_EQ(99u, reserved);
    EXPECT_EQ(99u, productType);
}

TEST(KvSystemManagerFactsTest, WinINetErrorTexts)
{
    const CString timeout = CKvSystemManager::GetWinINetErrorText(ERROR_INTERNET_TIMEOUT);
    EXPECT_FALSE(timeout.IsEmpty());
    EXPECT_EQ(-1, timeout.Find(L"\r\n"));
    EXPECT_EQ(-1, timeout.Find(L"WinINet error"));

    EXPECT_STREQ(L"WinINet error: 12999", static_cast<LPCWSTR>(CKvSystemManager::GetWinINetErrorText(12999)));
    EXPECT_STREQ(L"WinINet error: 0", static_cast<LPCWSTR>(CKvSystemManager::GetWinINetErrorText(0)));
}

// The online check with its settings, the system's connected state and the message box faked.
class OnlineCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { CKvSystemManager::ResetOfflineBoxState(); }
    void TearDown() override { CKvSystemManager::ResetOfflineBoxState(); }

    BOOL Check(BOOL show, BOOL go, HWND parent = nullptr)
    {
        return CKvSystemManager::IsOffline(L"http://127.0.0.1:8080/services/rest/", show, go, parent);
    }

    // The system's connected state as m_flags says; its changes are recorded.
    CKvSystemManager::WinINetStateHooks StateHooks()
    {
        CKvSystemManager::WinINetStateHooks hooks;
        hooks.getConnectedState = [this](DWORD* flags) {
            ++m_stateReads;
            *flags = m_flags;
            return (m_flags & (INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_MODEM)) ? TRUE : FALSE;
        };
        hooks.setConnectedState = [this](DWORD state, DWORD flags) {
            m_stateChanges.push_back({state, flags});
            if (state == INTERNET_STATE_CONNECTED)
                m_flags &= ~INTERNET_CONNECTION_OFFLINE;
            return TRUE;
        };
        hooks.goOnline = [this](LPCWSTR url, HWND parent) {
            m_goOnline.push_back({url, parent});
            m_flags &= ~INTERNET_CONNECTION_OFFLINE;
            return TRUE;
        };
        return hooks;
    }

    std::map<std::wstring, int> m_settings;
    DWORD m_flags = INTERNET_CONNECTION_LAN;
    int m_stateReads = 0;
    std::vector<std::pair<DWORD, DWORD>> m_stateChanges;
    std::vector<std::pair<std::wstring, HWND>> m_goOnline;
    std::vector<int> m_answers;
    std::vector<UINT> m_boxTypes;

    const ScopedSeam m_settingsReader{CKvSystemManager::SetSettingsReader,
                                      [this](LPCWSTR section, LPCWSTR key, int defaultValue) {
                                          EXPECT_STREQ(L"main", section);
                                          const auto found = m_settings.find(key);
                                          return found == m_settings.end() ? defaultValue : found->second;
                                      }};
    const ScopedSeam m_state{CKvSystemManager::SetWinINetStateHooks, StateHooks()};
    // The user's answers in turn; abort once they are all given.
    const ScopedSeam m_box{KvSeams::SetMessageBoxHook, [this](HWND, LPCWSTR, LPCWSTR, UINT type) {
                               m_boxTypes.push_back(type);
                               if (m_answers.empty())
                                   return IDABORT;
                               const int answer = m_answers.front();
                               m_answers.erase(m_answers.begin());
                               return answer;
                           }};
};

TEST_F(OnlineCheckTest, CheckOfflineZeroCountsAsOnlineWithoutLooking)
{
    m_settings[L"checkoffline"] = 0;
    m_flags = INTERNET_CONNECTION_OFFLINE;
    EXPECT_FALSE(Check(TRUE, TRUE));
    EXPECT_EQ(0, m_stateReads);
    EXPECT_TRUE(m_boxTypes.empty());
    EXPECT_TRUE(m_stateChanges.empty());
}

TEST_F(OnlineCheckTest, ConnectedLanIsOnline)
{
    EXPECT_FALSE(Check(TRUE, TRUE));
    EXPECT_EQ(1, m_stateReads);
    EXPECT_TRUE(m_boxTypes.empty());
    EXPECT_TRUE(m_stateChanges.empty());
}

TEST_F(OnlineCheckTest, WorkOfflineWithoutGoingOnlineOrBox)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    m_settings[L"go_online"] = 0;
    m_settings[L"show_offline_message"] = 0;
    EXPECT_TRUE(Check(TRUE, TRUE));   // the settings win over the caller's flags
    EXPECT_TRUE(m_boxTypes.empty());
    EXPECT_TRUE(m_stateChanges.empty());
}

TEST_F(OnlineCheckTest, GoOnlineOverLanSwitchesTheWinINetState)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    m_settings[L"show_offline_message"] = 0;
    EXPECT_FALSE(Check(FALSE, TRUE));
    ASSERT_EQ(1u, m_stateChanges.size());
    EXPECT_EQ(static_cast<DWORD>(INTERNET_STATE_CONNECTED), m_stateChanges[0].first);
    EXPECT_TRUE(m_goOnline.empty());
}

TEST_F(OnlineCheckTest, GoOnlineOverModemAsksTheSystemWithTheParent)
{
    m_flags = INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_OFFLINE;
    const HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
    EXPECT_FALSE(Check(FALSE, TRUE, parent));
    ASSERT_EQ(1u, m_goOnline.size());
    EXPECT_EQ(L"http://127.0.0.1:8080/services/rest/", m_goOnline[0].first);
    EXPECT_EQ(parent, m_goOnline[0].second);
    EXPECT_TRUE(m_stateChanges.empty());
}

TEST_F(OnlineCheckTest, SettingShowsTheBoxAlthoughTheCallerDoesNot)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    m_settings[L"show_offline_message"] = 1;
    EXPECT_TRUE(Check(FALSE, FALSE));
    ASSERT_EQ(1u, m_boxTypes.size());
    EXPECT_EQ(static_cast<UINT>(MB_ABORTRETRYIGNORE | MB_ICONWARNING), m_boxTypes[0]);
}

TEST_F(OnlineCheckTest, IgnoreCountsAsOnlineForTheRestOfTheProcess)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    m_answers = {IDIGNORE};
    EXPECT_FALSE(Check(TRUE, FALSE));
    const int reads = m_stateReads;
    EXPECT_FALSE(Check(TRUE, FALSE));
    EXPECT_FALSE(Check(FALSE, TRUE));
    EXPECT_EQ(reads, m_stateReads);
    EXPECT_EQ(1u, m_boxTypes.size());
}

TEST_F(OnlineCheckTest, AbortKeepsLaterFailuresSilent)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    m_answers = {IDABORT};
    EXPECT_TRUE(Check(TRUE, FALSE));
    EXPECT_TRUE(Check(TRUE, FALSE));
    EXPECT_EQ(1u, m_boxTypes.size());
    EXPECT_EQ(2, m_stateReads);
}

TEST_F(OnlineCheckTest, RetryChecksAgain)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    m_answers = {IDRETRY, IDRETRY, IDABORT};
    EXPECT_TRUE(Check(TRUE, FALSE));
    EXPECT_EQ(3u, m_boxTypes.size());
    EXPECT_EQ(3, m_stateReads);

    // A retry after the user went online again succeeds.
    CKvSystemManager::ResetOfflineBoxState();
    const ScopedSeam userGoesOnline(KvSeams::SetMessageBoxHook, [this](HWND, LPCWSTR, LPCWSTR, UINT) {
        m_flags &= ~INTERNET_CONNECTION_OFFLINE;
        return IDRETRY;
    });
    EXPECT_FALSE(Check(TRUE, FALSE));
}

// The connected state is logged as one block; a failed state query first logs the error text.
TEST_F(OnlineCheckTest, ConnectedStateIsLogged)
{
    RecordingOutput out;
    C_BasicLog_Log log(&out);
    C_BasicLog_Log* const previous = g_pBasicLog;
    g_pBasicLog = &log;
    m_settings[L"show_offline_message"] = 0;

    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE | INTERNET_CONNECTION_CONFIGURED;
    EXPECT_TRUE(Check(FALSE, FALSE));
    const std::vector<std::wstring> connected = out.Texts();

    out.lines.clear();
    m_flags = 0;
    CKvSystemManager::WinINetStateHooks hooks;
    hooks.getConnectedState = [](DWORD* flags) {
        *flags = 0;
        ::SetLastError(ERROR_INTERNET_TIMEOUT);
        return FALSE;
    };
    std::vector<std::wstring> disconnected;
    {
        const ScopedSeam failingQuery(CKvSystemManager::SetWinINetStateHooks, hooks);
        Check(FALSE, FALSE);
        disconnected = out.Texts();
    }
    g_pBasicLog = previous;

    // Compared without the log's own indentation and its closing empty line.
    const std::vector<std::wstring> expected = {
        L"LOG_WRITE[File: KvSystemManager.cpp, Line: ",
        L"InternetGetConnectedState() returned TRUE (flags=0x00000062)",
        L"\t CS_INTERNET_CONNECTION_CONFIGURED returned TRUE",
        L"\t CS_INTERNET_CONNECTION_OFFLINE returned TRUE",
        L"\t CS_INTERNET_CONNECTION_MODEM returned FALSE",
        L"\t CS_INTERNET_CONNECTION_LAN returned TRUE",
        L"\t CS_INTERNET_RAS_INSTALLED returned FALSE",
        L"\t CS_INTERNET_CONNECTION_PROXY returned FALSE",
    };
    ASSERT_GE(connected.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(std::wstring::npos, connected[i].find(expected[i])) << connected[i];
    EXPECT_EQ(1, std::count_if(connected.begin(), connected.end(), [](const std::wstring& line) {
                  return line.find(L"LOG_WRITE[") != std::wstring::npos;
              }));

    // The error text comes first, in a block of its own.
    const auto header = [](const std::wstring& line) { return line.find(L"LOG_WRITE[") != std::wstring::npos; };
    ASSERT_GE(disconnected.size(), 3u);
    EXPECT_TRUE(header(disconnected[0]));
    EXPECT_FALSE(header(disconnected[1]));
    EXPECT_NE(std::wstring::npos, disconnected[1].find_first_not_of(L"\t "));
    EXPECT_EQ(2, std::count_if(disconnected.begin(), disconnected.end(), header));
    EXPECT_NE(disconnected.end(), std::find_if(disconnected.begin(), disconnected.end(), [](const std::wstring& line) {
                  return line.find(L"InternetGetConnectedState() returned FALSE (flags=0x00000000)") != std::wstring::npos;
              }));
}

// Each retry must start from the same stack depth, however often the user retries.
TEST_F(OnlineCheckTest, RetriesDoNotNest)
{
    m_flags = INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_OFFLINE;
    std::vector<UINT_PTR> depths;
    const ScopedSeam retries(KvSeams::SetMessageBoxHook, [&depths](HWND, LPCWSTR, LPCWSTR, UINT) {
        volatile char marker = 0;
        depths.push_back(reinterpret_cast<UINT_PTR>(&marker));
        return depths.size() < 100 ? IDRETRY : IDABORT;
    });
    EXPECT_TRUE(Check(TRUE, FALSE));
    ASSERT_EQ(100u, depths.size());
    const auto range = std::minmax_element(depths.begin(), depths.end());
    EXPECT_EQ(0u, *range.second - *range.first);
}

TEST_F(OnlineCheckTest, SetInternetOfflineFollowsTheCurrentState)
{
    const struct { DWORD flags; BOOL offline; BOOL force; BOOL result; DWORD state; DWORD stateFlags; } cases[] = {
        {INTERNET_CONNECTION_LAN, TRUE, FALSE, TRUE, INTERNET_STATE_DISCONNECTED_BY_USER, 0},
        {INTERNET_CONNECTION_LAN, TRUE, TRUE, TRUE, INTERNET_STATE_DISCONNECTED_BY_USER, ISO_FORCE_DISCONNECTED},
        {INTERNET_CONNECTION_OFFLINE, TRUE, TRUE, TRUE, 0, 0},                 // already offline
        {INTERNET_CONNECTION_LAN, FALSE, TRUE, FALSE, 0, 0},                   // already online
        {INTERNET_CONNECTION_OFFLINE, FALSE, FALSE, TRUE, INTERNET_STATE_CONNECTED, 0},
    };
    for (const auto& c : cases) {
        m_flags = c.flags;
        m_stateChanges.clear();
        EXPECT_EQ(c.result, CKvSystemManager::SetInternetOffline(c.offline, c.force));
        if (c.state == 0) {
            EXPECT_TRUE(m_stateChanges.empty());
        } else {
            ASSERT_EQ(1u, m_stateChanges.size());
            EXPECT_EQ(c.state, m_stateChanges[0].first);
            EXPECT_EQ(c.stateFlags, m_stateChanges[0].second);
        }
    }
}

// The real connected state of the machine: a local server counts as online, and no box shows.
TEST(OnlineCheckSystemTest, LocalServerIsOnline)
{
    CKvSystemManager::ResetOfflineBoxState();
    const ScopedSeam settings(CKvSystemManager::SetSettingsReader,
                              [](LPCWSTR, LPCWSTR, int defaultValue) { return defaultValue; });
    int boxes = 0;
    const ScopedSeam box(KvSeams::SetMessageBoxHook, [&boxes](HWND, LPCWSTR, LPCWSTR, UINT) {
        ++boxes;
        return IDABORT;
    });
    EXPECT_FALSE(CKvSystemManager::IsOffline(L"http://127.0.0.1/", TRUE, FALSE, nullptr));
    EXPECT_EQ(0, boxes);
}

} // namespace
