#include "zel/KvDetachedThread.h"

bool StartDetachedThread(LPTHREAD_START_ROUTINE routine, void* parameter)
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&StartDetachedThread),
                              &module))
        return false;
    const HANDLE thread = ::CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    if (!thread) {
        ::FreeLibrary(module);
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

void EndDetachedThread()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&StartDetachedThread), &module);
    ::FreeLibraryAndExitThread(module, 0);
}
