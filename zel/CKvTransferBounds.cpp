#include "zel/CKvTransferBounds.h"

#include <algorithm>

namespace {

thread_local const CKvTransferBounds* t_current = nullptr;

} // namespace

CKvTransferBounds::CKvTransferBounds(ULONGLONG deadline, ULONGLONG maxBytes)
    : m_deadline(deadline), m_maxBytes(maxBytes), m_outer(t_current)
{
    if (m_outer) {
        m_deadline = std::min(m_deadline, m_outer->m_deadline);
        m_maxBytes = std::min(m_maxBytes, m_outer->m_maxBytes);
    }
    t_current = this;
}

CKvTransferBounds::~CKvTransferBounds()
{
    t_current = m_outer;
}

DWORD CKvTransferBounds::Wait(DWORD configuredMs)
{
    if (!t_current)
        return configuredMs;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= t_current->m_deadline)
        return 0;
    return static_cast<DWORD>(std::min<ULONGLONG>(configuredMs, t_current->m_deadline - now));
}

bool CKvTransferBounds::Active()
{
    return t_current != nullptr;
}

ULONGLONG CKvTransferBounds::MaxBytes()
{
    return t_current ? t_current->m_maxBytes : ~0ull;
}
