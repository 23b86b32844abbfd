#pragma once
// Rate and time left of a running transfer, as texts for the progress display, and the timer
// that throttles its progress callbacks. Whole seconds of the calendar clock, integer
// arithmetic only; one object per transfer.
#include "classlib/classlib.h"
#include "zel/CKvTickTimer.h"

class CKvNetworkStatistics
{
public:
    CKvNetworkStatistics();
    virtual ~CKvNetworkStatistics();

    // Counters and times to 0; the callback interval is read afresh and the timer restarts.
    void Reset();
    // Reset, then the transfer of total bytes starts now.
    void Start(ULONGLONG total);
    // The estimate for the bytes done so far.
    void Update(ULONGLONG done);

    CString GetTimeLeftText() const;   // "hh:mm:ss"
    CString GetRateText() const;       // "<size>/s"; empty while the rate is 0

    // TRUE when the next progress callback is due; every time for an interval of 0.
    BOOL IsCallbackDue();

    CKvTickTimer& GetTickTimer() { return m_TickTimer; }
    LONGLONG GetSecondsLeft() const { return m_nSecondsLeft; }
    LONGLONG GetRate() const { return m_nRate; }

private:
    __int64 m_nStart;
    __int64 m_nNow;
    LONGLONG m_nSecondsLeft;
    ULONGLONG m_nTotal;
    ULONGLONG m_nDone;
    LONGLONG m_nRate;          // bytes per second
    CKvTickTimer m_TickTimer;
};
