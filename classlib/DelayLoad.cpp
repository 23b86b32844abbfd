// The plug-in loads the system DLLs that its start-up does not use at their first call
// (delay-loaded, see the top CMakeLists.txt): the host pays for loading the plug-in at every
// start. Such a DLL is loaded by full path from the system folder, never through the search
// path, which begins with the host program's folder.
#include <windows.h>
#include <delayimp.h>

#include <cstring>

namespace {

FARPROC WINAPI LoadFromSystemFolder(unsigned notify, PDelayLoadInfo info)
{
    if (notify != dliNotePreLoadLibrary || !info || !info->szDll)
        return nullptr;
    wchar_t path[MAX_PATH];
    const UINT folder = ::GetSystemDirectoryW(path, MAX_PATH);
    const size_t name = std::strlen(info->szDll);
    if (folder == 0 || folder + 1 + name >= MAX_PATH)
        return nullptr;
    path[folder] = L'\\';
    for (size_t i = 0; i <= name; ++i)   // DLL names are ASCII
        path[folder + 1 + i] = static_cast<unsigned char>(info->szDll[i]);
    return reinterpret_cast<FARPROC>(::LoadLibraryExW(path, nullptr, 0));
}

// Before the constructors of other globals, which may already call into such a DLL.
struct InstallHook {
    InstallHook() { __pfnDliNotifyHook2 = &LoadFromSystemFolder; }
} g_installHook __attribute__((init_priority(101)));

} // namespace
