#include "zel/CKvTransferBounds.h"

#include <algorithm>

#include "classlib/CKvUserWait.h"
#include "classlib/Seams.h"

namespace {

thread_local const CKvTransferBounds* t_current = nullptr;

} // namespace

CKvTransferBounds::CKvTransferBounds(DWORD timeoutMs, ULONGLONG maxBytes)
    : m_start(KvSeams::TickCount()),
      m_timeoutMs(timeoutMs),
      m_userWaitsSeen(CKvUserWait::Ended()),
      m_maxBytes(maxBytes),
      m_outer(t_current)
{
    if (m_outer)
        m_maxBytes = std::min(m_maxBytes, m_outer->m_maxBytes);
    t_current = this;
}

CKvTransferBounds::~CKvTransferBounds()
{
    t_current = m_outer;
}

DWORD CKvTransferBounds::Left(DWORD now) const
{
    // After the user's answer the time-out counts from it.
    const DWORD start = CKvUserWait::Ended() != m_userWaitsSeen ? CKvUserWait::EndedAt() : m_start;
    const DWORD spent = now - start;
    return spent >= m_timeoutMs ? 0 : m_timeoutMs - spent;
}

DWORD CKvTransferBounds::Wait(DWORD configuredMs)
{
    if (!t_current || CKvUserWait::Waiting())
        return configuredMs;
    const DWORD now = KvSeams::TickCount();
    DWORD left = configuredMs;
    for (const CKvTransferBounds* scope = t_current; scope; scope = scope->m_outer)
        left = std::min(left, scope->Left(now));
    return left;
}

bool CKvTransferBounds::Active()
{
    return t_current != nullptr;
}

ULONGLONG CKvTransferBounds::MaxBytes()
{
    return t_current ? t_current->m_maxBytes : ~0ull;
}
