// The object's table as a host built with another compiler calls it: a plain C structure of
// function pointers that each take the object first. And the slot of every virtual operation
// of the C++ classes, so that no operation ever moves.
#include "CommunityFixture.h"

#include "flickr/KvCommunityVtbl.h"
#include "zel/IKvNotifyStatus.h"
#include "support/ScopedSeam.h"

#include <cstring>
#include <memory>

namespace {

using CommunityTable = CommunityFixture;

// g++ represents a pointer to a virtual member function as 1 + the byte offset of its slot.
template <class F>
long SlotOf(F member)
{
    static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t), "a member function pointer is two words here");
    ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof(words));
    if ((words[0] & 1) == 0)
        return -1;   // not virtual
    return static_cast<long>((words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

TEST(CommunityTableLayout, EveryOperationSitsInItsSlot)
{
    // Counted from 0: the host's slot n is index n - 1.
    EXPECT_EQ(SlotOf(&CKvCommunityBase::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::AddRef), 1);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::Release), 2);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::OnDownloadProgress), 3);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::OnUploadProgress), 4);
    EXPECT_EQ(SlotOf(&CKvFlickr::ScalarDeletingDestructor), 5);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetStartUrl), 6);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetSiteUrl2), 7);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetSiteUrl3), 8);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetSiteUrl), 9);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetName), 10);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetTermsUrl), 11);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::IsEnabled), 12);
    EXPECT_EQ(SlotOf(&CKvFlickr::IsTypeSupported), 13);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetCommunityId), 14);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetData), 15);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::SetData), 16);
    EXPECT_EQ(SlotOf(&CKvFlickr::Upload), 17);
    EXPECT_EQ(SlotOf(&CKvFlickr::OpenSite), 18);
    EXPECT_EQ(SlotOf(&CKvCommunityBase::GetUserDataServiceId), 19);
    EXPECT_EQ(SlotOf(&CKvFlickr::CheckResponse), 20);
    EXPECT_EQ(SlotOf(&CKvFlickr::Authenticate), 21);
    EXPECT_EQ(SlotOf(&CKvFlickr::Login), 22);
    EXPECT_EQ(SlotOf(&CKvFlickr::_CreateSignature), 23);
    EXPECT_EQ(SlotOf(&CKvFlickr::ParseUploadResponse), 24);
    EXPECT_EQ(SlotOf(&CKvFlickr::GetApiKey), 25);
    EXPECT_EQ(SlotOf(&CKvFlickr::GetSharedSecret), 26);
    EXPECT_EQ(SlotOf(&CKvFlickr::GetUploadUrl), 27);
    EXPECT_EQ(SlotOf(&CKvFlickr::GetAuthUrl), 28);
    EXPECT_EQ(SlotOf(&CKvFlickr::GetResponseContext), 29);
    EXPECT_EQ(SlotOf(&CKvFlickr::GetMethodName), 30);
    EXPECT_EQ(SlotOf(&CKvFlickr::InitSettings), 31);
    EXPECT_FALSE(std::has_virtual_destructor_v<CKvFlickr>);
}

TEST_F(CommunityTable, AHostCallsEveryOperationThroughPlainFunctions)
{
    KvCommunityObject* object = reinterpret_cast<KvCommunityObject*>(CreateCommunity(host.Unknown(), 0));
    ASSERT_NE(object, nullptr);
    const KvCommunityVtbl& table = *object->lpVtbl;

    EXPECT_EQ(table.AddRef(object), 1u);
    void* progress = nullptr;
    EXPECT_EQ(table.QueryInterface(object, IID_IKvNotifyStatus, &progress), S_OK);
    EXPECT_EQ(progress, object);
    EXPECT_EQ(table.Release(object), 1u);
    EXPECT_EQ(table.QueryInterface(object, IID_IUnknown, &progress), E_NOINTERFACE);
    // No sink: only the queue is pumped, by both progress slots.
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 4, 0, 0));
    EXPECT_EQ(table.OnDownloadProgress(object, nullptr, 0, 100), S_OK);
    MSG message;
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_APP + 4, WM_APP + 4, PM_REMOVE));
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 5, 0, 0));
    EXPECT_EQ(table.OnUploadProgress(object, nullptr, 0, 100), S_OK);
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));

    EXPECT_EQ(std::wstring(table.GetName(object)), L"flickr");
    EXPECT_NE(std::wstring(table.GetStartUrl(object)).find(L"(#ACTION_ID#)"), std::wstring::npos);
    const std::wstring site = table.GetSiteUrl(object);
    EXPECT_EQ(std::wstring(table.GetSiteUrl2(object)), site);
    EXPECT_EQ(std::wstring(table.GetSiteUrl3(object)), site);
    EXPECT_EQ(std::wstring(table.GetTermsUrl(object)), site + L"/terms.gne");
    EXPECT_TRUE(table.IsEnabled(object));
    EXPECT_FALSE(table.IsTypeSupported(object, 1));
    EXPECT_TRUE(table.IsTypeSupported(object, 3));
    EXPECT_EQ(table.GetCommunityId(object), 9u);

    std::unique_ptr<KvCommunityData> block(new KvCommunityData{});
    block->size = sizeof(KvCommunityData);
    EXPECT_EQ(table.GetData(object, 8, block.get()), E_INVALIDARG);
    ASSERT_EQ(table.GetData(object, 9, block.get()), S_OK);
    EXPECT_STREQ(block->languages[5].name, L"French");
    block->hostArea[0] = 0x5A;
    EXPECT_EQ(table.SetData(object, block.get()), S_OK);
    block->hostArea[0] = 0;
    ASSERT_EQ(table.GetData(object, 9, block.get()), S_OK);
    EXPECT_EQ(block->hostArea[0], 0x5A);

    UINT service = 0;
    EXPECT_EQ(table.GetUserDataServiceId(object, 9, &service), S_OK);
    EXPECT_EQ(service, 22u);
    EXPECT_EQ(table.GetUserDataServiceId(object, 8, &service), E_INVALIDARG);
    EXPECT_EQ(table.Upload(object, host.Unknown(), 9, nullptr), E_INVALIDARG);

    std::vector<std::wstring> opened;
    {
        const ScopedSeam browser(KvSeams::SetOpenUrlHook, [&](LPCWSTR url) { opened.emplace_back(url); return TRUE; });
        EXPECT_EQ(table.OpenSite(object), S_OK);
    }
    EXPECT_EQ(opened, std::vector<std::wstring>{site});

    const ULONG hostReferences = host.references;
    EXPECT_EQ(table.Release(object), 0u);
    EXPECT_LT(host.references, hostReferences);   // the object let go of the host: it is gone
}

} // namespace
