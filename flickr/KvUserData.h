#pragma once
// The per-user record store: for the current Windows user, one login record per online service,
// its four texts stored as scrambled REG_BINARY values under
// HKCU\Software\Korva\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\<mandant>\<service>\.
// Other programs share these records: the stored format does not change.
#include <windows.h>

#include "classlib/CKvRefCount.h"
#include "classlib/classlib.h"
#include "flickr/IKvUserData.h"
#include "flickr/KvHostInterfaces.h"
#include "zel/IKvNotifyStatus.h"

class CKvUserData final : public IKvUserData
{
public:
    // Service ids that the store's rules name.
    static constexpr UINT kServiceKorva = 2;    // stored under the name of kServiceZel
    static constexpr UINT kServiceBrasko = 3;   // has a mandant of its own
    static constexpr UINT kServiceZel = 5;
    static constexpr UINT kServiceFlickr = 22;

    static constexpr LPCWSTR kBaseKey = L"Software\\Korva\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\";
    static constexpr LPCWSTR kMandant = L"korva";
    static constexpr LPCWSTR kBraskoMandant = L"brasko";

    // The key that scrambles every stored value: setting userdata_key of section community,
    // this value by default. Records stored under another key do not read back.
    static constexpr LPCWSTR kKeySection = L"community";
    static constexpr LPCWSTR kKeySetting = L"userdata_key";
    static constexpr LPCWSTR kDefaultStoreKey = L"{6B1F3C2E-94D7-4A58-B0E1-C7235D8F9A46}";

    // A host whose answers do not save is asked at most this often within one GetUserData.
    static constexpr UINT kMaxHostQueries = 3;

    // Value names of texts 1 to 4.
    static LPCWSTR GetValueName(UINT text);

    CKvUserData();
    ~CKvUserData();

    CKvUserData(const CKvUserData&) = delete;
    CKvUserData& operator=(const CKvUserData&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_nRefCount.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return m_nRefCount.Release([this] { ScalarDeletingDestructor(KV_DELETE_FREE); });
    }

    // IKvUserData. A service name that the table does not hold gives E_INVALIDARG and touches
    // nothing; NULL or an empty name stands for the mandant's own record.
    HRESULT STDMETHODCALLTYPE GetUserData(IUnknown* callback, KvUserDataRecord* record,
                                          UINT scrambleMode, LPCWSTR service, LPCWSTR key,
                                          UINT flags) override;
    HRESULT STDMETHODCALLTYPE DeleteUserData(IUnknown* callback, LPCWSTR service) override;
    HRESULT STDMETHODCALLTYPE SetUserData(IUnknown* callback, KvUserDataRecord* record,
                                          LPCWSTR service) override;
    HRESULT STDMETHODCALLTYPE GetUserDataInfo(IUnknown* callback, KvUserDataInfo* info,
                                              LPCWSTR service) override;
    HRESULT STDMETHODCALLTYPE Reserved7() override;
    HRESULT STDMETHODCALLTYPE GetServiceName(UINT id, LPWSTR buffer, UINT capacity) override;
    HRESULT STDMETHODCALLTYPE Reserved9() override;
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override;
    CString STDMETHODCALLTYPE GetMandant(IUnknown* callback) override;
    CString STDMETHODCALLTYPE Reserved12() override;
    void STDMETHODCALLTYPE Reserved13() override;
    void STDMETHODCALLTYPE Reserved14() override;
    HRESULT STDMETHODCALLTYPE GetServiceId(CString name, UINT* id) override;

    // Not empty and in the table.
    BOOL IsKnownService(LPCWSTR name);
    // The record's key below HKEY_CURRENT_USER, ending with "\\": the mandant's key, and below
    // it the service's key for a name in the table. Any other name gives the mandant's key.
    CString BuildKeyPath(LPCWSTR service);
    const CString& GetStoreKey() const { return m_strStoreKey; }

    // Byte i of data ^= low byte of key[i % keySize]; twice restores. Only with data, a
    // non-empty key, sizes above 0 and mode 1; never reads the key beyond its terminator.
    static void ScrambleBuffer(BYTE* data, int size, LPCWSTR key, UINT keySize, UINT mode);

private:
    HRESULT QueryHostOrRead(KvUserDataRecord* record, UINT scrambleMode, LPCWSTR service,
                            LPCWSTR key, UINT flags, UINT hostQueriesLeft);
    HRESULT QueryHost(IKvUserDataCB* host, KvUserDataRecord* record, UINT scrambleMode,
                      LPCWSTR service, LPCWSTR key, UINT hostQueriesLeft);
    void SetCallback(IUnknown* callback);
    HRESULT DeleteRecord(IUnknown* callback, LPCWSTR service);
    // The callback taken, then E_POINTER without a record or E_INVALIDARG for an unknown service.
    HRESULT TakeRecordCall(IUnknown* callback, const KvUserDataRecord* record, LPCWSTR service);
    // A non-empty name that the table does not hold.
    BOOL IsUnknownService(LPCWSTR service);
    CString GetMandantForService(LPCWSTR service);
    CString LoadServiceDisplayText(LPCWSTR service);
    BOOL ReadRecord(KvUserDataRecord* record, LPCWSTR service);
    // One stored value into its field; FALSE when the value is missing or damaged.
    BOOL ReadText(const CString& path, UINT text, KvUserDataRecord* record, BOOL& missing);
    void WriteRecord(const KvUserDataRecord* record, LPCWSTR service);

    CKvRefCount m_nRefCount;
    IUnknown* m_pCallback;   // the host, not reference-counted
    CString m_strStoreKey;
};
