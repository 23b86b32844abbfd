#pragma once
// Threads that outlive what started them: a WinINet call that a service can hold past the
// caller's deadline is left to one of them. Such a thread keeps this module loaded until it
// ends, so that unloading the module while WinINet still holds the thread cannot pull its code
// away.
#include <windows.h>

// Starts the routine on a thread of its own; the routine must end with EndDetachedThread.
// False when no thread could be started.
bool StartDetachedThread(LPTHREAD_START_ROUTINE routine, void* parameter);

// Ends the calling detached thread and lets the module go.
[[noreturn]] void EndDetachedThread();
