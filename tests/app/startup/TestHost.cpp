// A host program for the start-up tests: loads the plug-in named on its command line, asks it
// the queries that follow (when it is the test flavour with KvProbe_Query), unloads it, and
// writes what happened into the result file, one UTF-8 line per step:
//   load <1|0> <error>   one line per query   windows <refused>   unload <1|0> <ms it took>
// No window may open: every window the process tries to create is refused and counted (a
// message box of the shipped plug-in then returns at once instead of waiting for a click).
// A query "mk|<path>|<text>" is done by the host itself: it writes the file (\n in the text
// stands for a line break), for files that appear after the module listed them; a query
// "waitfile|<path>" waits until that file exists (up to two minutes; "seen" or "not seen"), so that
// two hosts order their steps by the files they write. A query
// "exit" writes the result so far and ends the process with the module still loaded, as a
// host that never unloads its plug-ins does. More steps done by the host itself, for a host
// that unloads while a thread of the module still runs:
//   unload          FreeLibrary now ("unload <1|0>" at the end is then left out)
//   mapped          whether the module's file is still mapped into the process (1 or 0)
//   gone            waits until it is no longer mapped (at most two minutes): 1 when it went
//   unhook          removes the keyboard hook whose handle the last query "hook" answered:
//                   1 when it was still installed, 0 when it was gone
//   signal|<name>   sets the named event; wait|<name> waits for it (at most two minutes)
#include <windows.h>
#include <tlhelp32.h>

#include "LineCodec.h"

#include <string>
#include <vector>

namespace {

using QueryFn = int (*)(LPCWSTR query, LPWSTR out, int capacity);

int g_refusedWindows = 0;

LRESULT CALLBACK RefuseWindows(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        ++g_refusedWindows;
        return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void WriteTextFile(const std::wstring& path, const std::wstring& escapedText)
{
    std::string content;
    for (size_t i = 0; i < escapedText.size(); ++i) {
        if (escapedText[i] == L'\\' && i + 1 < escapedText.size() && escapedText[i + 1] == L'n') {
            content += "\r\n";
            ++i;
        } else {
            content += static_cast<char>(escapedText[i]);
        }
    }
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
}

// The module as the host holds it; the probe's query while it is loaded.
struct Plugin {
    const wchar_t* path;
    HMODULE module;
    QueryFn query;
    HHOOK hook;   // the last answer of the query "hook"
};

std::wstring NamedEvent(const std::wstring& name, bool signal)
{
    HANDLE event = ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (!event)
        return L"<no event>";
    const bool done = signal ? ::SetEvent(event) != FALSE : ::WaitForSingleObject(event, 120000) == WAIT_OBJECT_0;
    ::CloseHandle(event);
    return done ? L"done" : L"<timed out>";
}

std::wstring Ask(Plugin& plugin, const std::wstring& text)
{
    if (text.compare(0, 3, L"mk|") == 0) {
        const size_t bar = text.find(L'|', 3);
        WriteTextFile(text.substr(3, bar - 3), bar == std::wstring::npos ? L"" : text.substr(bar + 1));
        return L"made";
    }
    if (text.compare(0, 7, L"signal|") == 0 || text.compare(0, 5, L"wait|") == 0)
        return NamedEvent(text.substr(text.find(L'|') + 1), text[0] == L's');
    if (text == L"unload") {
        const BOOL freed = plugin.module && ::FreeLibrary(plugin.module);
        plugin.module = nullptr;
        plugin.query = nullptr;
        return freed ? L"1" : L"0";
    }
    if (text == L"mapped")
        return ::GetModuleHandleW(plugin.path) ? L"1" : L"0";
    if (text == L"gone") {
        for (int i = 0; i < 6000 && ::GetModuleHandleW(plugin.path); ++i)
            ::Sleep(20);
        return ::GetModuleHandleW(plugin.path) ? L"0" : L"1";
    }
    if (text == L"unhook")
        return plugin.hook && ::UnhookWindowsHookEx(plugin.hook) ? L"1" : L"0";
    if (text.compare(0, 9, L"waitfile|") == 0) {
        const std::wstring path = text.substr(9);
        for (int waited = 0; waited < 120000; waited += 20) {
            if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                return L"seen";
            ::Sleep(20);
        }
        return L"not seen";
    }
    if (!plugin.query)
        return L"<no probe>";
    std::vector<wchar_t> buffer(65536, L'\0');
    plugin.query(text.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    if (text == L"hook")
        plugin.hook = reinterpret_cast<HHOOK>(static_cast<ULONG_PTR>(_wcstoui64(buffer.data(), nullptr, 10)));
    return buffer.data();
}

// Windows ends every other thread of the process before ExitProcess detaches the modules; Wine
// ends them only on the way, so the host ends them itself first.
void EndOtherThreads()
{
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId() || entry.th32ThreadID == ::GetCurrentThreadId())
            continue;
        HANDLE thread = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (thread && ::TerminateThread(thread, 0))
            ::WaitForSingleObject(thread, 5000);
        if (thread)
            ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
}

bool WriteResult(const wchar_t* path, const std::string& result)
{
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    ::WriteFile(file, result.data(), static_cast<DWORD>(result.size()), &written, nullptr);
    ::CloseHandle(file);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    std::string result;
    const HHOOK hook = ::SetWindowsHookExW(WH_CBT, &RefuseWindows, nullptr, ::GetCurrentThreadId());
    const HMODULE module = ::LoadLibraryW(argv[1]);
    const DWORD error = module ? 0 : ::GetLastError();
    result += "load " + std::to_string(module ? 1 : 0) + " " + std::to_string(error) + "\n";
    const QueryFn query = module ? reinterpret_cast<QueryFn>(::GetProcAddress(module, "KvProbe_Query")) : nullptr;
    Plugin plugin = {argv[1], module, query, nullptr};
    for (int i = 3; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"exit") {
            WriteResult(argv[2], result + "exit\n");
            EndOtherThreads();
            ::ExitProcess(0);
        }
        result += kvtest::ToUtf8(kvtest::EscapeLine(Ask(plugin, argv[i]))) + "\n";
    }
    result += "windows " + std::to_string(g_refusedWindows) + "\n";
    if (plugin.module) {
        const ULONGLONG start = ::GetTickCount64();
        const BOOL freed = ::FreeLibrary(plugin.module);
        result += "unload " + std::to_string(freed ? 1 : 0) + " " + std::to_string(::GetTickCount64() - start) + "\n";
    }

    if (hook)
        ::UnhookWindowsHookEx(hook);
    return WriteResult(argv[2], result) ? 0 : 3;
}
