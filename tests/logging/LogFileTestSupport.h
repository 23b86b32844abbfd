#pragma once
// Temporary folders and whole-file reads for the log file tests.
#include "app/TestFiles.h"
#include "classlib/CHandleT.h"
#include "logging/CInfoZip.h"
#include "logging/PasswordFileCipher.h"

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>

namespace kvtest {

// A fresh folder below the temporary folder, removed with everything in it.
class LogTempFolder
{
public:
    LogTempFolder()
    {
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        m_folder = std::wstring(base) + UniqueName(L"kvlogfile") + L"\\";
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    ~LogTempFolder() { RemoveTree(m_folder); }
    LogTempFolder(const LogTempFolder&) = delete;
    LogTempFolder& operator=(const LogTempFolder&) = delete;

    const std::wstring& Folder() const { return m_folder; }
    std::wstring Path(const wchar_t* name) const { return m_folder + name; }
    // The same path as a narrow string (the test folders are ASCII).
    std::string Narrow(const wchar_t* name) const
    {
        const std::wstring wide = Path(name);
        return std::string(wide.begin(), wide.end());
    }

private:
    std::wstring m_folder;
};

// Folder and file names that the ANSI code page (1252 under Wine here) cannot spell.
struct ScriptNames
{
    const char* script;
    const wchar_t* folder;
    const wchar_t* title;
};
inline const ScriptNames kNamesOutsideAnsi[] = {
    {"Cyrillic", L"\u0416\u0443\u0440\u043d\u0430\u043b", L"\u043e\u0442\u0447\u0451\u0442"},
    {"Japanese", L"\u65e5\u8a8c", L"\u8a18\u9332"},
    {"emoji", L"logs \U0001F4DD", L"run \U0001F680"},
};

inline void PrintTo(const ScriptNames& names, std::ostream* out)
{
    *out << names.script;
}

// Runs kv_crp_tool (beside the test program) once, each argument quoted; its exit code, or -1
// when it did not start or did not end within two minutes.
inline int RunCrpToolOnce(const std::wstring& tool, std::wstring line)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(tool.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &started))
        return -1;
    const CKernelHandle process(started.hProcess), thread(started.hThread);
    DWORD code = 0;
    if (::WaitForSingleObject(process, 120000) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process, &code)) {
        ::TerminateProcess(process, 1);
        return -1;
    }
    return static_cast<int>(code);
}

// Under load Wine now and then fails to start a process: it ends at once with a code the tool
// never gives (its own are 0 to 9). Such a start, and only such a one, is made again.
inline int RunCrpTool(std::initializer_list<std::wstring> arguments)
{
    const std::wstring tool = BesideTestProgram(L"kv_crp_tool.exe");
    std::wstring line = L"\"" + tool + L"\"";
    for (const std::wstring& argument : arguments)
        line += L" \"" + argument + L"\"";
    for (int attempt = 0;; ++attempt) {
        const ULONGLONG started = ::GetTickCount64();
        const int code = RunCrpToolOnce(tool, line);
        const bool startFailed = (code < 0 || code > 9) && ::GetTickCount64() - started < 500;
        if (!startFailed || attempt > 0)
            return code;
    }
}

inline bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadBytes(const std::wstring& path)
{
    std::string content;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return content;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    ::CloseHandle(file);
    return content;
}

// Every ".CRP" file of the folder deciphered with the password (through the scratch file), as
// text without its byte-order mark, by file name; a file that does not decipher maps to "?".
inline std::map<std::wstring, std::wstring> DecipheredLogs(const std::wstring& folder, const std::wstring& scratch,
                                                           const char* password = "KVLOG")
{
    std::map<std::wstring, std::wstring> logs;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*.CRP").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found)) {
        const std::wstring source = folder + found.cFileName;
        const int result = DecryptFileWithPassword(password, source.c_str(), scratch.c_str());
        std::string bytes = result == KvCrp::kOk ? ReadBytes(scratch) : std::string();
        if (bytes.compare(0, 2, "\xFF\xFE") == 0)
            bytes.erase(0, 2);
        logs[found.cFileName] = result == KvCrp::kOk
                                    ? std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2)
                                    : L"?";
        ::DeleteFileW(scratch.c_str());
    }
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    return logs;
}

// Every stored log of the folder: its zip archives unpacked into it, then DecipheredLogs.
inline std::map<std::wstring, std::wstring> StoredLogs(const std::wstring& folder, const std::wstring& scratch)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*.ZIP").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found)) {
        CInfoZip zip;
        zip.Unzip((folder + found.cFileName).c_str(), folder.c_str());
    }
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    return DecipheredLogs(folder, scratch);
}

// How often the text occurs in all the logs together.
inline size_t Occurrences(const std::map<std::wstring, std::wstring>& logs, const std::wstring& text)
{
    size_t count = 0;
    for (const auto& log : logs)
        for (size_t at = log.second.find(text); at != std::wstring::npos; at = log.second.find(text, at + 1))
            ++count;
    return count;
}

} // namespace kvtest
