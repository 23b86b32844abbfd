#pragma once
// The time a dialog or message box of the module waits for the user on this thread. It is no
// transfer time: a transfer's deadline (zel/CKvTransferBounds.h) does not run meanwhile and
// starts afresh once the user has answered, so that a Retry after a long look at the box gets
// the whole time-out again.
#include <windows.h>

class CKvUserWait
{
public:
    CKvUserWait();
    ~CKvUserWait();
    CKvUserWait(const CKvUserWait&) = delete;
    CKvUserWait& operator=(const CKvUserWait&) = delete;

    // A wait for the user is open on this thread.
    static bool Waiting();
    // How many waits for the user have ended on this thread; a transfer that saw another count
    // when it started measures its time from the last end (EndedAt, a KvSeams::TickCount value).
    static DWORD Ended();
    static DWORD EndedAt();
};
