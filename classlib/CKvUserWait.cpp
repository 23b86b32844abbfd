/*
 * Tracks user waits per thread. Nested waits keep Waiting true until the outermost ends; each end,
 * inner ones included, stamps the time and raises the count.
 */
#include "classlib/CKvUserWait.h"

#include "classlib/Seams.h"

namespace {

thread_local int t_depth = 0;
thread_local DWORD t_ended = 0;
thread_local DWORD t_endedAt = 0;

} // namespace

CKvUserWait::CKvUserWait()
{
    ++t_depth;
}

CKvUserWait::~CKvUserWait()
{
    --t_depth;
    t_endedAt = KvSeams::TickCount();
    ++t_ended;
}

bool CKvUserWait::Waiting()
{
    return t_depth > 0;
}

DWORD CKvUserWait::Ended()
{
    return t_ended;
}

DWORD CKvUserWait::EndedAt()
{
    return t_endedAt;
}
