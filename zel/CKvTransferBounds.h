#pragma once
// The bounds of the transfer running on this thread: a deadline that every WinINet request made
// meanwhile must keep (a per-read time-out alone is defeated by a server that drips), and the
// largest answer it may take. An XML request sets them for everything it does, its redirects,
// the fallback download and their queries included. Scopes nest; the tighter bound holds.
//
// The deadline counts transfer time only, on the clock seam (classlib/Seams.h): while a dialog
// or message box of the module waits for the user (classlib/CKvUserWait.h) no deadline runs,
// and once the user has answered every scope's time-out starts afresh.
#include <windows.h>

class CKvTransferBounds
{
public:
    // The deadline is timeoutMs from now.
    CKvTransferBounds(DWORD timeoutMs, ULONGLONG maxBytes);
    ~CKvTransferBounds();
    CKvTransferBounds(const CKvTransferBounds&) = delete;
    CKvTransferBounds& operator=(const CKvTransferBounds&) = delete;

    // How long a blocking call may still wait: the configured time-out, or less when the
    // deadline is nearer; 0 once it has passed.
    static DWORD Wait(DWORD configuredMs);
    // Whether a scope is in force on this thread.
    static bool Active();
    // The deadline has passed, or is too near for another wait (the tick count moves in steps
    // of up to 16 ms, so that a wait cut to the deadline may end just before it).
    static bool Expired() { return Wait(MAXDWORD) <= kSlackMs; }
    static constexpr DWORD kSlackMs = 50;
    // The largest answer; ~0 without a scope.
    static ULONGLONG MaxBytes();

private:
    // What is left of this scope's own time-out.
    DWORD Left(DWORD now) const;

    DWORD m_start;              // KvSeams::TickCount
    DWORD m_timeoutMs;
    DWORD m_userWaitsSeen;      // CKvUserWait::Ended at the start
    ULONGLONG m_maxBytes;
    const CKvTransferBounds* m_outer;
};
