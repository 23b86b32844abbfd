// Loads the plug-in for real: a test host program in a temporary folder tree, configuration
// files and registry values in the test prefix, LoadLibrary inside the host. The test flavour
// of the plug-in (startup\korvazel_u.dll) answers queries about its start-up; the plug-in
// itself is loaded as shipped where only loading and failing to load are looked at.
//
// Every case here uses the application's real profile HKCU\Software\Korva\KorvaZEL, so the
// cases hold a resource lock and run one at a time.
#include <gtest/gtest.h>

#include <winsock2.h>   // before windows.h
#include <windows.h>
#include <shlobj.h>

#include "LineCodec.h"
#include "app/TestFiles.h"
#include "classlib/CHandleT.h"
#include "logging/C_BasicLog_LogOut_File_Delayed.h"
#include "logging/LogFileTestSupport.h"
#include "support/LoopbackListener.h"
#include "support/TestTimes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::FromUtf8;
using kvtest::RemoveTree;
using kvtest::UnescapeLine;
using kvtest::WriteBytes;

const wchar_t kProfileKey[] = L"Software\\Korva\\KorvaZEL";
const wchar_t kHostName[] = L"kvtesthost.exe";

const wchar_t kGermanAppName[] = L"Korva Flickr-Upload";
const wchar_t kEnglishAppName[] = L"Korva Flickr Upload";

std::wstring SpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::vector<std::wstring> SplitLines(const std::wstring& text, wchar_t separator = L'\n')
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(::GetFileSize(file, nullptr));
    DWORD read = 0;
    ::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(::towlower(ch));
    return text;
}

struct Box {
    std::wstring caption;
    UINT type;
    std::wstring text;
};

struct RunResult {
    bool ran = false;
    bool loaded = false;
    bool unloaded = false;
    DWORD unloadMs = 0;              // how long the host's FreeLibrary took
    int refusedWindows = 0;          // windows the module tried to open
    std::vector<std::wstring> answers;
    std::vector<Box> boxes;
};

// One listed configuration file as the module reports it.
struct ListedFile {
    bool exists;
    std::wstring path;
};

std::vector<ListedFile> ParseFiles(const std::wstring& answer)
{
    std::vector<ListedFile> files;
    for (const std::wstring& line : SplitLines(answer))
        files.push_back({line.compare(0, 4, L"YES ") == 0, line.substr(4)});
    return files;
}

enum class Module { Probe, Shipped };

// A host folder with the test host, a module folder with the plug-in and its resource
// libraries, and the user-data folders the module makes for the product data name.
class StartupTree
{
public:
    explicit StartupTree(bool moduleInHostFolder = false)
    {
        const std::wstring unique = kvtest::UniqueName(L"kvstart");
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        m_root = std::wstring(temp) + unique + L"\\";
        m_hostFolder = m_root + L"host\\";
        m_moduleFolder = moduleInHostFolder ? m_hostFolder : m_hostFolder + L"plugin\\";
        kvtest::MakeFolders(m_moduleFolder);
        m_dataName = unique;
        ::CopyFileW((kvtest::BesideTestProgram(L"") + L"startup\\" + kHostName).c_str(), (m_hostFolder + kHostName).c_str(), FALSE);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey);
    }

    ~StartupTree()
    {
        RemoveTree(m_root);
        for (const std::wstring& name : {m_dataName, std::wstring(L"Korva Test Host")}) {
            RemoveTree(SpecialFolder(CSIDL_APPDATA) + L"\\KORVA\\" + name + L"\\");
            RemoveTree(SpecialFolder(CSIDL_COMMON_APPDATA) + L"\\KORVA\\" + name + L"\\");
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey);
    }

    StartupTree(const StartupTree&) = delete;
    StartupTree& operator=(const StartupTree&) = delete;

    void InstallModule(Module module = Module::Probe, const std::wstring& asName = L"korvazel_u.dll")
    {
        const std::wstring source = kvtest::BesideTestProgram(L"") + (module == Module::Probe ? L"startup\\" : L"") + L"korvazel_u.dll";
        ASSERT_TRUE(::CopyFileW(source.c_str(), (m_moduleFolder + asName).c_str(), FALSE)) << "copy " << source.size();
        m_moduleName = asName;
    }

    // The stand-in for the zip library, which the module looks for in its own folder.
    void InstallZipLibrary()
    {
        ASSERT_TRUE(::CopyFileW(kvtest::BesideTestProgram(L"KvZip_u.dll").c_str(), (m_moduleFolder + L"KvZip_u.dll").c_str(), FALSE));
    }

    void InstallResources(const wchar_t* language, const std::wstring& asName = L"")
    {
        const std::wstring source = kvtest::BesideTestProgram(L"") + L"korvazel_res-" + language + L".dll";
        const std::wstring target = asName.empty() ? L"korvazel_res-" + std::wstring(language) + L".dll" : asName;
        ASSERT_TRUE(::CopyFileW(source.c_str(), (m_moduleFolder + target).c_str(), FALSE));
    }

    // The test flavour of the plug-in with the German library, and the host's Install.cfg.
    void Prepare(const std::string& installLines = "")
    {
        InstallModule();
        InstallResources(L"DE");
        WriteHostInstall(installLines);
    }

    // The host's Install.cfg: the product data name of this tree, then the given lines.
    void WriteHostInstall(const std::string& extraLines = "", bool withDataName = true)
    {
        std::string text = "[install]\r\n";
        if (withDataName)
            text += "UserDataDir=" + std::string(m_dataName.begin(), m_dataName.end()) + "\r\n";
        WriteBytes(m_hostFolder + L"Install.cfg", text + extraLines);
    }

    const std::wstring& HostFolder() const { return m_hostFolder; }
    const std::wstring& ModuleFolder() const { return m_moduleFolder; }
    const std::wstring& DataName() const { return m_dataName; }
    std::wstring UserDataFolder(bool common) const
    {
        return SpecialFolder(common ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA) + L"\\KORVA\\" + m_dataName + L"\\";
    }

    // The configuration files of this tree in the order the module searches them.
    std::vector<std::wstring> ConfigurationFiles() const
    {
        const std::wstring user = UserDataFolder(false);
        const std::wstring host = m_hostFolder;
        return {
            UserDataFolder(true) + L"UserData\\kvtesthost.ini", user + L"UserData\\kvtesthost.ini",
            user + L"korvazel.cfg", host + L"Install.cfg", host + L"bitmaps\\default\\surface.ini",
            host + L"strel.cfg", host + L"wavsmith.cfg", host + L"korvazel.cfg", m_moduleFolder + L"Install.cfg",
        };
    }

    RunResult Run(const std::vector<std::wstring>& queries) const
    {
        for (int attempt = 0;; ++attempt) {
            const ULONGLONG started = ::GetTickCount64();
            CKernelHandle process = Start(queries);
            DWORD code = 0;
            if (process) {
                if (::WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0)
                    ::TerminateProcess(process.Get(), 1);
                ::GetExitCodeProcess(process.Get(), &code);
            }
            RunResult result = Collect();
            // Under load Wine now and then fails to start a process: it ends with 1 at once,
            // before the host wrote a line. Such a start, and only such a one, is made again.
            const bool startFailed = process && !result.ran && code == 1 && ::GetTickCount64() - started < 500;
            if (!startFailed || attempt > 0)
                return result;
        }
    }

    // The host started with its own result file (several may run at once); null when it
    // could not start.
    CKernelHandle Start(const std::vector<std::wstring>& queries, const std::wstring& name = L"result") const
    {
        const std::wstring resultFile = m_root + name + L".txt";
        const std::wstring boxFile = m_root + name + L"-boxes.txt";
        ::DeleteFileW(resultFile.c_str());
        ::DeleteFileW(boxFile.c_str());

        std::wstring command = L"\"" + m_hostFolder + kHostName + L"\" \"" + m_moduleFolder + m_moduleName +
                               L"\" \"" + resultFile + L"\"";
        for (const std::wstring& query : queries)
            command += L" \"" + query + L"\"";

        std::wstring environment;
        for (const wchar_t* at = ::GetEnvironmentStringsW(); *at; at += wcslen(at) + 1) {
            const std::wstring entry(at);
            if (_wcsnicmp(entry.c_str(), L"KVPROBE_BOXLOG=", 15) != 0)
                environment += entry + L'\0';
        }
        environment += L"KVPROBE_BOXLOG=" + boxFile + L'\0';
        environment += L'\0';

        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        std::vector<wchar_t> line(command.begin(), command.end());
        line.push_back(L'\0');
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                              &environment[0], m_hostFolder.c_str(), &startup, &process))
            return CKernelHandle();
        ::CloseHandle(process.hThread);
        return CKernelHandle(process.hProcess);
    }

    // What the host of that name wrote, once it has ended.
    RunResult Collect(const std::wstring& name = L"result") const
    {
        RunResult result;
        const std::wstring resultFile = m_root + name + L".txt";
        const std::wstring boxFile = m_root + name + L"-boxes.txt";
        const std::vector<std::wstring> lines = SplitLines(FromUtf8(ReadFileBytes(resultFile)));
        if (lines.empty())
            return result;
        result.ran = true;
        result.loaded = lines[0].compare(0, 7, L"load 1 ") == 0;
        size_t end = lines.size();
        if (end > 1 && lines[end - 1].compare(0, 7, L"unload ") == 0) {
            const std::wstring& unload = lines[--end];
            result.unloaded = unload.compare(0, 9, L"unload 1 ") == 0;
            result.unloadMs = result.unloaded ? std::stoul(unload.substr(9)) : 0;
        }
        if (end > 1 && lines[end - 1].compare(0, 8, L"windows ") == 0)
            result.refusedWindows = std::stoi(lines[--end].substr(8));
        for (size_t i = 1; i < end; ++i)
            result.answers.push_back(UnescapeLine(lines[i]));
        for (const std::wstring& line : SplitLines(FromUtf8(ReadFileBytes(boxFile)))) {
            const std::vector<std::wstring> fields = SplitLines(line, L'\t');
            if (fields.size() >= 3)
                result.boxes.push_back({UnescapeLine(fields[0]), static_cast<UINT>(std::stoul(fields[1])), UnescapeLine(fields[2])});
        }
        return result;
    }

    const std::wstring& Root() const { return m_root; }

private:
    std::wstring m_root;
    std::wstring m_hostFolder;
    std::wstring m_moduleFolder;
    std::wstring m_moduleName = L"korvazel_u.dll";
    std::wstring m_dataName;
};

// Whether a working copy of an enciphered log of that title is in the Internet cache folder.
bool WorkingCopyLeft(const std::wstring& title)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((SpecialFolder(CSIDL_INTERNET_CACHE) + L"\\" + title + L"*.LOG").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    return true;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The settings of a log file at level 255.
std::string LogSettings(const std::wstring& log, const char* delayed = "1")
{
    return "[korvazel-overrides]\r\nlogging*logfile=" + Narrow(log) + "\r\nlogging*logdelayed=" + delayed +
           "\r\nlogging*loglevel=255\r\n";
}

std::string Override(const std::string& sectionKey, const std::string& value)
{
    return "[korvazel-overrides]\r\n" + sectionKey + "=" + value + "\r\n";
}

TEST(StartupLoad, LoadsInAFreshTreeWithItsOwnResourceLibrary)
{
    StartupTree tree;
    tree.InstallModule();
    tree.InstallResources(L"DE");
    tree.InstallResources(L"EN");
    tree.WriteHostInstall();
    const RunResult run = tree.Run({L"appname", L"string|79", L"files"});
    ASSERT_TRUE(run.ran);
    ASSERT_TRUE(run.loaded);
    EXPECT_TRUE(run.unloaded);
    ASSERT_EQ(run.answers.size(), 3u);
    EXPECT_EQ(run.answers[0], kGermanAppName);
    EXPECT_EQ(run.answers[1], L"Der Dienst hat einen Fehler gemeldet:\n\n%s");
    EXPECT_TRUE(run.boxes.empty());

    const std::vector<ListedFile> files = ParseFiles(run.answers[2]);
    const std::vector<std::wstring> expected = tree.ConfigurationFiles();
    ASSERT_EQ(files.size(), expected.size()) << testing::PrintToString(run.answers[2]);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Lower(files[i].path), Lower(expected[i])) << i;
        EXPECT_EQ(files[i].exists, i == 3) << i;   // only the host's Install.cfg is there
    }
    // The user-data folders are made even though no file is in them.
    EXPECT_TRUE(Exists(tree.UserDataFolder(false) + L"UserData"));
    EXPECT_TRUE(Exists(tree.UserDataFolder(true) + L"UserData"));
}

TEST(StartupLoad, SettingsComeFromTheFilesInTheirOrder)
{
    StartupTree tree;
    tree.InstallModule();
    tree.InstallResources(L"DE");
    const std::vector<std::wstring> files = tree.ConfigurationFiles();
    // Key k<i> is set in file i and every later one, each file naming itself.
    for (size_t position = 0; position < files.size(); ++position) {
        std::string text = "[korvazel-overrides]\r\n";
        for (size_t key = 0; key <= position; ++key)
            text += "main*k" + std::to_string(key) + "=" + std::to_string(position) + "\r\n";
        if (position == 3)
            text += "[install]\r\nUserDataDir=" + std::string(tree.DataName().begin(), tree.DataName().end()) + "\r\n";
        WriteBytes(files[position], text);
    }
    std::vector<std::wstring> queries;
    for (size_t key = 0; key < files.size(); ++key)
        queries.push_back(L"s|main|k" + std::to_wstring(key) + L"|none");
    queries.push_back(L"files");
    const RunResult run = tree.Run(queries);
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.answers.size(), files.size() + 1);
    for (size_t key = 0; key < files.size(); ++key)
        EXPECT_EQ(run.answers[key], std::to_wstring(key)) << "k" << key;
    for (const ListedFile& file : ParseFiles(run.answers.back()))
        EXPECT_TRUE(file.exists) << testing::PrintToString(file.path);
}

TEST(StartupLoad, FilesAppearingLaterStayIgnoredAndEmptyOverridesCount)
{
    StartupTree tree;
    tree.Prepare(Override("main*empty", ""));
    const RunResult run = tree.Run({
        L"s|main|late|none",
        L"mk|" + tree.HostFolder() + L"korvazel.cfg|[korvazel-overrides]\\nmain*late=file",
        L"s|main|late|none",
        L"s|main|empty|default",
        L"i|main|empty|5",
    });
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.answers.size(), 5u);
    EXPECT_EQ(run.answers[0], L"none");
    EXPECT_EQ(run.answers[1], L"made");
    EXPECT_EQ(run.answers[2], L"none");
    EXPECT_EQ(run.answers[3], L"");
    EXPECT_EQ(run.answers[4], L"0");
}

std::wstring StoredString(const wchar_t* section, const wchar_t* name)
{
    wchar_t value[512] = L"";
    DWORD size = sizeof(value);
    const std::wstring key = std::wstring(kProfileKey) + L"\\" + section;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

TEST(StartupLoad, WritesDefaultsBackOnRequest)
{
    StartupTree tree;
    tree.Prepare(Override("custom*hidden", "file"));
    const RunResult run = tree.Run({L"s|custom|asked|dflt|1", L"s|custom|plain|dflt|0", L"s|custom|hidden|dflt|1"});
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(StoredString(L"custom", L"asked"), L"dflt");
    EXPECT_EQ(StoredString(L"custom", L"plain"), L"<none>");
    EXPECT_EQ(StoredString(L"custom", L"hidden"), L"<none>");
    EXPECT_EQ(StoredString(L"main", L"localization"), L"<none>");
}

TEST(StartupLoad, TheProfileSwitchWritesEveryReadBack)
{
    StartupTree tree;
    tree.Prepare(Override("custom*hidden", "file"));
    const wchar_t on[] = L"yes";
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kProfileKey, nullptr, REG_SZ, on, sizeof(on));
    const RunResult run = tree.Run({L"s|custom|plain|dflt", L"s|custom|hidden|dflt"});
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(StoredString(L"custom", L"plain"), L"dflt");
    EXPECT_EQ(StoredString(L"custom", L"hidden"), L"<none>");
    // Start-up's own reads went through the same reader.
    EXPECT_EQ(StoredString(L"main", L"localization"), L"");
}

TEST(StartupLoad, TheInstallSectionComesFromTheFilesAlone)
{
    {
        StartupTree tree;
        tree.InstallModule();
        tree.InstallResources(L"DE");
        tree.InstallResources(L"EN");
        tree.WriteHostInstall(Override("install*language", "EN"));
        const std::wstring key = std::wstring(kProfileKey) + L"\\install";
        const wchar_t english[] = L"EN";
        ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"language", REG_SZ, english, sizeof(english));
        const RunResult run = tree.Run({L"appname", L"f|install|language|none"});
        ASSERT_TRUE(run.loaded);
        EXPECT_EQ(run.answers[0], kGermanAppName);
        EXPECT_EQ(run.answers[1], L"none");
    }
    {
        StartupTree tree;
        tree.InstallModule();
        tree.InstallResources(L"DE");
        tree.InstallResources(L"EN");
        tree.WriteHostInstall("language=EN\r\n");
        const RunResult run = tree.Run({L"appname"});
        ASSERT_TRUE(run.loaded);
        EXPECT_EQ(run.answers[0], kEnglishAppName);
    }
}

struct SearchCase {
    const char* language;                                     // empty: none configured
    std::vector<std::pair<const wchar_t*, std::wstring>> libraries;  // content, file name
    std::wstring moduleName;
    std::wstring expectedAppName;                             // empty: no library loaded
};

TEST(StartupLoad, FindsTheResourceLibraryForTheLanguage)
{
    const SearchCase cases[] = {
        {"", {{L"DE", L"korvazel_res-DE.dll"}, {L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u.dll", kGermanAppName},
        {"en-GB", {{L"DE", L"korvazel_res-DE.dll"}, {L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u.dll", kEnglishAppName},
        {"en-GB", {{L"DE", L"korvazel_res-en-GB.dll"}, {L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u.dll", kGermanAppName},
        {"xx-EN", {{L"DE", L"korvazel_res-DE.dll"}, {L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u.dll", kEnglishAppName},
        {"d", {{L"DE", L"korvazel_res-DE.dll"}, {L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u.dll", kGermanAppName},
        {"EN", {{L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u_x64.dll", kEnglishAppName},
        {"EN", {{L"EN", L"korvazel-EN.dll"}}, L"korvazel_x64_u.dll", kEnglishAppName},
        {"fr", {{L"DE", L"korvazel_res-DE.dll"}, {L"EN", L"korvazel_res-EN.dll"}}, L"korvazel_u.dll", L""},
        {"", {}, L"korvazel_u.dll", L""},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(std::string("language ") + c.language + ", module " +
                     std::string(c.moduleName.begin(), c.moduleName.end()));
        StartupTree tree;
        tree.InstallModule(Module::Probe, c.moduleName);
        for (const auto& library : c.libraries)
            tree.InstallResources(library.first, library.second);
        tree.WriteHostInstall(*c.language ? std::string("language=") + c.language + "\r\n" : std::string());
        const RunResult run = tree.Run({L"appname", L"string|4"});
        ASSERT_TRUE(run.loaded);
        EXPECT_EQ(run.answers[0], c.expectedAppName);
        EXPECT_EQ(run.answers[1], c.expectedAppName);
        EXPECT_TRUE(run.boxes.empty());
    }
}

TEST(StartupLoad, ANamedLibraryThatCannotBeLoadedFailsTheLoad)
{
    const std::string names[] = {"missing-DE.dll", "..\\plugin\\korvazel_res-DE.dll", "C:korvazel_res-DE.dll"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        StartupTree tree;
        tree.Prepare(Override("main*localization", name) + "main*applname_override=Title Override\r\n");
        const RunResult run = tree.Run({L"appname"});
        ASSERT_TRUE(run.ran);
        EXPECT_FALSE(run.loaded);
        EXPECT_EQ(run.refusedWindows, 0);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].text, L"...can not load " + std::wstring(name.begin(), name.end()));
        EXPECT_EQ(run.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(run.boxes[0].caption, L"Title Override");
    }
}

TEST(StartupLoad, ANamedLibraryBesideTheModuleIsTaken)
{
    StartupTree tree;
    tree.InstallModule();
    tree.InstallResources(L"DE");
    tree.InstallResources(L"EN", L"texts.dll");
    tree.WriteHostInstall(Override("main*localization", "texts.dll"));
    const RunResult run = tree.Run({L"appname"});
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.answers[0], kEnglishAppName);
}

TEST(StartupLoad, BoxesCarryTheOverriddenApplicationName)
{
    StartupTree tree;
    tree.Prepare(Override("main*applname_override", "My Host"));
    const RunResult run = tree.Run({L"box|hello", L"appname"});
    ASSERT_TRUE(run.loaded);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, L"My Host");
    EXPECT_EQ(run.boxes[0].text, L"hello");
    EXPECT_EQ(run.answers[1], L"My Host");
}

TEST(StartupLoad, AHostFolderWithoutConfigurationFilesUsesTheHostProductName)
{
    StartupTree tree;
    tree.InstallModule();
    tree.InstallResources(L"DE");
    const RunResult run = tree.Run({L"files"});
    ASSERT_TRUE(run.loaded);
    const std::vector<ListedFile> files = ParseFiles(run.answers[0]);
    ASSERT_EQ(files.size(), 9u);
    for (const ListedFile& file : files)
        EXPECT_FALSE(file.exists) << testing::PrintToString(file.path);
    // No UserDataDir: the host's product name, blanks and all.
    const std::wstring user = SpecialFolder(CSIDL_APPDATA) + L"\\KORVA\\Korva Test Host\\";
    EXPECT_EQ(Lower(files[2].path), Lower(user + L"korvazel.cfg"));
    EXPECT_EQ(Lower(files[1].path), Lower(user + L"UserData\\kvtesthost.ini"));
}

TEST(StartupLoad, AUserDataNameEndingWithABackslashGetsNoSecondOne)
{
    StartupTree tree;
    tree.InstallModule();
    tree.InstallResources(L"DE");
    WriteBytes(tree.HostFolder() + L"Install.cfg",
                           "[install]\r\nUserDataDir=" + std::string(tree.DataName().begin(), tree.DataName().end()) + "\\\r\n");
    const RunResult run = tree.Run({L"files"});
    ASSERT_TRUE(run.loaded);
    const std::vector<ListedFile> files = ParseFiles(run.answers[0]);
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(Lower(files[1].path), Lower(tree.UserDataFolder(false) + L"UserData\\kvtesthost.ini"));
}

TEST(StartupLoad, AModuleInTheHostFolderListsItsInstallFileOnce)
{
    StartupTree tree(true);
    tree.Prepare();
    const RunResult run = tree.Run({L"files"});
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(ParseFiles(run.answers[0]).size(), 8u);
}

TEST(StartupLoad, StartsTheLoggerWithSectionLogging)
{
    struct Case {
        std::string overrides;
        std::wstring expected;
    };
    const Case cases[] = {
        {"", L"started=1 count=1 ringcap=1048576 ringlevel=0 magic=log"},
        {"logging*ringbufsize=200000\r\nlogging*ringbufloglevel=6\r\nlogging*hook_magic=abc\r\n",
         L"started=1 count=1 ringcap=200000 ringlevel=6 magic=abc"},
        {"logging*ringbufsize=4000000000\r\n", L"started=1 count=1 ringcap=16777216 ringlevel=0 magic=log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrides);
        StartupTree tree;
        tree.Prepare("[korvazel-overrides]\r\n" + c.overrides);
        const RunResult run = tree.Run({L"logger"});
        ASSERT_TRUE(run.loaded);
        EXPECT_EQ(run.answers[0], c.expected);
        EXPECT_TRUE(run.unloaded);
    }
    // A negative size cannot fail the start-up either.
    StartupTree tree;
    tree.Prepare(Override("logging*ringbufsize", "-1"));
    const RunResult run = tree.Run({L"logger"});
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.answers[0].compare(0, 24, L"started=1 count=1 ringca"), 0);
}

TEST(StartupLoad, TheShippedPluginLoadsAndFailsLikeItsTestFlavour)
{
    {
        StartupTree tree;
        tree.InstallModule(Module::Shipped);
        tree.InstallResources(L"DE");
        tree.WriteHostInstall();
        const RunResult run = tree.Run({});
        ASSERT_TRUE(run.ran);
        EXPECT_TRUE(run.loaded);
        EXPECT_TRUE(run.unloaded);
        EXPECT_EQ(run.refusedWindows, 0);
    }
    {
        StartupTree tree;
        tree.InstallModule(Module::Shipped);
        tree.InstallResources(L"DE");
        tree.WriteHostInstall(Override("main*localization", "missing.dll"));
        const RunResult run = tree.Run({});
        ASSERT_TRUE(run.ran);
        EXPECT_FALSE(run.loaded);
        EXPECT_GE(run.refusedWindows, 1);   // its "...can not load" box
    }
}

// A log file set up at load is closed at unload, inside the loader's lock: the delayed
// output's writer stops without waiting out its time-out (also when the host unloads so soon
// that the writer never got to start), no buffered line is lost, and an enciphered log is
// written.
TEST(StartupLoad, ALogFileIsClosedAtUnload)
{
    struct Case { const char* delayed; const wchar_t* extension; };
    for (const Case c : {Case{"0", L".log"}, Case{"1", L".log"}, Case{"1", L".CRP"}}) {
        StartupTree tree;
        const std::wstring title = tree.DataName();
        const std::wstring log = tree.HostFolder() + title + c.extension;
        SCOPED_TRACE(std::string(c.delayed) + std::string(log.begin(), log.end()));
        tree.Prepare("[korvazel-overrides]\r\nlogging*logfile=" + std::string(log.begin(), log.end()) +
                     "\r\nlogging*logdelayed=" + c.delayed + "\r\nlogging*loglevel=255\r\n");
        const RunResult run = tree.Run({L"logger"});
        ASSERT_TRUE(run.loaded);
        EXPECT_TRUE(run.unloaded);
        // Waiting the writer's stop out would hold the unload that long, however fast the machine.
        EXPECT_LT(run.unloadMs, C_BasicLog_LogOut_File_Delayed::kStopTimeoutMs);
        const std::string bytes = ReadFileBytes(log);
        if (std::wstring(c.extension) == L".CRP") {
            EXPECT_GT(bytes.size(), 28u);
            EXPECT_FALSE(WorkingCopyLeft(title));
            continue;
        }
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(std::string("\xFF\xFE"), bytes.substr(0, 2));
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        EXPECT_NE(std::wstring::npos, text.find(L"   START OF NEW LOGGING INSTANCE\r\n"));
        // The logger's last line, from its shutdown: buffered text is not lost at unload.
        EXPECT_NE(std::wstring::npos, text.find(L"*locking* LOCKED"));
    }
}

// Two hosts with one enciphered or packed log at once, after an earlier run: the one that comes
// second logs into a file of its own beside the log and says so first; the earlier run and
// every line of both are kept.
TEST(StartupLoad, TwoHostsWithOneEncipheredLogKeepEveryLine)
{
    for (const wchar_t* extension : {L".CRP", L".txt"}) {
        StartupTree tree;
        // A title of this tree's own: a working copy that an earlier, killed run left in the
        // cache cannot stand for one of this run.
        const std::wstring title = tree.DataName() + L"-shared";
        const std::wstring log = tree.HostFolder() + title + extension;
        SCOPED_TRACE(Narrow(log));
        tree.Prepare(LogSettings(log));
        tree.InstallZipLibrary();
        ASSERT_TRUE(tree.Run({L"log|3|0|earlier"}).unloaded);
        // Ordered by the files the hosts write: the second starts once the first has logged, and
        // the first logs on and ends only once the second has taken its log, whatever each takes.
        const std::wstring firstRunning = tree.Root() + L"first-running";
        const std::wstring secondRunning = tree.Root() + L"second-running";
        CKernelHandle first = tree.Start({L"log|10|100|first", L"mk|" + firstRunning + L"|x", L"waitfile|" + secondRunning,
                                          L"log|30|100|later"},
                                         L"first");
        ASSERT_TRUE(first);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Exists(firstRunning); }, 120000));
        CKernelHandle second = tree.Start({L"mk|" + secondRunning + L"|x", L"log|50|100|second"}, L"second");
        ASSERT_TRUE(second);
        const HANDLE both[] = {first.Get(), second.Get()};
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, both, TRUE, 120000));
        const RunResult firstRun = tree.Collect(L"first");
        EXPECT_TRUE(firstRun.unloaded);
        ASSERT_EQ(firstRun.answers.size(), 4u);
        EXPECT_EQ(firstRun.answers[2], L"seen");
        EXPECT_TRUE(tree.Collect(L"second").unloaded);

        const auto logs = kvtest::StoredLogs(tree.HostFolder(), tree.Root() + L"scratch.bin");
        struct Lines { const wchar_t* tag; int count; };
        for (const Lines lines : {Lines{L"earlier", 3}, Lines{L"first", 10}, Lines{L"later", 30}, Lines{L"second", 50}})
            for (int n = 0; n < lines.count; ++n)
                EXPECT_EQ(1u, kvtest::Occurrences(logs, L"\t" + std::wstring(lines.tag) + L" line " + std::to_wstring(n) + L"\r\n"))
                    << lines.tag << n;
        EXPECT_EQ(3u, kvtest::Occurrences(logs, L"   START OF NEW LOGGING INSTANCE\r\n"));
        ASSERT_EQ(1u, logs.count(title + L".CRP"));
        ASSERT_EQ(1u, logs.count(title + L"-2.CRP")) << testing::PrintToString(logs.size());
        EXPECT_EQ(0u, logs.at(title + L"-2.CRP").find(L"LOG-WARN: log file " + log + L" is in use by another process; "
                                                     L"this process logs to " + tree.HostFolder() + title + L"-2" +
                                                     extension + L"\r\n"));
        EXPECT_EQ(std::wstring::npos, logs.at(title + L".CRP").find(L"\tsecond line "));
        EXPECT_FALSE(WorkingCopyLeft(title));
    }
}

// A relative log path is taken from the host's current folder when logging starts: a packed
// log is found again at the next run instead of being packed over.
TEST(StartupLoad, ARelativePackedLogKeepsEveryRun)
{
    StartupTree tree;
    tree.Prepare(LogSettings(L"logs\\relative.txt"));
    tree.InstallZipLibrary();
    const std::wstring folder = tree.HostFolder() + L"logs\\";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* query : {L"log|1|0|one", L"log|1|0|two"})
        ASSERT_TRUE(tree.Run({query}).unloaded);
    const auto logs = kvtest::StoredLogs(folder, tree.Root() + L"scratch.bin");
    ASSERT_EQ(1u, logs.size());
    const std::wstring& text = logs.begin()->second;
    EXPECT_NE(std::wstring::npos, text.find(L"\tone line 0\r\n"));
    EXPECT_NE(std::wstring::npos, text.find(L"\ttwo line 0\r\n"));
}

// A host that ends with the plug-in still loaded: ExitProcess has ended the delayed output's
// writer before the module is detached, yet the log gets every line, the shutdown's too, as
// when the host unloads it.
TEST(StartupLoad, AHostThatExitsWithoutUnloadingKeepsEveryLine)
{
    for (const wchar_t* extension : {L".log", L".CRP"}) {
        StartupTree tree;
        const std::wstring title = tree.DataName();
        const std::wstring log = tree.HostFolder() + title + extension;
        SCOPED_TRACE(Narrow(log));
        tree.Prepare(LogSettings(log));
        std::vector<std::wstring> texts;
        for (const bool unload : {true, false}) {
            std::vector<std::wstring> queries = {L"log|5|0|kept"};
            if (!unload)
                queries.push_back(L"exit");
            const RunResult run = tree.Run(queries);
            ASSERT_TRUE(run.loaded);
            EXPECT_EQ(unload, run.unloaded);
            const std::wstring scratch = tree.Root() + L"scratch.bin";
            const auto logs = kvtest::DecipheredLogs(tree.HostFolder(), scratch);
            const std::string bytes = kvtest::ReadBytes(log);
            texts.push_back(std::wstring(extension) == L".CRP"
                                ? (logs.count(title + extension) ? logs.at(title + extension) : L"")
                                : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2).substr(1));
            ::DeleteFileW(log.c_str());
            EXPECT_FALSE(WorkingCopyLeft(title));
        }
        for (const std::wstring& text : texts) {
            EXPECT_NE(std::wstring::npos, text.find(L"\tkept line 4\r\n"));
            EXPECT_NE(std::wstring::npos, text.find(L"*locking* LOCKED"));   // from the logger's shutdown
        }
        EXPECT_EQ(std::count(texts[0].begin(), texts[0].end(), L'\n'), std::count(texts[1].begin(), texts[1].end(), L'\n'))
            << testing::PrintToString(Narrow(texts[1]));
    }
}

// A service on 127.0.0.1 that answers every request with a status line that never ends, one
// byte every 20 ms, until it is stopped: a blocking WinINet call on it does not return under
// Wine, since each byte restarts the receive time-out (the request's, some seconds).
class DrippingService
{
public:
    DrippingService()
    {
        WSADATA data;
        m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
        m_listener = ListenOnLoopback(m_port);
        if (m_listener != INVALID_SOCKET && m_port != 0)
            m_acceptor = std::thread([this] { Accept(); });
    }
    ~DrippingService() { Stop(); }
    DrippingService(const DrippingService&) = delete;
    DrippingService& operator=(const DrippingService&) = delete;

    std::wstring Url() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/drip.xml"; }
    // Connections that are being dripped on.
    int Dripping() const { return m_dripping; }

    void Stop()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& client : m_clients)
            client.join();
        m_clients.clear();
        if (m_listener != INVALID_SOCKET)
            ::closesocket(m_listener);
        m_listener = INVALID_SOCKET;
        if (m_started)
            ::WSACleanup();
        m_started = false;
    }

private:
    void Accept()
    {
        for (SOCKET client; (client = AcceptUnlessStopped(m_listener, m_stop)) != INVALID_SOCKET;)
            m_clients.emplace_back([this, client] { Drip(client); });
    }

    void Drip(SOCKET client)
    {
        ++m_dripping;
        const std::string line = "HTTP/1.1 200 OK";
        for (size_t i = 0; !m_stop; ++i) {
            if (::send(client, i < line.size() ? &line[i] : " ", 1, 0) != 1)
                break;
            ::Sleep(20);
        }
        --m_dripping;
        ::closesocket(client);
    }

    bool m_started = false;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dripping{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_clients;   // only the acceptor adds, before Stop joins it
};

// Whether a line of the text holds all the parts.
bool HasLineWith(const std::wstring& text, const std::vector<std::wstring>& parts)
{
    for (const std::wstring& line : SplitLines(text)) {
        if (std::all_of(parts.begin(), parts.end(), [&](const std::wstring& part) { return line.find(part) != std::wstring::npos; }))
            return true;
    }
    return false;
}

// Whether no one has the file open: it opens for writing without sharing.
bool IsClosed(const std::wstring& path)
{
    CFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.IsValid();
}

// The log's text: the file as it is, or the stored enciphered one deciphered.
std::wstring LogText(const StartupTree& tree, const std::wstring& log)
{
    if (Lower(log.substr(log.size() - 4)) == L".crp") {
        const auto logs = kvtest::DecipheredLogs(tree.HostFolder(), tree.Root() + L"scratch.bin");
        const std::wstring name = log.substr(log.rfind(L'\\') + 1);
        return logs.count(name) ? logs.at(name) : L"";
    }
    const std::string bytes = ReadFileBytes(log);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

// Occurrences of the text in the log.
size_t CountOf(const std::wstring& text, const std::wstring& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A host that releases its last object and unloads the plug-in while a request it gave up on
// still holds a thread of the module in WinINet (a service that drips its status line): the
// module stays mapped for that thread, yet when FreeLibrary has returned the log file is
// complete and closed and the keyboard hook gone, as without such a thread. A host that makes
// a new object first finds the log file and the hook working again. The host waits after its
// FreeLibrary until the test has looked at the log; only then does the service stop.
TEST(StartupLoad, AtFreeLibraryWithARequestLeftBehindTheLogIsClosedAndTheHookGone)
{
    struct Case {
        const wchar_t* extension;
        bool again;   // a second object after the first was released
    };
    for (const Case c : {Case{L".log", false}, Case{L".CRP", false}, Case{L".log", true}}) {
        DrippingService service;
        StartupTree tree;
        const std::wstring title = tree.DataName();
        const std::wstring log = tree.HostFolder() + title + c.extension;
        SCOPED_TRACE(Narrow(log) + (c.again ? " again" : ""));
        tree.Prepare(LogSettings(log) + "Internet_Settings*Timeout=3000\r\n");
        const std::wstring unloaded = L"Local\\" + title + L"-unloaded";
        const std::wstring looked = L"Local\\" + title + L"-looked";
        CKernelHandle unloadedEvent(::CreateEventW(nullptr, TRUE, FALSE, unloaded.c_str()));
        CKernelHandle lookedEvent(::CreateEventW(nullptr, TRUE, FALSE, looked.c_str()));
        ASSERT_TRUE(unloadedEvent && lookedEvent);

        std::vector<std::wstring> steps = {L"hook", L"create", L"xml|" + service.Url(), L"release"};
        if (c.again)
            steps.insert(steps.end(), {L"create", L"hook", L"log|1|0|again", L"release"});
        steps.insert(steps.end(), {L"unload", L"mapped", L"unhook", L"signal|" + unloaded, L"wait|" + looked, L"gone"});
        CKernelHandle host = tree.Start(steps);
        ASSERT_TRUE(host);
        const HANDLE unloadedOrEnded[] = {unloadedEvent.Get(), host.Get()};
        const DWORD woken = ::WaitForMultipleObjects(2, unloadedOrEnded, FALSE, 120000);
        // What the log holds right after the host's FreeLibrary, the service still dripping.
        const int dripping = service.Dripping();
        const bool closed = IsClosed(log);
        const std::wstring text = LogText(tree, log);
        EXPECT_FALSE(WorkingCopyLeft(title));
        ::SetEvent(lookedEvent.Get());
        service.Stop();
        ASSERT_EQ(WAIT_OBJECT_0, woken);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(host.Get(), 180000));
        DWORD exitCode = 1;
        EXPECT_TRUE(::GetExitCodeProcess(host.Get(), &exitCode));
        EXPECT_EQ(0u, exitCode);

        const RunResult run = tree.Collect();
        ASSERT_TRUE(run.loaded);
        ASSERT_EQ(run.answers.size(), steps.size());
        auto answer = [&](const std::wstring& step, size_t occurrence = 0) {
            for (size_t i = 0; i < steps.size(); ++i)
                if (steps[i] == step && occurrence-- == 0)
                    return run.answers[i];
            return std::wstring(L"<no step>");
        };
        EXPECT_NE(answer(L"hook"), L"0");                                // installed at load
        EXPECT_EQ(answer(L"create"), L"1");                              // created and held
        EXPECT_LT(std::stol(answer(L"xml|" + service.Url())), 0);         // failed at its deadline
        EXPECT_EQ(answer(L"release"), L"0");                             // the last object released
        EXPECT_EQ(answer(L"unload"), L"1");
        EXPECT_EQ(answer(L"mapped"), L"1");                              // for the thread left behind
        EXPECT_GE(dripping, 1);
        EXPECT_EQ(answer(L"unhook"), L"0") << "the keyboard hook was still installed after FreeLibrary";
        EXPECT_TRUE(closed);
        // The logger's shutdown, its last line, is in the file.
        EXPECT_TRUE(HasLineWith(text, {L"*locking* LOCKED", L"file=CKvLogger.cpp"}))
            << testing::PrintToString(Narrow(text.substr(text.size() > 2000 ? text.size() - 2000 : 0)));
        // The thread left behind ended once the service stopped, and the module's shut-down on
        // it found nothing more to write.
        EXPECT_EQ(answer(L"gone"), L"1");
        EXPECT_EQ(LogText(tree, log), text);
        if (c.again) {
            EXPECT_EQ(answer(L"create", 1), L"1");
            EXPECT_NE(answer(L"hook", 1), L"0");                         // installed again
            EXPECT_NE(std::wstring::npos, text.find(L"\tagain line 0\r\n"));
            EXPECT_EQ(2u, CountOf(text, L"   START OF NEW LOGGING INSTANCE\r\n"));
        }
    }
}

} // namespace
