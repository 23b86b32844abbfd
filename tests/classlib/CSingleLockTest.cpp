/*
 * Checks that the lock enters its critical section once, however often Lock is called, and leaves
 * it at scope end.
 */
#include <gtest/gtest.h>

#include "classlib/classlib.h"

namespace {

TEST(CSingleLock, LocksOnceAndReleasesAtScopeEnd)
{
    CCriticalSection section;
    {
        CSingleLock lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());            // already held: no second enter
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
        // Locked again so that the destructor has something to release.
        EXPECT_TRUE(lock.Lock());
    }
    // Released by the destructor: another thread can take it.
    HANDLE thread = ::CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* s = static_cast<CCriticalSection*>(p);
        // A critical section lets its owning thread enter repeatedly, so only another thread can
        // show that it is free.
        if (!::TryEnterCriticalSection(&s->m_sect))
            return 1;
        ::LeaveCriticalSection(&s->m_sect);
        return 0;
    }, &section, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ::WaitForSingleObject(thread, INFINITE);
    DWORD code = 99;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    EXPECT_EQ(0u, code);
}

} // namespace
