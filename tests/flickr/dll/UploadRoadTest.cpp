// The road of a first use through the shipped plug-in, as a host drives it: no token yet, an
// upload that signs the user in and stores the token, then an upload with the stored token.
// The stand-in service authorises each frob as it issues it, as the user would on its page.
#include "FakeCommunityHost.h"
#include "RefuseWindows.h"
#include "WindowCloser.h"

#include <memory>
#include "app/TestFiles.h"
#include "flickr/KvCommunityVtbl.h"
#include "support/PrivateCurrentUser.h"
#include "support/StandInService.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The calls the service saw, in order: REST methods by name, uploads as "upload".
std::vector<std::string> Calls(const StandInService& service)
{
    std::vector<std::string> calls;
    std::istringstream log(service.RequestLog());
    std::string line;
    while (std::getline(log, line)) {
        const size_t method = line.find("method=");
        if (line.compare(0, 4, "GET ") == 0 && method != std::string::npos)
            calls.push_back(line.substr(method + 7, line.find('&', method) - method - 7));
        else if (line.compare(0, 21, "POST /services/upload") == 0)
            calls.push_back("upload");
    }
    return calls;
}

bool RecordStored()
{
    HKEY key = nullptr;
    const LONG opened = ::RegOpenKeyExW(HKEY_CURRENT_USER,
                                        L"Software\\Korva\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\korva\\flickr", 0,
                                        KEY_READ, &key);
    if (key)
        ::RegCloseKey(key);
    return opened == ERROR_SUCCESS;
}

class Road : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.Redirected());
        ASSERT_TRUE(service.IsRunning());
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        folder = kvtest::BesideTestProgram(kvtest::UniqueName(L"road").c_str()) + L"\\";
        config = folder + L"host.cfg";
        const std::string base = "http://127.0.0.1:" + std::to_string(service.Port());
        kvtest::WriteBytes(config, "[korvazel-overrides]\r\n"
                                   "community*flickr_starturl=" + base + "/services/(#ACTION_ID#)/\r\n"
                                   "community*flickr_uploadurl=" + base + "/services/upload/\r\n");
        photo = folder + L"first photo.png";
        kvtest::WriteBytes(photo, kPhoto);
        module = ::LoadLibraryW(kvtest::BesideTestProgram(L"korvazel_u.dll").c_str());
        ASSERT_NE(module, nullptr) << ::GetLastError();
        create = reinterpret_cast<PFN_CreateCommunity>(::GetProcAddress(module, "CreateCommunity"));
        ASSERT_NE(create, nullptr);
    }
    void TearDown() override
    {
        if (module)
            ::FreeLibrary(module);
        ::CoUninitialize();
    }

    // One host session: the object created, one upload, the object released.
    HRESULT UploadOnce(const std::wstring& title)
    {
        FakeCommunityHost host;
        host.configFiles = {config};
        host.languageCode = L"EN";
        KvCommunityObject* community = create(host.Unknown(), 0);
        if (!community)
            return E_POINTER;
        const KvCommunityVtbl& table = *community->lpVtbl;
        table.AddRef(community);
        std::vector<BYTE> bytes(sizeof(KvUploadItem) + (photo.size() + 1) * sizeof(wchar_t), 0);
        KvUploadItem* item = reinterpret_cast<KvUploadItem*>(bytes.data());
        item->header = 1;
        std::wmemcpy(item->title, title.c_str(), title.size());
        std::wmemcpy(item->filePath, photo.c_str(), photo.size() + 1);
        const HRESULT hr = table.Upload(community, host.Unknown(), table.GetCommunityId(community), item);
        progress = host.progress;
        table.Release(community);
        return hr;
    }

    static const std::string kPhoto;
    PrivateCurrentUser user;
    RefuseWindows noDialogs{RefuseWindows::DialogsOnly};
    StandInService service{L"--auto-authorize"};
    std::wstring folder, config, photo;
    HMODULE module = nullptr;
    PFN_CreateCommunity create = nullptr;
    std::vector<std::wstring> progress;
};

const std::string Road::kPhoto("\x89PNG\r\n\x1a\n the photo's bytes \0\xff", 32);

TEST_F(Road, FromNoTokenToPhotoIdAndAgainWithTheStoredToken)
{
    ASSERT_FALSE(RecordStored());
    ASSERT_EQ(UploadOnce(L"First"), S_OK);
    EXPECT_EQ(Calls(service), (std::vector<std::string>{"flickr.auth.getFrob", "flickr.auth.getToken", "upload"}));
    EXPECT_TRUE(RecordStored());
    EXPECT_EQ(progress.front(), L"begin");
    EXPECT_EQ(progress.back(), L"end");
    const std::string uploads = service.Control(L"/control/uploads");
    EXPECT_NE(uploads.find("\"photoid\": \"00000003\""), std::string::npos) << uploads;
    EXPECT_EQ(service.Control(L"/control/photo?id=00000003"), kPhoto);

    // A new session: the token comes from the store and is only checked.
    service.ClearLog();
    ASSERT_EQ(UploadOnce(L"Second"), S_OK);
    EXPECT_EQ(Calls(service), (std::vector<std::string>{"flickr.auth.checkToken", "upload"}));
    EXPECT_NE(service.Control(L"/control/uploads").find("\"photoid\": \"00000004\""), std::string::npos);
}

} // namespace

namespace {

// What a program printed, and how it ended.
struct ProgramRun
{
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

// Runs the program to its end, or ends it after the time so that a hung program fails the test with
// what it printed instead of holding it. With a title, a window of that title of the program (its
// login dialog on a screen) is closed as its user would.
ProgramRun RunProgram(std::wstring commandLine, const wchar_t* closeTitle = nullptr)
{
    ProgramRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started = ::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process);
    ::CloseHandle(writeEnd);
    if (started) {
        std::unique_ptr<WindowCloser> user;
        if (closeTitle)
            user.reset(new WindowCloser(closeTitle, 60000, process.dwProcessId));
        constexpr ULONGLONG kLimitMs = 60000;
        const ULONGLONG deadline = ::GetTickCount64() + kLimitMs;
        for (;;) {
            DWORD available = 0;
            if (!::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
                break;   // the program has ended and closed its end
            if (available > 0) {
                char buffer[4096];
                DWORD read = 0;
                if (!::ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) || read == 0)
                    break;
                run.output.append(buffer, read);
            } else if (::GetTickCount64() >= deadline) {
                run.output += "\n[the program did not end within 60 s and was ended]\n";
                ::TerminateProcess(process.hProcess, 0xDEAD);
                break;
            } else {
                ::Sleep(10);
            }
        }
        ::WaitForSingleObject(process.hProcess, 10000);
        ::GetExitCodeProcess(process.hProcess, &run.exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(readEnd);
    return run;
}

// The record in the registry of the prefix's own user, which a program started from here uses.
void DeleteUsersRecord()
{
    RunProgram(L"reg.exe delete \"HKCU\\Software\\Korva\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\korva\\flickr\" /f");
}

// The sample host's upload command: the same road, as its user sees it on the console.
TEST_F(Road, TheSampleHostUploadsAndShowsTheResult)
{
    DeleteUsersRecord();
    const std::wstring command = L"\"" + kvtest::BesideTestProgram(L"korvahost.exe") + L"\" --config \"" + config +
                                 L"\" --language EN --upload \"" + photo +
                                 L"\" --title \"A <b>\" --tags \"x;y\" --private";
    // On a screen the login dialog shows: the user closes it.
    const ProgramRun first = RunProgram(command, L"flickr");
    EXPECT_EQ(first.exitCode, 0u) << first.output;
    EXPECT_NE(first.output.find("upload result      : 0x00000000 (done)"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("photo id           : 00000003"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("progress: [####################] 100% "), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("  title            : \"A &#60;b&#62;\""), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("  tags             : \"x,y,KorvaHost\""), std::string::npos) << first.output;
    EXPECT_EQ(Calls(service), (std::vector<std::string>{"flickr.auth.getFrob", "flickr.auth.getToken", "upload"}));

    service.ClearLog();
    const ProgramRun second = RunProgram(command, L"flickr");
    EXPECT_NE(second.output.find("photo id           : 00000004"), std::string::npos) << second.output;
    EXPECT_EQ(Calls(service), (std::vector<std::string>{"flickr.auth.checkToken", "upload"}));
    DeleteUsersRecord();
}

// The sample host puts a title longer than the field into it cut before a surrogate pair, not
// inside it: the service receives the whole characters and no replacement character.
TEST_F(Road, TheSampleHostCutsALongTitleOnACharacter)
{
    DeleteUsersRecord();
    const std::wstring title = std::wstring(254, L'a') + L"\U0001F600" + L"b";
    const std::wstring command = L"\"" + kvtest::BesideTestProgram(L"korvahost.exe") + L"\" --config \"" + config +
                                 L"\" --language EN --upload \"" + photo + L"\" --title \"" + title + L"\"";
    const ProgramRun run = RunProgram(command, L"flickr");
    EXPECT_NE(run.output.find("upload result      : 0x00000000 (done)"), std::string::npos) << run.output;
    const std::string uploads = service.Control(L"/control/uploads");
    EXPECT_NE(uploads.find("\"title\": \"" + std::string(254, 'a') + "\""), std::string::npos) << uploads;
    EXPECT_EQ(uploads.find("\\ufffd"), std::string::npos) << uploads;
    DeleteUsersRecord();
}

} // namespace
