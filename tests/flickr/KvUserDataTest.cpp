#include <gtest/gtest.h>

#include <windows.h>
#include <cstring>
#include <string>
#include <vector>

#include "app/CKorvaZELApp.h"
#include "flickr/KvUserData.h"
#include "tests/app/ScopedResourceLibrary.h"
#include "tests/support/PrivateCurrentUser.h"
#include "tests/support/CStringPrinter.h"
#include "zel/KvGlobal.h"
#include "zel/KvSystemManager.h"

namespace {

const wchar_t kRoot[] = L"Software\\Korva\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}";
const std::wstring kMandantKey = std::wstring(kRoot) + L"\\korva";
const std::wstring kFlickrKey = kMandantKey + L"\\flickr";

const std::wstring kToken = L"72157626737672178-022bbd2f4c2f3432";   // 34 characters
const std::wstring kToken40 = L"1234567890abcdef1234567890abcdef12345678";

using Bytes = std::vector<BYTE>;

// The operation in a slot of the object's table, counting from 0.
template <typename Fn>
Fn Slot(IKvUserData* object, int index)
{
    void** table = *reinterpret_cast<void***>(object);
    Fn fn;
    static_assert(sizeof(fn) == sizeof(table[index]), "a slot holds a code pointer");
    memcpy(&fn, &table[index], sizeof(fn));
    return fn;
}

std::wstring Text(const wchar_t (&field)[kKvUserDataTextChars])
{
    return std::wstring(field, wcsnlen(field, kKvUserDataTextChars));
}

KvUserDataRecord MakeRecord(const std::wstring& t1, const std::wstring& t2, const std::wstring& t3,
                            const std::wstring& t4)
{
    KvUserDataRecord record;
    memset(&record, 0, sizeof(record));
    record.cbSize = KvUserDataRecord::kSize;
    const std::wstring* texts[] = {&t1, &t2, &t3, &t4};
    for (UINT i = 0; i < KV_USERDATA_TEXT_COUNT; ++i)
        BoundedCopy(record.text[i], kKvUserDataTextBytes, CString(texts[i]->c_str()));
    return record;
}

Bytes Scrambled(Bytes bytes, const CString& key)
{
    CKvUserData::ScrambleBuffer(bytes.data(), static_cast<int>(bytes.size()), key, key.GetLength(), 1);
    return bytes;
}

// The 1,024 bytes of a field holding text.
Bytes FieldBytes(const std::wstring& text)
{
    Bytes bytes(kKvUserDataTextBytes, 0);
    memcpy(bytes.data(), text.data(), std::min(text.size(), size_t(kKvUserDataTextChars - 1)) * 2);
    return bytes;
}

void PutRaw(const std::wstring& key, LPCWSTR name, const Bytes& bytes, DWORD type = REG_BINARY)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                               nullptr, &hKey, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, ::RegSetValueExW(hKey, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())));
    ::RegCloseKey(hKey);
}

bool GetRaw(const std::wstring& key, LPCWSTR name, Bytes& bytes, DWORD* type = nullptr)
{
    DWORD size = 0;
    DWORD valueType = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &valueType, nullptr, &size) != ERROR_SUCCESS)
        return false;
    bytes.assign(size, 0);
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &valueType, bytes.data(), &size) != ERROR_SUCCESS)
        return false;
    if (type)
        *type = valueType;
    return true;
}

bool KeyExists(const std::wstring& key)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}

// A host that counts its calls and answers from a script.
class FakeUserDataHost : public IKvUserDataCB
{
public:
    explicit FakeUserDataHost(bool answersCallback = true) : m_answersCallback(answersCallback) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (::IsEqualIID(iid, IID_IUnknown) || (m_answersCallback && ::IsEqualIID(iid, IID_IKvUserDataCB))) {
            *out = static_cast<IKvUserDataCB*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    HRESULT STDMETHODCALLTYPE QueryUserData(KvUserDataRecord* record, BOOL* save, KvUserDataInfo* info) override
    {
        ++queries;
        saveOnEntry = *save;
        recordSizeSeen = record->cbSize;
        infoSizeSeen = info->cbSize;
        displayTextSeen = Text(info->text[KvUserDataInfo::kDisplayText]);
        if (FAILED(result))
            return result;
        for (UINT i = 0; i < KV_USERDATA_TEXT_COUNT; ++i) {
            if (!answer[i].empty())
                BoundedCopy(record->text[i], kKvUserDataTextBytes, CString(answer[i].c_str()));
        }
        *save = saveAnswer;
        return result;
    }

    // Script
    HRESULT result = S_OK;
    BOOL saveAnswer = FALSE;
    std::wstring answer[KV_USERDATA_TEXT_COUNT];
    // Observations
    int queries = 0;
    ULONG refs = 1;
    BOOL saveOnEntry = -1;
    UINT32 recordSizeSeen = 0;
    UINT32 infoSizeSeen = 0;
    std::wstring displayTextSeen;

private:
    bool m_answersCallback;
};

class KvUserDataTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_currentUser.Redirected()); }

    // Stores a text as the store itself would: 1,024 bytes scrambled with the store's key.
    void Store(const std::wstring& key, UINT text, const std::wstring& value)
    {
        PutRaw(key, CKvUserData::GetValueName(text), Scrambled(FieldBytes(value), m_store.GetStoreKey()));
    }
    void StoreAll(const std::wstring& key, const std::wstring& t1, const std::wstring& t2,
                  const std::wstring& t3, const std::wstring& t4)
    {
        Store(key, KV_USERDATA_TEXT1, t1);
        Store(key, KV_USERDATA_TEXT2, t2);
        Store(key, KV_USERDATA_TEXT3, t3);
        Store(key, KV_USERDATA_TEXT4, t4);
    }
    // The stored value unscrambled; empty when it is missing.
    Bytes Stored(const std::wstring& key, UINT text)
    {
        Bytes bytes;
        if (!GetRaw(key, CKvUserData::GetValueName(text), bytes))
            return {};
        return Scrambled(bytes, m_store.GetStoreKey());
    }
    // The Flickr client's read: no host, no extra scrambling.
    HRESULT ReadFlickr(KvUserDataRecord& record)
    {
        return m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, KV_USERDATA_NO_HOST);
    }

    PrivateCurrentUser m_currentUser;
    CKvUserData m_store;
    FakeUserDataHost m_host;
};

// ---------------------------------------------------------------------------------------------
// Interface

TEST_F(KvUserDataTest, TableHasSixteenSlotsInMicrosoftsOrder)
{
    IKvUserData* store = new CKvUserData;
    using GetServiceNameFn = HRESULT (*)(IKvUserData*, UINT, LPWSTR, UINT);
    wchar_t name[16] = {};
    EXPECT_EQ(S_OK, Slot<GetServiceNameFn>(store, 8)(store, 22, name, 16));
    EXPECT_STREQ(L"flickr", name);

    using GetServiceIdFn = HRESULT (*)(IKvUserData*, CString, UINT*);
    UINT id = 0;
    EXPECT_EQ(S_OK, Slot<GetServiceIdFn>(store, 15)(store, CString(L"FLICKR"), &id));
    EXPECT_EQ(22u, id);

    using ReservedFn = HRESULT (*)(IKvUserData*);
    EXPECT_EQ(E_FAIL, Slot<ReservedFn>(store, 7)(store));
    EXPECT_EQ(E_FAIL, Slot<ReservedFn>(store, 9)(store));

    // Slot 11: the one deleting destructor.
    using DestructorFn = void* (*)(IKvUserData*, unsigned int);
    EXPECT_EQ(store, Slot<DestructorFn>(store, 10)(store, 1));
}

TEST_F(KvUserDataTest, QueryInterfaceAnswersOnlyItsOwnIid)
{
    wchar_t iid[40] = L"";
    ::StringFromGUID2(__uuidof(IKvUserData), iid, 40);
    EXPECT_STREQ(L"{A49D3E64-01D0-4C83-B81D-5623919B4ECC}", iid);
    EXPECT_TRUE(::IsEqualIID(__uuidof(IKvUserData), IID_IKvUserData));

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, m_store.QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_NOINTERFACE, m_store.QueryInterface(IID_IKvUserDataCB, &out));
    EXPECT_EQ(E_NOINTERFACE, m_store.QueryInterface(IID_IKvUserData, nullptr));

    ASSERT_EQ(S_OK, m_store.QueryInterface(IID_IKvUserData, &out));
    EXPECT_EQ(static_cast<IKvUserData*>(&m_store), out);
    EXPECT_EQ(3u, m_store.AddRef());   // 1 from construction, 1 from the query
    EXPECT_EQ(2u, m_store.Release());
    EXPECT_EQ(1u, m_store.Release());
}

TEST_F(KvUserDataTest, ReservedAndFixedAnswers)
{
    KvUserDataInfo info;
    memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(E_FAIL, m_store.GetUserDataInfo(&m_host, &info, L"flickr"));
    EXPECT_EQ(0x5A5A5A5Au, info.cbSize);
    EXPECT_EQ(CString(L"korva"), m_store.GetMandant(nullptr));
    EXPECT_EQ(CString(L"korva"), m_store.GetMandant(&m_host));
    EXPECT_TRUE(m_store.Reserved12().IsEmpty());
}

TEST_F(KvUserDataTest, ServiceTable)
{
    wchar_t name[128];
    EXPECT_EQ(S_OK, m_store.GetServiceName(22, name, 128));
    EXPECT_STREQ(L"flickr", name);
    EXPECT_EQ(S_OK, m_store.GetServiceName(3, name, 128));
    EXPECT_STREQ(L"brasko", name);
    EXPECT_EQ(S_OK, m_store.GetServiceName(5, name, 128));
    EXPECT_STREQ(L"zel", name);
    EXPECT_EQ(S_OK, m_store.GetServiceName(1, name, 128));
    EXPECT_STREQ(L"", name);
    for (UINT id = 1; id <= 28; ++id)
        EXPECT_EQ(S_OK, m_store.GetServiceName(id, name, 128)) << id;
    EXPECT_EQ(E_FAIL, m_store.GetServiceName(0, name, 128));
    EXPECT_EQ(E_FAIL, m_store.GetServiceName(29, name, 128));
    EXPECT_EQ(E_FAIL, m_store.GetServiceName(99, name, 128));

    wchar_t shortBuffer[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(S_OK, m_store.GetServiceName(22, shortBuffer, 4));
    EXPECT_STREQ(L"fli", shortBuffer);
    EXPECT_EQ(E_INVALIDARG, m_store.GetServiceName(22, nullptr, 128));
    EXPECT_EQ(E_INVALIDARG, m_store.GetServiceName(22, shortBuffer, 0));

    UINT id = 0;
    EXPECT_EQ(S_OK, m_store.GetServiceId(L"FlIcKr", &id));
    EXPECT_EQ(22u, id);
    EXPECT_EQ(S_OK, m_store.GetServiceId(L"", &id));
    EXPECT_EQ(1u, id);
    id = 7;
    EXPECT_EQ(E_FAIL, m_store.GetServiceId(L"nosuchservice", &id));
    EXPECT_EQ(7u, id);
    EXPECT_EQ(E_POINTER, m_store.GetServiceId(L"flickr", nullptr));

    EXPECT_FALSE(m_store.IsKnownService(L""));
    EXPECT_FALSE(m_store.IsKnownService(nullptr));
    EXPECT_FALSE(m_store.IsKnownService(L"nosuchservice"));
    EXPECT_TRUE(m_store.IsKnownService(L"FLICKR"));
}

TEST_F(KvUserDataTest, KeyPaths)
{
    const struct
    {
        LPCWSTR service;
        std::wstring path;
    } cases[] = {
        {L"flickr", kFlickrKey + L"\\"},
        {L"FLICKR", kMandantKey + L"\\FLICKR\\"},
        {L"korva", kMandantKey + L"\\zel\\"},      // stored under the name of row 5
        {L"Korva", kMandantKey + L"\\zel\\"},
        {L"zel", kMandantKey + L"\\zel\\"},
        {L"brasko", std::wstring(kRoot) + L"\\brasko\\brasko\\"},
        {L"BRASKO", std::wstring(kRoot) + L"\\brasko\\BRASKO\\"},
        {nullptr, kMandantKey + L"\\"},
        {L"", kMandantKey + L"\\"},
        {L"nosuchservice", kMandantKey + L"\\"},   // never an empty component
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, static_cast<LPCWSTR>(m_store.BuildKeyPath(c.service)))
            << (c.service ? c.service : L"(null)");
}

// ---------------------------------------------------------------------------------------------
// Scrambling

TEST_F(KvUserDataTest, ScrambleTwiceRestores)
{
    const CString key(L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    Bytes once = data;
    CKvUserData::ScrambleBuffer(once.data(), static_cast<int>(once.size()), key, key.GetLength(), 1);
    ASSERT_NE(data, once);
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(static_cast<BYTE>(data[i] ^ (key[static_cast<int>(i % 38)] & 0xFF)), once[i]) << i;
    Bytes twice = once;
    CKvUserData::ScrambleBuffer(twice.data(), static_cast<int>(twice.size()), key, key.GetLength(), 1);
    EXPECT_EQ(data, twice);

    // Nothing happens without mode 1, a key, or a size.
    const struct
    {
        LPCWSTR key;
        UINT keySize;
        int size;
        UINT mode;
    } noOps[] = {
        {key, 38, 1000, 0}, {key, 38, 1000, 2}, {L"", 5, 1000, 1}, {nullptr, 38, 1000, 1},
        {key, 0, 1000, 1},  {key, 38, 0, 1},    {key, 38, -4, 1},
    };
    for (const auto& c : noOps) {
        Bytes copy = data;
        CKvUserData::ScrambleBuffer(copy.data(), c.size, c.key, c.keySize, c.mode);
        EXPECT_EQ(data, copy);
    }
    CKvUserData::ScrambleBuffer(nullptr, 10, key, 38, 1);

    // A key size beyond the text never reads past its terminator.
    Bytes shortKey = data;
    CKvUserData::ScrambleBuffer(shortKey.data(), 4, L"ab", 1000, 1);
    EXPECT_EQ(static_cast<BYTE>(data[2] ^ 'a'), shortKey[2]);
    EXPECT_EQ(static_cast<BYTE>(data[3] ^ 'b'), shortKey[3]);
}

TEST_F(KvUserDataTest, CallersKeyCombinesTextsOneToThree)
{
    StoreAll(kFlickrKey, L"user", L"secret", kToken, L"four");
    const CString key(L"k3y");
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    ASSERT_EQ(S_OK, m_store.GetUserData(nullptr, &record, 1, L"flickr", key, KV_USERDATA_NO_HOST));
    EXPECT_NE(L"user", Text(record.text[0]));
    EXPECT_EQ(L"four", Text(record.text[3]));   // text 4 stays plain
    for (UINT i = KV_USERDATA_TEXT1; i <= KV_USERDATA_TEXT3; ++i)
        CKvUserData::ScrambleBuffer(reinterpret_cast<BYTE*>(record.text[i]), kKvUserDataTextBytes, key, 3, 1);
    EXPECT_EQ(L"user", Text(record.text[0]));
    EXPECT_EQ(L"secret", Text(record.text[1]));
    EXPECT_EQ(kToken, Text(record.text[2]));

    // Mode 0 or no key: the plain texts.
    for (const auto& [mode, callerKey] : {std::pair<UINT, LPCWSTR>{0, L"k3y"}, {1, nullptr}, {1, L""}}) {
        record = MakeRecord(L"", L"", L"", L"");
        ASSERT_EQ(S_OK, m_store.GetUserData(nullptr, &record, mode, L"flickr", callerKey, KV_USERDATA_NO_HOST));
        EXPECT_EQ(L"user", Text(record.text[0]));
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(KvUserDataTest, ReadsStoredFlickrRecord)
{
    StoreAll(kFlickrKey, L"first", L"second", kToken40, L"fourth");
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_OK, ReadFlickr(record));
    EXPECT_EQ(L"first", Text(record.text[0]));
    EXPECT_EQ(L"second", Text(record.text[1]));
    EXPECT_EQ(kToken40, Text(record.text[2]));
    EXPECT_EQ(L"fourth", Text(record.text[3]));
    EXPECT_EQ(KvUserDataRecord::kSize, record.cbSize);
    EXPECT_EQ(0, m_host.queries);
}

TEST_F(KvUserDataTest, MissingFourthValueGivesTheStoreKey)
{
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kFlickrKey.c_str(), CKvUserData::GetValueName(KV_USERDATA_TEXT4));
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"caller");
    EXPECT_EQ(S_OK, ReadFlickr(record));
    EXPECT_EQ(kToken, Text(record.text[2]));
    EXPECT_EQ(std::wstring(m_store.GetStoreKey()), Text(record.text[3]));
}

TEST_F(KvUserDataTest, MissingSecondValueStopsWithFirstFilled)
{
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"fourth");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kFlickrKey.c_str(), CKvUserData::GetValueName(KV_USERDATA_TEXT2));
    KvUserDataRecord record = MakeRecord(L"c1", L"c2", L"c3", L"c4");
    EXPECT_EQ(S_FALSE, ReadFlickr(record));
    EXPECT_EQ(L"first", Text(record.text[0]));
    EXPECT_EQ(L"c2", Text(record.text[1]));
    EXPECT_EQ(L"c3", Text(record.text[2]));
    EXPECT_EQ(L"c4", Text(record.text[3]));
    EXPECT_EQ(0, m_host.queries);
}

TEST_F(KvUserDataTest, NothingStoredNeverAsksTheHostWithNoHostFlag)
{
    for (UINT flags : {KV_USERDATA_NO_HOST, KV_USERDATA_NO_HOST | KV_USERDATA_NO_REGISTRY}) {
        KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
        EXPECT_EQ(S_FALSE, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, flags));
    }
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"fourth");
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_FALSE, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr,
                                           KV_USERDATA_NO_HOST | KV_USERDATA_NO_REGISTRY));
    EXPECT_EQ(L"", Text(record.text[0]));
    EXPECT_EQ(0, m_host.queries);
    EXPECT_EQ(1u, m_host.refs);
}

TEST_F(KvUserDataTest, StoredValueShapes)
{
    const Bytes ansi = [] {
        Bytes bytes(512, 0);
        memcpy(bytes.data(), "ansi user", 9);
        return bytes;
    }();
    const Bytes unterminated = [] {
        Bytes bytes(kKvUserDataTextBytes);
        for (size_t i = 0; i < bytes.size(); i += 2) {
            bytes[i] = 'w';
            bytes[i + 1] = 0;
        }
        return bytes;
    }();
    const struct
    {
        const char* what;
        Bytes plain;
        DWORD type;
        HRESULT result;
        std::wstring text1;   // after the read
    } cases[] = {
        {"512 bytes: 8-bit text", ansi, REG_BINARY, S_OK, L"ansi user"},
        {"1,000 bytes: no text", Bytes(1000, 'x'), REG_BINARY, S_OK, L"caller"},
        {"1,024 bytes unterminated: 511 kept", unterminated, REG_BINARY, S_OK, std::wstring(511, L'w')},
        {"empty text keeps the field", FieldBytes(L""), REG_BINARY, S_OK, L"caller"},
        {"resource list type accepted", FieldBytes(L"listed"), REG_RESOURCE_LIST, S_OK, L"listed"},
        {"string type refused", FieldBytes(L"typed"), REG_SZ, S_FALSE, L"caller"},
        {"dword type refused", Bytes(4, 1), REG_DWORD, S_FALSE, L"caller"},
        {"size 0 refused", Bytes(), REG_BINARY, S_FALSE, L"caller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreAll(kFlickrKey, L"", L"second", kToken, L"fourth");
        PutRaw(kFlickrKey, CKvUserData::GetValueName(KV_USERDATA_TEXT1), Scrambled(c.plain, m_store.GetStoreKey()),
               c.type);
        KvUserDataRecord record = MakeRecord(L"caller", L"", L"", L"");
        EXPECT_EQ(c.result, ReadFlickr(record));
        EXPECT_EQ(c.text1, Text(record.text[0]));
    }

    // Text 4 present but damaged fails, unlike a missing one.
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"fourth");
    PutRaw(kFlickrKey, CKvUserData::GetValueName(KV_USERDATA_TEXT4), Bytes(), REG_BINARY);
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_FALSE, ReadFlickr(record));
    EXPECT_EQ(kToken, Text(record.text[2]));
}

TEST_F(KvUserDataTest, OtherStoreKeyFromSettings)
{
    const CString otherKey(L"{11111111-2222-3333-4444-555555555555}");
    const wchar_t kProfileRoot[] = L"Software\\KorvaUserDataTest";
    {
        CKorvaZELApp app;
        app.SetAppName(L"KvUserDataTest");
        app.SetRegistryKey(L"KorvaUserDataTest");
        ASSERT_TRUE(app.WriteProfileString(CKvUserData::kKeySection, CKvUserData::kKeySetting, otherKey));

        CKvUserData configured;
        EXPECT_EQ(otherKey, configured.GetStoreKey());
        KvUserDataRecord record = MakeRecord(L"first", L"second", kToken, L"fourth");
        EXPECT_EQ(S_OK, configured.SetUserData(nullptr, &record, L"flickr"));
        Bytes bytes;
        ASSERT_TRUE(GetRaw(kFlickrKey, CKvUserData::GetValueName(KV_USERDATA_TEXT3), bytes));
        EXPECT_EQ(FieldBytes(kToken), Scrambled(bytes, otherKey));

        ASSERT_TRUE(app.WriteProfileString(CKvUserData::kKeySection, CKvUserData::kKeySetting, L""));
        EXPECT_EQ(CString(CKvUserData::kDefaultStoreKey), CKvUserData().GetStoreKey());
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProfileRoot);
    EXPECT_EQ(CString(CKvUserData::kDefaultStoreKey), m_store.GetStoreKey());
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(KvUserDataTest, WritesFourFullScrambledValues)
{
    KvUserDataRecord record = MakeRecord(L"", L"", kToken, L"");
    EXPECT_EQ(S_OK, m_store.SetUserData(&m_host, &record, L"flickr"));
    const std::wstring expected[] = {L"", L"", kToken, L""};
    for (UINT i = 0; i < KV_USERDATA_TEXT_COUNT; ++i) {
        Bytes raw;
        DWORD type = 0;
        ASSERT_TRUE(GetRaw(kFlickrKey, CKvUserData::GetValueName(i), raw, &type)) << i;
        EXPECT_EQ(DWORD(REG_BINARY), type);
        ASSERT_EQ(kKvUserDataTextBytes, raw.size());
        EXPECT_NE(FieldBytes(expected[i]), raw);   // never in clear
        EXPECT_EQ(FieldBytes(expected[i]), Scrambled(raw, m_store.GetStoreKey())) << i;
    }
    KvUserDataRecord back = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_OK, ReadFlickr(back));
    EXPECT_EQ(kToken, Text(back.text[2]));
}

TEST_F(KvUserDataTest, LongTokenStoredAs511Characters)
{
    std::wstring longToken;
    for (int i = 0; i < 600; ++i)
        longToken += static_cast<wchar_t>(L'a' + i % 26);
    KvUserDataRecord record = MakeRecord(L"u", L"p", L"", L"");
    // The caller's field is full: 512 characters without a terminator.
    for (UINT i = 0; i < kKvUserDataTextChars; ++i)
        record.text[2][i] = longToken[i];
    record.reserved = 0xFFFFFFFF;
    EXPECT_EQ(S_OK, m_store.SetUserData(nullptr, &record, L"flickr"));
    EXPECT_EQ(FieldBytes(longToken.substr(0, 511)), Stored(kFlickrKey, KV_USERDATA_TEXT3));

    KvUserDataRecord back = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_OK, ReadFlickr(back));
    EXPECT_EQ(longToken.substr(0, 511), Text(back.text[2]));
}

TEST_F(KvUserDataTest, ServiceNamesIgnoreCase)
{
    KvUserDataRecord record = MakeRecord(L"first", L"second", kToken, L"fourth");
    EXPECT_EQ(S_OK, m_store.SetUserData(nullptr, &record, L"FLICKR"));
    for (LPCWSTR name : {L"flickr", L"Flickr", L"fLiCkR"}) {
        KvUserDataRecord back = MakeRecord(L"", L"", L"", L"");
        EXPECT_EQ(S_OK, m_store.GetUserData(nullptr, &back, 0, name, nullptr, KV_USERDATA_NO_HOST)) << name;
        EXPECT_EQ(kToken, Text(back.text[2]));
    }
    EXPECT_EQ(FieldBytes(kToken), Stored(kFlickrKey, KV_USERDATA_TEXT3));
}

TEST_F(KvUserDataTest, WritingStopsAtAFieldThatScramblesToZero)
{
    // A first character equal to the key's first two low bytes scrambles to two zero bytes.
    const CString& key = m_store.GetStoreKey();
    const wchar_t zeroing = static_cast<wchar_t>((key[0] & 0xFF) | ((key[1] & 0xFF) << 8));
    KvUserDataRecord record = MakeRecord(L"first", std::wstring(1, zeroing) + L"x", kToken, L"fourth");
    EXPECT_EQ(S_OK, m_store.SetUserData(nullptr, &record, L"flickr"));
    EXPECT_EQ(FieldBytes(L"first"), Stored(kFlickrKey, KV_USERDATA_TEXT1));
    EXPECT_TRUE(Stored(kFlickrKey, KV_USERDATA_TEXT2).empty());
    EXPECT_TRUE(Stored(kFlickrKey, KV_USERDATA_TEXT3).empty());
    EXPECT_TRUE(Stored(kFlickrKey, KV_USERDATA_TEXT4).empty());
}

TEST_F(KvUserDataTest, MandantRecordAndOwnMandants)
{
    KvUserDataRecord record = MakeRecord(L"m1", L"m2", L"m3", L"m4");
    EXPECT_EQ(S_OK, m_store.SetUserData(nullptr, &record, nullptr));
    EXPECT_EQ(FieldBytes(L"m1"), Stored(kMandantKey, KV_USERDATA_TEXT1));
    record = MakeRecord(L"b1", L"b2", L"b3", L"b4");
    EXPECT_EQ(S_OK, m_store.SetUserData(nullptr, &record, L"brasko"));
    EXPECT_EQ(FieldBytes(L"b1"), Stored(std::wstring(kRoot) + L"\\brasko\\brasko", KV_USERDATA_TEXT1));
    record = MakeRecord(L"k1", L"k2", L"k3", L"k4");
    EXPECT_EQ(S_OK, m_store.SetUserData(nullptr, &record, L"korva"));
    EXPECT_EQ(FieldBytes(L"k1"), Stored(kMandantKey + L"\\zel", KV_USERDATA_TEXT1));

    for (LPCWSTR service : {static_cast<LPCWSTR>(nullptr), L""}) {
        KvUserDataRecord back = MakeRecord(L"", L"", L"", L"");
        EXPECT_EQ(S_OK, m_store.GetUserData(nullptr, &back, 0, service, nullptr, KV_USERDATA_NO_HOST));
        EXPECT_EQ(L"m1", Text(back.text[0]));
    }
    KvUserDataRecord back = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_OK, m_store.GetUserData(nullptr, &back, 0, L"zel", nullptr, KV_USERDATA_NO_HOST));
    EXPECT_EQ(L"k1", Text(back.text[0]));
}

// ---------------------------------------------------------------------------------------------
// Unknown services and deleting

TEST_F(KvUserDataTest, UnknownServiceTouchesNothing)
{
    StoreAll(kMandantKey, L"m1", L"m2", L"m3", L"m4");
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"fourth");

    KvUserDataRecord record = MakeRecord(L"x1", L"x2", L"x3", L"x4");
    EXPECT_EQ(E_INVALIDARG, m_store.SetUserData(&m_host, &record, L"nosuchservice"));
    EXPECT_EQ(E_INVALIDARG, m_store.GetUserData(&m_host, &record, 0, L"nosuchservice", nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, m_store.DeleteUserData(&m_host, L"nosuchservice"));
    EXPECT_EQ(L"x1", Text(record.text[0]));
    EXPECT_EQ(0, m_host.queries);

    EXPECT_EQ(FieldBytes(L"m1"), Stored(kMandantKey, KV_USERDATA_TEXT1));
    EXPECT_EQ(FieldBytes(L"m4"), Stored(kMandantKey, KV_USERDATA_TEXT4));
    EXPECT_EQ(FieldBytes(kToken), Stored(kFlickrKey, KV_USERDATA_TEXT3));
}

TEST_F(KvUserDataTest, DeleteServiceKeyOrMandantValues)
{
    StoreAll(kMandantKey, L"m1", L"m2", L"m3", L"m4");
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"fourth");
    PutRaw(kFlickrKey + L"\\below", L"v", Bytes(4, 1));

    EXPECT_EQ(S_OK, m_store.DeleteUserData(nullptr, L"FLICKR"));
    EXPECT_FALSE(KeyExists(kFlickrKey));
    EXPECT_EQ(E_FAIL, m_store.DeleteUserData(nullptr, L"flickr"));
    EXPECT_EQ(FieldBytes(L"m1"), Stored(kMandantKey, KV_USERDATA_TEXT1));

    // No service, or an empty one: the mandant's four values only, never its subkeys.
    StoreAll(kFlickrKey, L"first", L"second", kToken, L"fourth");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kMandantKey.c_str(), CKvUserData::GetValueName(KV_USERDATA_TEXT2));
    EXPECT_EQ(S_OK, m_store.DeleteUserData(nullptr, L""));
    for (UINT i = 0; i < KV_USERDATA_TEXT_COUNT; ++i)
        EXPECT_TRUE(Stored(kMandantKey, i).empty()) << i;
    EXPECT_EQ(E_FAIL, m_store.DeleteUserData(nullptr, nullptr));
    EXPECT_EQ(FieldBytes(kToken), Stored(kFlickrKey, KV_USERDATA_TEXT3));
}

TEST_F(KvUserDataTest, NullRecordIsRefused)
{
    EXPECT_EQ(E_POINTER, m_store.GetUserData(&m_host, nullptr, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(E_POINTER, m_store.SetUserData(&m_host, nullptr, L"flickr"));
    EXPECT_EQ(0, m_host.queries);
}

// ---------------------------------------------------------------------------------------------
// Asking the host

TEST_F(KvUserDataTest, HostAnswerWithoutSave)
{
    ScopedResourceLibrary resources(L"korvazel_res-EN.dll");
    ASSERT_TRUE(resources.Loaded());
    m_host.answer[0] = L"entered user";
    m_host.answer[1] = L"entered password";
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    record.reserved = 0xABCDEF01;
    EXPECT_EQ(S_OK, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(1, m_host.queries);
    EXPECT_EQ(FALSE, m_host.saveOnEntry);
    EXPECT_EQ(KvUserDataRecord::kSize, m_host.recordSizeSeen);
    EXPECT_EQ(KvUserDataInfo::kSize, m_host.infoSizeSeen);
    EXPECT_EQ(L"Online service", m_host.displayTextSeen);
    EXPECT_EQ(1u, m_host.refs);   // the host interface was released
    EXPECT_EQ(L"entered user", Text(record.text[0]));
    EXPECT_EQ(0u, record.reserved);
    const CString productId = CKvSystemManager::GetProductId();
    if (!productId.IsEmpty()) {
        EXPECT_EQ(std::wstring(productId), Text(record.text[3]));
    }
    EXPECT_FALSE(KeyExists(kFlickrKey));   // not saved

    // An incomplete answer.
    m_host.answer[1].clear();
    record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_FALSE, m_store.GetUserData(&m_host, &record, 0, L"zel", nullptr, 0));
    EXPECT_EQ(L"Korva account", m_host.displayTextSeen);
}

TEST_F(KvUserDataTest, HostFailureLeavesRecord)
{
    m_host.result = E_ABORT;
    m_host.answer[0] = L"ignored";
    KvUserDataRecord record = MakeRecord(L"c1", L"", L"", L"");
    EXPECT_EQ(E_FAIL, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, KV_USERDATA_NO_REGISTRY));
    EXPECT_EQ(1, m_host.queries);
    EXPECT_EQ(L"c1", Text(record.text[0]));
    EXPECT_EQ(1u, m_host.refs);
}

TEST_F(KvUserDataTest, HostAnswerSavedAndReadBack)
{
    m_host.answer[0] = L"entered user";
    m_host.answer[1] = L"entered password";
    m_host.answer[2] = kToken;
    m_host.saveAnswer = TRUE;
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_OK, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(1, m_host.queries);
    EXPECT_EQ(FieldBytes(L"entered user"), Stored(kFlickrKey, KV_USERDATA_TEXT1));
    EXPECT_EQ(kToken, Text(record.text[2]));
    EXPECT_EQ(1u, m_host.refs);
}

TEST_F(KvUserDataTest, HostWhoseAnswersNeverSaveIsAskedABoundedNumberOfTimes)
{
    const CString& key = m_store.GetStoreKey();
    const wchar_t zeroing = static_cast<wchar_t>((key[0] & 0xFF) | ((key[1] & 0xFF) << 8));
    m_host.answer[0] = std::wstring(1, zeroing);
    m_host.answer[1] = L"password";
    m_host.saveAnswer = TRUE;
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_FALSE, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(static_cast<int>(CKvUserData::kMaxHostQueries), m_host.queries);
    EXPECT_EQ(1u, m_host.refs);
}

TEST_F(KvUserDataTest, CallbackWithoutHostInterfaceIsNotAsked)
{
    FakeUserDataHost plain(false);
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_FALSE, m_store.GetUserData(&plain, &record, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(0, plain.queries);
    EXPECT_EQ(1u, plain.refs);

    // No callback at all, and none kept from before.
    CKvUserData fresh;
    EXPECT_EQ(S_FALSE, fresh.GetUserData(nullptr, &record, 0, L"flickr", nullptr, 0));

    // A callback given earlier stays the host.
    m_host.answer[0] = L"a";
    m_host.answer[1] = L"b";
    KvUserDataRecord other = MakeRecord(L"", L"", L"", L"");
    EXPECT_EQ(S_OK, m_store.SetUserData(&m_host, &other, L"zel"));
    EXPECT_EQ(S_OK, m_store.GetUserData(nullptr, &record, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(1, m_host.queries);
}

TEST_F(KvUserDataTest, ShortSizeWordLimitsTheHostsAnswer)
{
    m_host.answer[0] = L"user";
    m_host.answer[1] = L"password";
    KvUserDataRecord record = MakeRecord(L"", L"", L"", L"");
    record.cbSize = offsetof(KvUserDataRecord, text[1]);   // size word and text 1 only
    EXPECT_EQ(S_FALSE, m_store.GetUserData(&m_host, &record, 0, L"flickr", nullptr, 0));
    EXPECT_EQ(offsetof(KvUserDataRecord, text[1]), m_host.recordSizeSeen);
    EXPECT_EQ(offsetof(KvUserDataRecord, text[1]), record.cbSize);
    EXPECT_EQ(L"user", Text(record.text[0]));
    EXPECT_EQ(L"", Text(record.text[1]));
}

} // namespace
