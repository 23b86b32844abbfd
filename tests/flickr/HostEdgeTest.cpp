// Memory running out inside an operation the host called: the host gets a result, never an
// exception, and a creation that fails leaves nothing behind.
#include "CommunityFixture.h"

#include "app/ScopedResourceLibrary.h"
#include "flickr/KvUserData.h"
#include "logging/C_LogOutByCallback.h"
#include "support/AllocationFailure.h"
#include "support/PrivateCurrentUser.h"
#include "support/ScopedSeam.h"

#include <new>

namespace {

using HostEdge = CommunityFixture;

TEST_F(HostEdge, ACreationThatRunsOutOfMemoryLeavesNothingAttached)
{
    const ULONG hostReferences = host.references;
    int failedCreations = 0;
    // Walks the creation through each of its string allocations until one passes them all.
    for (int failing = 1; failing < 2000; ++failing) {
        SCOPED_TRACE(failing);
        CKvCommunityBase* object = nullptr;
        int failed = 0;
        {
            ScopedAllocationFailure fail(failing);
            object = CreateCommunity(host.Unknown(), 0);
            failed = fail.Failed();
        }
        if (object) {
            CommunityRef owned(object);
            owned.Reset();
        } else {
            ++failedCreations;
        }
        EXPECT_EQ(g_pLogOutByCallback, nullptr);
        EXPECT_EQ(host.references, hostReferences);
        if (failed == 0) {
            ASSERT_NE(object, nullptr);
            break;
        }
    }
    EXPECT_GT(failedCreations, 0);
}

TEST_F(HostEdge, TheTablesOperationsAnswerWhenMemoryRunsOut)
{
    ScopedResourceLibrary english(L"korvazel_res-EN.dll");
    ASSERT_TRUE(english.Loaded());
    std::vector<std::wstring> opened;
    const ScopedSeam browser(KvSeams::SetOpenUrlHook, [&](LPCWSTR url) { opened.emplace_back(url); return TRUE; });
    CommunityRef object(Create(&host));
    ASSERT_NE(object.get(), nullptr);
    object->SetProgressSink(&host);
    object->GetTransferState().m_nPercent = 10;
    {
        ScopedAllocationFailure fail;
        EXPECT_EQ(object->OnDownloadProgress(nullptr, 10, 100), E_OUTOFMEMORY);
        EXPECT_EQ(object->OnUploadProgress(nullptr, 10, 100), E_OUTOFMEMORY);
        EXPECT_EQ(object->IsEnabled(), FALSE);
        EXPECT_GT(fail.Failed(), 0);
    }
    EXPECT_TRUE(host.progress.empty());
    {
        // The site opens without a string of its own: memory runs out inside the shell's part.
        const ScopedSeam exhausted(KvSeams::SetOpenUrlHook, [](LPCWSTR) -> BOOL { throw std::bad_alloc(); });
        EXPECT_EQ(object->OpenSite(), E_OUTOFMEMORY);
    }
    // The same operations work again once memory is back.
    EXPECT_EQ(object->OnUploadProgress(nullptr, 10, 100), S_OK);
    EXPECT_EQ(object->OpenSite(), S_OK);
    EXPECT_EQ(opened.size(), 1u);
    object->SetProgressSink(nullptr);
}

TEST_F(HostEdge, TheRecordStoreAnswersWhenMemoryRunsOut)
{
    PrivateCurrentUser currentUser;
    ASSERT_TRUE(currentUser.Redirected());
    CKvUserData store;
    KvUserDataRecord record = {};
    record.cbSize = KvUserDataRecord::kSize;
    wcscpy(record.text[KV_USERDATA_TEXT1], L"user");
    ScopedAllocationFailure fail;
    EXPECT_EQ(store.SetUserData(nullptr, &record, L"flickr"), E_OUTOFMEMORY);
    EXPECT_EQ(store.GetUserData(nullptr, &record, 0, L"flickr", nullptr, KV_USERDATA_NO_HOST), E_OUTOFMEMORY);
    EXPECT_EQ(store.DeleteUserData(nullptr, L"flickr"), E_OUTOFMEMORY);
    EXPECT_EQ(store.GetMandant(nullptr), L"");
    EXPECT_GT(fail.Failed(), 0);
}

} // namespace
