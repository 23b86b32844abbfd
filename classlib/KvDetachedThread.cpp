#include "classlib/KvDetachedThread.h"

#include <atomic>

namespace {

// Constant-initialised and trivially destroyed: still valid on a thread that ends after the
// module's globals were destroyed.
std::atomic<LONG> g_running{0};

HMODULE ThisModule(DWORD flags) noexcept
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                              reinterpret_cast<LPCWSTR>(&g_running), &module))
        return nullptr;
    return module;
}

} // namespace

bool HoldModuleForThread() noexcept
{
    if (!ThisModule(0))
        return false;
    ++g_running;
    return true;
}

void ReleaseModuleHold() noexcept
{
    --g_running;
    ::FreeLibrary(ThisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT));
}

bool StartDetachedThread(LPTHREAD_START_ROUTINE routine, void* parameter)
{
    if (!HoldModuleForThread())
        return false;
    const HANDLE thread = ::CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    if (!thread) {
        ReleaseModuleHold();
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

void EndDetachedThread()
{
    const HMODULE module = ThisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
    --g_running;
    ::FreeLibraryAndExitThread(module, 0);
}

LONG DetachedThreadsRunning() noexcept
{
    return g_running.load();
}
