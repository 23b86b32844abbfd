#pragma once
// The host's hold on the module: one per community object. Once the host has released the
// last one it may unload the module. A thread that a request left behind (a detached thread,
// classlib/KvDetachedThread.h) keeps the module mapped past the host's FreeLibrary, and the
// shut-down would then run when that thread ends, on it. So when the last object is gone while
// such a thread runs, what belongs to the host's thread is shut down at once, on that thread:
// the log file is written and closed and the keyboard hook removed (by the thread it was
// installed for only; from another one it stays for the unloading). The next object starts
// them again, for a host that goes on without unloading. Without such a thread nothing is
// brought forward: the host's FreeLibrary runs the shut-down as usual.
#include <windows.h>

class CKvHostObject
{
public:
    CKvHostObject();   // the first one after an early shut-down starts its parts again
    ~CKvHostObject();
    CKvHostObject(const CKvHostObject&) = delete;
    CKvHostObject& operator=(const CKvHostObject&) = delete;

    // For a released object once it is wholly destroyed, so that threads its requests left
    // behind are counted: the early shut-down when it was the last one.
    static void AfterRelease() noexcept;
    // Objects alive in the module.
    static LONG Count() noexcept;
};
