#pragma once
// Makes string allocations fail as exhausted memory would, while it lives: every one from the
// n-th on (counting from 1), so a test can walk an operation through each point of failure.
#include "classlib/Seams.h"
#include "support/ScopedSeam.h"

class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure(int firstFailing = 1) : m_nFirstFailing(firstFailing) {}

    int Failed() const { return m_nFailed; }

private:
    int m_nFirstFailing;
    int m_nSeen = 0;
    int m_nFailed = 0;
    const ScopedSeam m_hook{KvSeams::SetAllocationHook, [this](size_t) {
                                ++m_nSeen;
                                if (m_nSeen < m_nFirstFailing)
                                    return TRUE;
                                ++m_nFailed;
                                return FALSE;
                            }};
};
