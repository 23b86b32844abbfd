#pragma once
// Millisecond interval timer on the system tick count; survives the counter's wrap at 2^32.
#include <windows.h>

class CKvTickTimer
{
public:
    explicit CKvTickTimer(ULONGLONG nTimeout);

    void Restart();                          // the interval begins now
    void SetTimeout(ULONGLONG nTimeout);     // sets the interval and restarts
    ULONGLONG GetTimeout() const { return m_nTimeout; }
    // TRUE, and restarts, once more than the timeout has passed since the start.
    BOOL IsElapsed();

private:
    ULONGLONG m_nStart;      // tick count (32-bit) when the interval began
    ULONGLONG m_nTimeout;    // milliseconds
};
