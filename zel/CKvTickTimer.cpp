#include "zel/CKvTickTimer.h"

#include "classlib/Seams.h"

CKvTickTimer::CKvTickTimer(ULONGLONG nTimeout)
    : m_nStart(0)
    , m_nTimeout(nTimeout)
{
    Restart();
}

void CKvTickTimer::Restart()
{
    m_nStart = KvSeams::TickCount();
}

void CKvTickTimer::SetTimeout(ULONGLONG nTimeout)
{
    m_nTimeout = nTimeout;
    Restart();
}

BOOL CKvTickTimer::IsElapsed()
{
    const DWORD now = KvSeams::TickCount();
    // In 32 bits the difference stays right when the counter wrapped since the start.
    const DWORD elapsed = now - static_cast<DWORD>(m_nStart);
    if (elapsed <= m_nTimeout)
        return FALSE;
    m_nStart = now;
    return TRUE;
}
