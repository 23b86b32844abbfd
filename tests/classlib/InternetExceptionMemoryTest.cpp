// The message text of a WinINet or system error when memory runs out while it is copied: the
// block the system formatted it into does not stay behind.
#include "classlib/classlib.h"
#include "support/AllocationFailure.h"
#include "support/ProcessHeap.h"

#include <gtest/gtest.h>

namespace {

void NameFailing(DWORD error, int firstFailing)
{
    wchar_t text[256] = L"";
    ScopedAllocationFailure fail(firstFailing);
    try {
        CInternetException(error).GetErrorMessage(text, 256);
    } catch (CException* e) {
        e->Delete();
    }
}

TEST(InternetException, NoPointOfFailureOfItsMessageLeavesABlockBehind)
{
    constexpr int kPoints = 4;
    constexpr int kCalls = 25;
    for (const DWORD error : {static_cast<DWORD>(ERROR_INTERNET_TIMEOUT), static_cast<DWORD>(ERROR_ACCESS_DENIED)}) {
        for (int point = 1; point <= kPoints; ++point) {
            NameFailing(error, point);   // first-use allocations settle
            const SIZE_T before = ProcessHeapBusyBytes();
            for (int call = 0; call < kCalls; ++call)
                NameFailing(error, point);
            EXPECT_LT(ProcessHeapGrowthSince(before), static_cast<SIZE_T>(1024))
                << "error " << error << ", failing from string allocation " << point;
        }
    }
}

} // namespace
