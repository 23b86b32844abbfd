// The MIME filter's start when memory runs out at any of its string allocations: the blocks the
// system allocated for it (bind string, SID text, security descriptor) do not stay behind.
#include "MimeFilterFakes.h"
#include "XmlTestSupport.h"
#include "support/AllocationFailure.h"
#include "support/ProcessHeap.h"
#include "zel/KvGlobal.h"
#include "zel/KvMimeFilter.h"

#include <shlobj.h>

namespace {

constexpr LPCWSTR kUrl = L"https://127.0.0.1/services/rest/?method=flickr.auth.getToken";

class MimeFilterMemoryTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        ::CreateDirectoryW(GetSpecialFolderPath(CSIDL_INTERNET_CACHE), nullptr);
        bind.strings[BINDSTRING_URL] = kUrl;
        next.body = "<rsp stat=\"ok\"/>";
    }

    // One start with the firstFailing-th string allocation on failing, then the end.
    void StartFailing(int firstFailing)
    {
        CComPtr<IInternetProtocol> filter;
        ASSERT_EQ(CKvMimeFilter::CreateObject(nullptr, &owner, nullptr, IID_IInternetProtocol,
                                              reinterpret_cast<void**>(&filter)), S_OK);
        PROTOCOLFILTERDATA data = {sizeof(data), &outgoing, &next, nullptr, 0};
        {
            ScopedAllocationFailure fail(firstFailing);
            filter->Start(kUrl, &outgoing, &bind, PI_FILTER_MODE, reinterpret_cast<HANDLE_PTR>(&data));
        }
        const CString path = static_cast<CKvMimeFilter*>(filter.p)->GetTempFilePath();
        filter->Terminate(0);
        filter.Release();
        if (!path.IsEmpty())
            ::DeleteFileW(path);
    }

    FakeNextProtocol next;
    FakeOutgoingSink outgoing;
    FakeBindInfo bind;
    RecordingMimeOwner owner;
};

// Every string allocation of the start fails in turn; the system's blocks (the bind string, the
// SID text, the security descriptor) are about 100 bytes each, lost on each start when kept.
TEST_F(MimeFilterMemoryTest, NoPointOfFailureOfTheStartLeavesABlockBehind)
{
    constexpr int kPoints = 30;
    constexpr int kStarts = 25;
    for (int point = 1; point <= kPoints; ++point) {
        StartFailing(point);   // first-use allocations settle
        const SIZE_T before = ProcessHeapBusyBytes();
        for (int start = 0; start < kStarts; ++start)
            StartFailing(point);
        EXPECT_LT(ProcessHeapGrowthSince(before), static_cast<SIZE_T>(1024))
            << "failing from string allocation " << point;
    }
}

} // namespace
