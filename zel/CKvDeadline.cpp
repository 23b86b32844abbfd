#include "zel/CKvDeadline.h"

DWORD CKvDeadline::TimeLeft() const
{
    const ULONGLONG now = ::GetTickCount64();
    if (now >= m_end)
        return 0;
    const ULONGLONG left = m_end - now;
    return left > MAXDWORD - 1 ? MAXDWORD - 1 : static_cast<DWORD>(left);
}
