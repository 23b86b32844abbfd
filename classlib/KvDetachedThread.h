#pragma once
// Threads that may outlive what started them: a blocking call that a service holds past the
// caller's deadline, a log writer that outlasts its output's stop time-out. Each holds a
// reference to this module, taken when it starts or when it is let go, and gives it back as
// the last thing it does: the module's code stays mapped exactly as long as one of them runs.
// This is the only way the module keeps itself loaded. Their count tells the host's unloading
// whether its FreeLibrary will unmap the module at once.
#include <windows.h>

// Starts the routine on a thread of its own; the routine must end with EndDetachedThread.
// False when no thread could be started.
bool StartDetachedThread(LPTHREAD_START_ROUTINE routine, void* parameter);

// A module reference for a thread that runs already and is being let go; that thread must end
// with EndDetachedThread. False when none could be taken.
bool HoldModuleForThread() noexcept;
// Gives back a reference of HoldModuleForThread that no thread took over. The caller's own
// code must stay mapped without it (the host's reference, or the loader's unloading).
void ReleaseModuleHold() noexcept;

// Ends the calling detached thread and lets the module go.
[[noreturn]] void EndDetachedThread();

// Detached threads that have not ended yet.
LONG DetachedThreadsRunning() noexcept;
