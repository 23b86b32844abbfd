// The community object's host contract: reference counts, identity, the settings block and its
// size words, the user-data service table, item types and the enabled list.
#include "CommunityFixture.h"

#include "flickr/KvUserData.h"
#include "zel/IKvNotifyStatus.h"

#include <algorithm>

#include <cstring>
#include <memory>

namespace {

using CommunityObject = CommunityFixture;

// Gives every byte a known value, so that a test can see which ones a call wrote. The size word is
// filled as well, so the caller has to set it afterwards.
std::unique_ptr<KvCommunityData> FilledBlock(BYTE fill)
{
    std::unique_ptr<KvCommunityData> block(new KvCommunityData);
    std::memset(block.get(), fill, sizeof(KvCommunityData));
    return block;
}

TEST_F(CommunityObject, CountStartsAtZeroAndTheLastReleaseDeletesIt)
{
    host.offersLog = false;   // the host log output would hold the host's log sink too
    CKvCommunityBase* object = Create(&host, 0x55);
    ASSERT_NE(object, nullptr);
    // One reference is the host's own, the other the object's.
    EXPECT_EQ(host.references, 2u);   // held for the object's lifetime
    // A first answer of 1 shows that creation itself counts nothing: whoever creates the object
    // has to take a reference, as CommunityRef does.
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    // The object may still be used here, since one reference is left; the next Release deletes it.
    EXPECT_EQ(object->GetCreationFlags(), 0x55u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(host.references, 1u);   // released with the object
}

TEST_F(CommunityObject, AnswersOnlyTheProgressInterfaceAndCountsItOnItsOwnCount)
{
    CommunityRef object(Create(&host));
    // A value that is not null, so that the tests can tell a pointer written by the call from one
    // left alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IID_IKvNotifyStatus, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKvNotifyStatus*>(object.get()));
    // CommunityRef holds one reference and QueryInterface added the second, so giving one back
    // leaves 1.
    EXPECT_EQ(object->Release(), 1u);   // the QueryInterface reference was the object's own

    out = reinterpret_cast<void*>(1);
    // Even IUnknown is refused, and the out pointer is set to null on refusal.
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IKvNotifyStatus, nullptr), E_NOINTERFACE);
}

TEST_F(CommunityObject, WorksWithoutAHost)
{
    CommunityRef object(Create(nullptr));
    ASSERT_NE(object.get(), nullptr);
    EXPECT_TRUE(object->IsEnabled());
    EXPECT_EQ(object->GetCommunityId(), 9u);
    EXPECT_EQ(object->GetLanguageId(), 0u);
}

TEST_F(CommunityObject, GetDataGivesTheBlockForItsOwnId)
{
    CommunityRef object(Create(&host));
    auto block = FilledBlock(0xAB);
    // The size word tells GetData how much room the buffer has, so it must be set before the call.
    block->size = KvCommunityData::kSize;
    ASSERT_EQ(object->GetData(9, block.get()), S_OK);

    EXPECT_EQ(block->size, KvCommunityData::kSize);
    EXPECT_STREQ(block->name, L"flickr");
    EXPECT_EQ(block->communityId, 9u);
    // Needs an entry for each of the kLanguageRows rows, because the loop indexes it by row; the
    // last one is expected empty with locale id 0.
    const std::pair<const wchar_t*, uint32_t> rows[] = {
        {L"Germany", 0x0407}, {L"English", 0x0809}, {L"Spanish", 0x0C0A}, {L"Japanese", 0x0411},
        {L"Chinese", 0x0804}, {L"French", 0x040C},  {L"", 0},
    };
    for (int i = 0; i < KvCommunityData::kLanguageRows; ++i) {
        EXPECT_STREQ(block->languages[i].name, rows[i].first) << "row " << i;
        EXPECT_EQ(block->languages[i].localeId, rows[i].second) << "row " << i;
    }
    // The areas the library never writes are zero after construction.
    for (BYTE b : block->hostArea)
        ASSERT_EQ(b, 0);
    for (BYTE b : block->hostArea2)
        ASSERT_EQ(b, 0);
    // Reads by byte offset instead of by member, so a change in packing or member sizes is noticed
    // even though the comparisons above would still hold.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(block.get())[51864], 'G');
}

TEST_F(CommunityObject, GetDataRefusesAnotherIdOrASizeOfZeroAndLeavesTheBufferAlone)
{
    CommunityRef object(Create(&host));
    struct Case {
        UINT id;
        uint32_t size;
    };
    // The first two cases have a good size but a foreign id, the third the right id but no room.
    for (const Case c : {Case{8, KvCommunityData::kSize}, Case{0, KvCommunityData::kSize}, Case{9, 0}}) {
        auto block = FilledBlock(0xAB);
        block->size = c.size;
        // A second block prepared in the same way lets memcmp cover every byte, the size word
        // included.
        auto expected = FilledBlock(0xAB);
        expected->size = c.size;
        EXPECT_EQ(object->GetData(c.id, block.get()), E_INVALIDARG) << c.id << " " << c.size;
        EXPECT_EQ(std::memcmp(block.get(), expected.get(), sizeof(KvCommunityData)), 0);
    }
    EXPECT_EQ(object->GetData(9, nullptr), E_INVALIDARG);
    EXPECT_EQ(object->SetData(nullptr), E_INVALIDARG);
}

TEST_F(CommunityObject, GetDataCopiesNoMoreThanTheBuffersSizeWord)
{
    CommunityRef object(Create(&host));
    auto block = FilledBlock(0xAB);
    block->size = 8;   // size word and the first two name characters
    ASSERT_EQ(object->GetData(9, block.get()), S_OK);
    // The word that comes back is the object's own size, not the number of bytes copied: 8 went
    // in, 4 for this word and 4 for two characters, and the full size is returned.
    EXPECT_EQ(block->size, KvCommunityData::kSize);
    EXPECT_EQ(block->name[0], L'f');
    EXPECT_EQ(block->name[1], L'l');
    EXPECT_EQ(block->name[2], 0xABAB);
}

TEST_F(CommunityObject, ShorterSetDataLimitsLaterCopies)
{
    CommunityRef object(Create(&host));
    auto sent = FilledBlock(0x11);
    // Only the first 1000 bytes are taken over, and 1000 becomes the block's own size word, which
    // then limits what GetData gives out.
    sent->size = 1000;
    sent->communityId = 9;
    ASSERT_EQ(object->SetData(sent.get()), S_OK);

    auto block = FilledBlock(0xAB);
    block->size = KvCommunityData::kSize;
    ASSERT_EQ(object->GetData(9, block.get()), S_OK);
    EXPECT_EQ(block->size, 1000u);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(block.get());
    // GetData copies the smaller of the two sizes, so byte 999 is the last one written and byte
    // 1000 still has the buffer's fill, although the buffer had room for the whole block.
    EXPECT_EQ(bytes[999], 0x11);
    EXPECT_EQ(bytes[1000], 0xAB);
    // What lies beyond the host's length stays as it was in the block.
    EXPECT_STREQ(object->GetBlock().languages[0].name, L"Germany");
}

TEST_F(CommunityObject, SetDataAboveTheBlockSizeCopiesExactlyTheBlock)
{
    CommunityRef object(Create(&host));
    // The buffer really has the 60000 bytes that its size word claims. The object must still take
    // no more than kSize of them, or it would write past its own block.
    std::vector<BYTE> sent(60000, 0x22);
    KvCommunityData* record = reinterpret_cast<KvCommunityData*>(sent.data());
    record->size = 60000;
    record->communityId = 9;
    ASSERT_EQ(object->SetData(record), S_OK);
    EXPECT_EQ(std::memcmp(&object->GetBlock(), sent.data(), KvCommunityData::kSize), 0);

    auto block = FilledBlock(0xAB);
    block->size = KvCommunityData::kSize;
    ASSERT_EQ(object->GetData(9, block.get()), S_OK);
    // The size word is kept as the host sent it, larger than the block, while the copy itself
    // stops at the buffer's size.
    EXPECT_EQ(block->size, 60000u);
    EXPECT_EQ(block->hostArea2[779], 0x22);
}

TEST_F(CommunityObject, SetDataKeepsTheHostsSizeWordEvenBelowFourBytes)
{
    CommunityRef object(Create(&host));
    auto sent = FilledBlock(0x33);
    // Shorter than the size word itself. The word is nevertheless stored whole, as exactly 1, and
    // the id stays 9 because the fill of 0x33 is not copied that far.
    sent->size = 1;
    ASSERT_EQ(object->SetData(sent.get()), S_OK);
    EXPECT_EQ(object->GetBlock().size, 1u);
    EXPECT_EQ(object->GetCommunityId(), 9u);
}

TEST_F(CommunityObject, SetDataCanChangeTheIdThatIsComparedAgainst)
{
    CommunityRef object(Create(&host));
    auto sent = FilledBlock(0);
    sent->size = KvCommunityData::kSize;
    // The id is part of the block, so the host can replace it; from then on GetData answers for 16
    // and refuses 9.
    sent->communityId = 16;
    ASSERT_EQ(object->SetData(sent.get()), S_OK);
    EXPECT_EQ(object->GetCommunityId(), 16u);

    auto block = FilledBlock(0);
    block->size = KvCommunityData::kSize;
    EXPECT_EQ(object->GetData(9, block.get()), E_INVALIDARG);
    EXPECT_EQ(object->GetData(16, block.get()), S_OK);
}

TEST_F(CommunityObject, UserDataServiceIdsNameRecordsOfTheStore)
{
    CommunityRef object(Create(&host));
    CKvUserData store;
    // The object's own community keeps its login under the store's Flickr record.
    UINT own = 0;
    ASSERT_EQ(object->GetUserDataServiceId(static_cast<int>(object->GetCommunityId()), &own), S_OK);
    EXPECT_EQ(own, CKvUserData::kServiceFlickr);
    wchar_t name[32] = L"";
    ASSERT_EQ(store.GetServiceName(own, name, 32), S_OK);
    EXPECT_STREQ(name, L"flickr");

    // Every id the object answers for is a service that the store knows by name, and no two
    // communities share a record.
    std::vector<UINT> seen;
    // Runs past both ends of the valid ids, so an id answered by mistake would raise the count of
    // 14 checked below.
    for (int community = -2; community <= 64; ++community) {
        UINT service = 0;
        const HRESULT hr = object->GetUserDataServiceId(community, &service);
        if (hr != S_OK) {
            EXPECT_EQ(hr, E_INVALIDARG) << community;
            continue;
        }
        SCOPED_TRACE(community);
        EXPECT_EQ(store.GetServiceName(service, name, 32), S_OK);
        EXPECT_STRNE(name, L"");
        EXPECT_EQ(std::count(seen.begin(), seen.end(), service), 0);
        seen.push_back(service);
    }
    EXPECT_EQ(seen.size(), 14u);
    for (int missing : {0, 8, 10, 19, 23, -1}) {
        // A value put in beforehand shows that a refused id leaves the caller's variable
        // untouched.
        UINT service = 777;
        EXPECT_EQ(object->GetUserDataServiceId(missing, &service), E_INVALIDARG) << missing;
        EXPECT_EQ(service, 777u) << missing;
    }
    EXPECT_EQ(object->GetUserDataServiceId(9, nullptr), E_INVALIDARG);
}

TEST_F(CommunityObject, TakesItemTypesTwoAndThree)
{
    CommunityRef object(Create(&host));
    for (int type = 0; type <= 5; ++type)
        EXPECT_EQ(object->IsTypeSupported(type), type == 2 || type == 3 ? TRUE : FALSE) << type;
}

// One setting of the enabled list and whether the object, whose code is FR, is to count as enabled
// under it.
struct EnabledCase {
    const char* list;      // nullptr: the key is not set
    BOOL enabled;
};

class EnabledList : public CommunityFixture, public ::testing::WithParamInterface<EnabledCase>
{
};

TEST_P(EnabledList, FindsTheCodeIgnoringCaseAndBlanks)
{
    // The list has to be in place before the object is made. With a null pointer the key stays
    // unset, which differs from a list without entries.
    if (GetParam().list)
        Configure({{"community*enabled", GetParam().list}});
    CommunityRef object(Create(&host));
    EXPECT_EQ(object->IsEnabled(), GetParam().enabled);
}

// Blanks around an entry and its case do not matter, but frx and "f r" are other codes. An unset
// key enables the object, whereas ",," is a list that names nobody and disables it.
INSTANTIATE_TEST_SUITE_P(Lists, EnabledList,
                         ::testing::Values(EnabledCase{nullptr, TRUE}, EnabledCase{"pb, FR ,sm", TRUE},
                                           EnabledCase{" FR ", TRUE}, EnabledCase{"fr", TRUE},
                                           EnabledCase{"pb,sm,yt", FALSE}, EnabledCase{"frx,f r", FALSE},
                                           EnabledCase{",,", FALSE}),
                         [](const ::testing::TestParamInfo<EnabledCase>& info) {
                             // The index serves as the name, List0 to List6, because gtest allows
                             // no blanks or commas in test names.
                             return "List" + std::to_string(info.index);
                         });

TEST(IsCommunityEnabled, AnEmptyCodeIsNeverEnabled)
{
    // No list is set here, which lets FR through on the next line; the empty code is refused even
    // so.
    EXPECT_FALSE(IsCommunityEnabled(CString()));
    EXPECT_TRUE(IsCommunityEnabled(CString(L"FR")));
}

} // namespace
