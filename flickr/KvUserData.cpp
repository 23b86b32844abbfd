#include "flickr/KvUserData.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "app/CRegistry.h"
#include "classlib/KvHostCall.h"
#include "classlib/KvQueryInterface.h"
#include "flickr/KvHostInterfaces.h"
#include "logging/basic_log.h"
#include "zel/IKvNotifyStatus.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"
#include "zel/KvSystemManager.h"

namespace {

struct ServiceRow
{
    UINT32 id;
    wchar_t name[128];
};

// Fixed order; other programs keep their records under these names. Closed by id 0.
const ServiceRow kServices[] = {
    {1, L""},
    {2, L"korva"},
    {3, L"brasko"},
    {4, L"printservice"},
    {5, L"zel"},
    {6, L"mail"},
    {7, L"storage"},
    {8, L"ftp"},
    {9, L"photolab"},
    {10, L"photoalbum"},
    {11, L"webgallery"},
    {12, L"videoportal"},
    {13, L"blog"},
    {14, L"socialnetwork"},
    {15, L"fotarium"},
    {16, L"lumigram"},
    {17, L"bildwerk"},
    {18, L"snapfold"},
    {19, L"pixorama"},
    {20, L"albumora"},
    {21, L"fotovista"},
    {22, L"flickr"},
    {23, L"imagora"},
    {24, L"picturia"},
    {25, L"framora"},
    {26, L"galerio"},
    {27, L"momentix"},
    {28, L"photonest"},
    {0, L""},
};

const ServiceRow* FindServiceById(UINT id)
{
    for (const ServiceRow* row = kServices; row->id != 0; ++row) {
        if (row->id == id)
            return row;
    }
    return nullptr;
}

// String resource of the service's display text.
UINT DisplayTextResource(UINT id)
{
    switch (id) {
    case 2:
    case 5: return 123;
    case 3: return 115;
    case 4: return 126;
    case 6: return 119;
    case 7: return 124;
    case 8: return 120;
    case 9: return 113;
    case 10: return 118;
    case 11: return 116;
    case 12: return 117;
    case 13: return 121;
    case 14: return 122;
    default: return 114;
    }
}

const LPCWSTR kValueNames[KV_USERDATA_TEXT_COUNT] = {
    L"{1EA0D72D-B1A0-4faf-A377-9A17F19A38FF}",
    L"{92F76778-FA0F-487c-AE43-6DE537FF22DF}",
    L"{74F99381-0024-402a-BDC3-77733FAE4B60}",
    L"{CDEA1E68-F7CF-498b-9562-FE6FE07A40AF}",
};

// A field's text up to its terminator, never beyond the field.
CString FieldText(const wchar_t (&field)[kKvUserDataTextChars])
{
    return CString(field, static_cast<int>(wcsnlen(field, kKvUserDataTextChars)));
}

UINT KeyChars(LPCWSTR key)
{
    return key ? static_cast<UINT>(wcslen(key)) : 0;
}

CString ReadStoreKey()
{
    CString key = KvReadSetting(CKvUserData::kKeySection, CKvUserData::kKeySetting,
                                CKvUserData::kDefaultStoreKey);
    // An empty key would leave the stored texts unscrambled.
    if (key.IsEmpty())
        key = CKvUserData::kDefaultStoreKey;
    return key;
}

} // namespace

LPCWSTR CKvUserData::GetValueName(UINT text)
{
    return text < KV_USERDATA_TEXT_COUNT ? kValueNames[text] : nullptr;
}

CKvUserData::CKvUserData()
    : m_nRefCount(1), m_pCallback(nullptr), m_strStoreKey(ReadStoreKey())
{
}

CKvUserData::~CKvUserData() = default;

// ---------------------------------------------------------------------------------------------
// IUnknown

HRESULT CKvUserData::QueryInterface(REFIID iid, void** out)
{
    static const KvInterfaceEntry table[] = {
        KvInterfaceEntryOf<CKvUserData, IKvUserData>(IID_IKvUserData),
    };
    return KvQueryInterface(this, table, iid, out, E_NOINTERFACE);
}

void* CKvUserData::ScalarDeletingDestructor(unsigned int flags)
{
    return KvDestroy(this, flags);
}

// ---------------------------------------------------------------------------------------------
// Records

HRESULT CKvUserData::GetUserData(IUnknown* callback, KvUserDataRecord* record, UINT scrambleMode,
                                 LPCWSTR service, LPCWSTR key, UINT flags)
{
    return KvHostCall([&] {
        const HRESULT hr = TakeRecordCall(callback, record, service);
        return FAILED(hr) ? hr : QueryHostOrRead(record, scrambleMode, service, key, flags, kMaxHostQueries);
    });
}

HRESULT CKvUserData::TakeRecordCall(IUnknown* callback, const KvUserDataRecord* record, LPCWSTR service)
{
    SetCallback(callback);
    if (record == nullptr)
        return E_POINTER;
    return IsUnknownService(service) ? E_INVALIDARG : S_OK;
}

HRESULT CKvUserData::QueryHostOrRead(KvUserDataRecord* record, UINT scrambleMode, LPCWSTR service,
                                     LPCWSTR key, UINT flags, UINT hostQueriesLeft)
{
    if (!(flags & KV_USERDATA_NO_REGISTRY) && ReadRecord(record, service)) {
        const UINT keyChars = KeyChars(key);
        for (UINT text = KV_USERDATA_TEXT1; text <= KV_USERDATA_TEXT3; ++text)
            ScrambleBuffer(reinterpret_cast<BYTE*>(record->text[text]), kKvUserDataTextBytes, key,
                           keyChars, scrambleMode);
        return S_OK;
    }
    if ((flags & KV_USERDATA_NO_HOST) || m_pCallback == nullptr)
        return S_FALSE;
    if (hostQueriesLeft == 0) {
        BasicLog_Write(g_pBasicLog, LOG_WARNING,
                       L"CKvUserData: the entered login could not be stored, the host is not asked again");
        return S_FALSE;
    }
    CComPtr<IKvUserDataCB> host;
    if (FAILED(m_pCallback->QueryInterface(IID_IKvUserDataCB, reinterpret_cast<void**>(&host)))
        || !host)
        return S_FALSE;
    return QueryHost(host, record, scrambleMode, service, key, hostQueriesLeft);
}

HRESULT CKvUserData::QueryHost(IKvUserDataCB* host, KvUserDataRecord* record, UINT scrambleMode,
                               LPCWSTR service, LPCWSTR key, UINT hostQueriesLeft)
{
    // The copy carries the caller's size word, never the trailing word.
    KvUserDataRecord copy;
    memset(&copy, 0, sizeof(copy));
    const size_t copied = record->cbSize < offsetof(KvUserDataRecord, reserved)
                              ? record->cbSize
                              : offsetof(KvUserDataRecord, reserved);
    memcpy(&copy, record, copied);

    KvUserDataInfo info;
    memset(&info, 0, sizeof(info));
    info.cbSize = KvUserDataInfo::kSize;
    GetUserDataInfo(m_pCallback, &info, service);
    BoundedCopy(info.text[KvUserDataInfo::kDisplayText], kKvUserDataTextBytes,
                LoadServiceDisplayText(service));

    BOOL save = FALSE;
    if (FAILED(host->QueryUserData(&copy, &save, &info)))
        return E_FAIL;

    const CString productId = CKvSystemManager::GetProductId();
    if (!productId.IsEmpty())
        BoundedCopy(copy.text[KV_USERDATA_TEXT4], kKvUserDataTextBytes, productId);

    memset(record, 0, sizeof(*record));
    record->cbSize = KvUserDataRecord::kSize;
    memcpy(record, &copy, copied);

    if (save) {
        WriteRecord(record, service);
        return QueryHostOrRead(record, scrambleMode, service, key, 0, hostQueriesLeft - 1);
    }
    return record->text[KV_USERDATA_TEXT1][0] != 0 && record->text[KV_USERDATA_TEXT2][0] != 0
               ? S_OK
               : S_FALSE;
}

HRESULT CKvUserData::SetUserData(IUnknown* callback, KvUserDataRecord* record, LPCWSTR service)
{
    return KvHostCall([&] {
        const HRESULT hr = TakeRecordCall(callback, record, service);
        if (SUCCEEDED(hr))
            WriteRecord(record, service ? service : L"");
        return hr;
    });
}

HRESULT CKvUserData::DeleteUserData(IUnknown* callback, LPCWSTR service)
{
    return KvHostCall([&] { return DeleteRecord(callback, service); });
}

HRESULT CKvUserData::DeleteRecord(IUnknown* callback, LPCWSTR service)
{
    SetCallback(callback);
    if (IsUnknownService(service))
        return E_INVALIDARG;
    const CString path = BuildKeyPath(service);
    const CRegistry registry(HKEY_CURRENT_USER);
    // An empty name counts as none: only a named service's key is deleted as a whole.
    if (service != nullptr && *service != 0) {
        BasicLog_Write(g_pBasicLog, LOG_INFO, L"CKvUserData: deleting the records of '%s'", service);
        return registry.DeleteValue(path, nullptr) ? S_OK : E_FAIL;
    }
    BOOL deleted = FALSE;
    for (UINT text = 0; text < KV_USERDATA_TEXT_COUNT; ++text) {
        if (registry.DeleteValue(path, kValueNames[text]))
            deleted = TRUE;
    }
    return deleted ? S_OK : E_FAIL;
}

HRESULT CKvUserData::GetUserDataInfo(IUnknown* callback, KvUserDataInfo* info, LPCWSTR service)
{
    return E_FAIL;
}

HRESULT CKvUserData::Reserved7()
{
    return E_FAIL;
}

HRESULT CKvUserData::Reserved9()
{
    return E_FAIL;
}

CString CKvUserData::Reserved12()
{
    return CString();
}

void CKvUserData::Reserved13()
{
}

void CKvUserData::Reserved14()
{
}

// ---------------------------------------------------------------------------------------------
// Services and mandants

HRESULT CKvUserData::GetServiceName(UINT id, LPWSTR buffer, UINT capacity)
{
    const ServiceRow* row = FindServiceById(id);
    if (row == nullptr)
        return E_FAIL;
    if (buffer == nullptr || capacity == 0)
        return E_INVALIDARG;
    const size_t length = wcsnlen(row->name, _countof(row->name));
    const size_t count = length < capacity - 1 ? length : capacity - 1;
    wmemcpy(buffer, row->name, count);
    buffer[count] = 0;
    return S_OK;
}

HRESULT CKvUserData::GetServiceId(CString name, UINT* id)
{
    // Only compares: nothing here allocates or throws.
    if (id == nullptr)
        return E_POINTER;
    for (const ServiceRow* row = kServices; row->id != 0; ++row) {
        if (name.CompareNoCase(row->name) == 0) {
            *id = row->id;
            return S_OK;
        }
    }
    return E_FAIL;
}

CString CKvUserData::GetMandant(IUnknown* callback)
{
    return KvHostCall(CString(), [] { return CString(kMandant); });
}

BOOL CKvUserData::IsKnownService(LPCWSTR name)
{
    UINT id = 0;
    return name != nullptr && *name != 0 && SUCCEEDED(GetServiceId(CString(name), &id));
}

BOOL CKvUserData::IsUnknownService(LPCWSTR service)
{
    if (service == nullptr || *service == 0 || IsKnownService(service))
        return FALSE;
    BasicLog_Write(g_pBasicLog, LOG_WARNING, L"CKvUserData: unknown service '%s' refused", service);
    return TRUE;
}

void CKvUserData::SetCallback(IUnknown* callback)
{
    if (callback != nullptr)
        m_pCallback = callback;
}

CString CKvUserData::GetMandantForService(LPCWSTR service)
{
    CString mandant = GetMandant(m_pCallback);
    if (mandant.IsEmpty())
        mandant = kMandant;
    wchar_t brasko[256];
    if (service != nullptr && SUCCEEDED(GetServiceName(kServiceBrasko, brasko, _countof(brasko)))
        && CString(brasko).CompareNoCase(service) == 0)
        mandant = kBraskoMandant;
    return mandant;
}

CString CKvUserData::BuildKeyPath(LPCWSTR service)
{
    CString path(kBaseKey);
    path += GetMandantForService(service);
    path += L'\\';
    if (!IsKnownService(service))
        return path;   // the mandant's own key
    CString name(service);
    wchar_t korva[128];
    wchar_t zel[128];
    if (SUCCEEDED(GetServiceName(kServiceKorva, korva, _countof(korva))) && name.CompareNoCase(korva) == 0
        && SUCCEEDED(GetServiceName(kServiceZel, zel, _countof(zel))))
        name = zel;
    path += name;
    path += L'\\';
    return path;
}

CString CKvUserData::LoadServiceDisplayText(LPCWSTR service)
{
    UINT id = 0;
    if (!IsKnownService(service) || FAILED(GetServiceId(CString(service), &id)))
        return CString();
    CString text;
    if (!text.LoadString(DisplayTextResource(id)))
        text.Empty();
    return text;
}

// ---------------------------------------------------------------------------------------------
// Registry records

void CKvUserData::ScrambleBuffer(BYTE* data, int size, LPCWSTR key, UINT keySize, UINT mode)
{
    if (data == nullptr || size <= 0 || key == nullptr || keySize == 0 || *key == 0 || mode != 1)
        return;
    const size_t keyChars = wcsnlen(key, keySize);
    for (int i = 0; i < size; ++i)
        data[i] ^= static_cast<BYTE>(key[static_cast<size_t>(i) % keyChars] & 0xFF);
}

BOOL CKvUserData::ReadText(const CString& path, UINT text, KvUserDataRecord* record, BOOL& missing)
{
    missing = FALSE;
    CRegistryValue value;
    if (!CRegistry(HKEY_CURRENT_USER).ReadValue(path, kValueNames[text], value)) {
        missing = TRUE;
        return FALSE;
    }
    const DWORD size = value.GetSize();
    if (size == 0)
        return FALSE;
    std::vector<BYTE> bytes(size);
    if (!value.GetBinary(bytes.data(), size))
        return FALSE;   // not a binary type
    ScrambleBuffer(bytes.data(), static_cast<int>(size), m_strStoreKey, m_strStoreKey.GetLength(), 1);

    CString decoded;
    if (size == kKvUserDataTextBytes) {
        const auto* chars = reinterpret_cast<const wchar_t*>(bytes.data());
        decoded = CString(chars, static_cast<int>(wcsnlen(chars, kKvUserDataTextChars)));
    } else if (size == kKvUserDataTextChars) {
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        decoded = CString(chars, static_cast<int>(strnlen(chars, kKvUserDataTextChars)));
    }
    // Any other size gives no text: the field keeps what the caller put there.
    if (!decoded.IsEmpty())
        BoundedCopy(record->text[text], kKvUserDataTextBytes, decoded);
    return TRUE;
}

BOOL CKvUserData::ReadRecord(KvUserDataRecord* record, LPCWSTR service)
{
    const CString path = BuildKeyPath(service);
    for (UINT text = 0; text < KV_USERDATA_TEXT_COUNT; ++text) {
        BOOL missing = FALSE;
        if (ReadText(path, text, record, missing))
            continue;
        if (text == KV_USERDATA_TEXT4 && missing) {
            BoundedCopy(record->text[text], kKvUserDataTextBytes, m_strStoreKey);
            continue;
        }
        return FALSE;
    }
    return TRUE;
}

void CKvUserData::WriteRecord(const KvUserDataRecord* record, LPCWSTR service)
{
    KvUserDataRecord fresh;
    memset(&fresh, 0, sizeof(fresh));
    fresh.cbSize = KvUserDataRecord::kSize;
    for (UINT text = 0; text < KV_USERDATA_TEXT_COUNT; ++text)
        BoundedCopy(fresh.text[text], kKvUserDataTextBytes, FieldText(record->text[text]));

    const CString path = BuildKeyPath(service);
    const CRegistry registry(HKEY_CURRENT_USER);
    for (UINT text = 0; text < KV_USERDATA_TEXT_COUNT; ++text) {
        BYTE* field = reinterpret_cast<BYTE*>(fresh.text[text]);
        ScrambleBuffer(field, kKvUserDataTextBytes, m_strStoreKey, m_strStoreKey.GetLength(), 1);
        if (field[0] == 0 && field[1] == 0)
            return;
        if (!registry.WriteBinary(path, kValueNames[text], field, kKvUserDataTextBytes)) {
            BasicLog_Write(g_pBasicLog, LOG_WARNING, L"CKvUserData: writing value %u failed", text + 1);
            return;
        }
    }
}
