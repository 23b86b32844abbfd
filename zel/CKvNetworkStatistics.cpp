#include "zel/CKvNetworkStatistics.h"

#include "classlib/Seams.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"

CKvNetworkStatistics::CKvNetworkStatistics()
    : m_nStart(0), m_nNow(0), m_nSecondsLeft(0), m_nTotal(0), m_nDone(0), m_nRate(0), m_TickTimer(0)
{
    Reset();
}

CKvNetworkStatistics::~CKvNetworkStatistics() = default;

void CKvNetworkStatistics::Reset()
{
    m_nStart = 0;
    m_nNow = 0;
    m_nSecondsLeft = 0;
    m_nTotal = 0;
    m_nDone = 0;
    m_nRate = 0;
    m_TickTimer.SetTimeout(static_cast<ULONGLONG>(GetTransferCallbackInterval()));
}

void CKvNetworkStatistics::Start(ULONGLONG total)
{
    Reset();
    m_nTotal = total;
    m_nStart = KvSeams::CalendarTime();
}

void CKvNetworkStatistics::Update(ULONGLONG done)
{
    m_nNow = KvSeams::CalendarTime();
    m_nDone = done;
    m_nSecondsLeft = 0;
    if (m_nNow == m_nStart)
        return;   // the first second: the rate stays as it was
    m_nRate = static_cast<LONGLONG>(m_nDone) / (m_nNow - m_nStart);
    if (m_nRate != 0)
        m_nSecondsLeft = (static_cast<LONGLONG>(m_nTotal) - static_cast<LONGLONG>(m_nDone)) / m_nRate;
}

CString CKvNetworkStatistics::GetTimeLeftText() const
{
    // More bytes done than announced gives a negative estimate: nothing is left then.
    const LONGLONG s = m_nSecondsLeft > 0 ? m_nSecondsLeft : 0;
    const LONGLONG hours = s / 3600;
    const LONGLONG minutes = s / 60 - hours * 60;
    const LONGLONG seconds = s - (s / 60) * 60;
    CString text;
    text.Format(L"%02I64d:%02I64d:%02I64d", hours, minutes, seconds);
    return text;
}

CString CKvNetworkStatistics::GetRateText() const
{
    if (m_nRate == 0)
        return CString();
    return FormatByteSize(&m_nRate) + L"/s";
}

BOOL CKvNetworkStatistics::IsCallbackDue()
{
    if (m_TickTimer.GetTimeout() == 0)
        return TRUE;
    return m_TickTimer.IsElapsed();
}
