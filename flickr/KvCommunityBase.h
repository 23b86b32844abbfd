#pragma once
// The host contract of a community object: its reference count, the link to the host and its
// interfaces, the settings block, the host log output, the localisation resource library for the
// host's language and the forwarding of transfer progress to the host.
//
// Table layout: the host is built with Microsoft's compiler and calls the object through its
// table only. After the transfer object's six slots (IUnknown, the two progress operations and
// the deleting destructor, see zel/IKvNotifyStatus.h) come the fourteen operations below, in
// declaration order: slots 7 to 20 as the host counts them. Never add, remove or reorder a
// virtual operation here; non-virtual helpers are free. The concrete class is final and
// implements ScalarDeletingDestructor with KvDestroy. Every operation that can throw runs
// through KvHostCall, so the host only ever sees a result.
#include "app/CKvHostObject.h"
#include "classlib/CKvRefCount.h"
#include "classlib/classlib.h"
#include "flickr/KvCommunityData.h"
#include "flickr/KvHostInterfaces.h"
#include "zel/KvHttpFile.h"

class CKvCommunityBase : public CKvHttpFile
{
public:
    // Slots 2 and 3: the object's own count; Release at 0 destroys it through slot 6.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_cRef.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return m_cRef.Release([this] {
            ScalarDeletingDestructor(KV_DELETE_FREE);
            CKvHostObject::AfterRelease();
        });
    }
    // Slots 4 and 5: both forward this object's transfer state to the host (OnNotifyStatus).
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override;
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override;

    // Slots 7 to 12: texts owned by the object, valid as long as it lives.
    virtual LPCWSTR STDMETHODCALLTYPE GetStartUrl() { return m_strStartUrl; }
    virtual LPCWSTR STDMETHODCALLTYPE GetSiteUrl2() { return m_strSiteUrl2; }
    virtual LPCWSTR STDMETHODCALLTYPE GetSiteUrl3() { return m_strSiteUrl3; }
    virtual LPCWSTR STDMETHODCALLTYPE GetSiteUrl() { return m_strSiteUrl; }
    virtual LPCWSTR STDMETHODCALLTYPE GetName() { return m_strName; }
    virtual LPCWSTR STDMETHODCALLTYPE GetTermsUrl() { return m_strTermsUrl; }
    // Slot 13: the community code is listed in the configuration and the resource library loaded.
    virtual BOOL STDMETHODCALLTYPE IsEnabled();
    // Slot 14: the numbering of item types is the host's.
    virtual BOOL STDMETHODCALLTYPE IsTypeSupported(int type);
    // Slot 15: the id stored in the settings block.
    virtual UINT STDMETHODCALLTYPE GetCommunityId();
    // Slots 16 and 17: copies of the settings block, bounded by both size words.
    virtual HRESULT STDMETHODCALLTYPE GetData(UINT communityId, KvCommunityData* buffer);
    virtual HRESULT STDMETHODCALLTYPE SetData(const KvCommunityData* buffer);
    // Slots 18 and 19: the service's own.
    virtual HRESULT STDMETHODCALLTYPE Upload(IUnknown* host, UINT communityId, KvUploadItem* item) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenSite() = 0;
    // Slot 20: the user-data service that keeps the login of a community; E_INVALIDARG for none.
    virtual HRESULT STDMETHODCALLTYPE GetUserDataServiceId(int communityId, UINT* serviceId);

    // Held while an upload runs; NULL releases it. A sink set anew has refused nothing yet.
    void SetProgressSink(IKvHostProgress* sink)
    {
        m_pProgress = sink;
        m_hrProgressRefused = S_OK;
    }
    IKvHostProgress* GetProgressSink() const { return m_pProgress; }
    // The host given at creation, replaced by the host of an upload.
    void SetHost(IUnknown* host) { m_pHost = host; }
    IUnknown* GetHost() const { return m_pHost; }

    DWORD GetLanguageId() const { return m_nLanguageId; }
    UINT GetCreationFlags() const { return m_nFlags; }
    const CString& GetCommunityCode() const { return m_strCommunityCode; }
    const KvCommunityData& GetBlock() const { return m_Data; }

    // The preparation of an item's texts before its upload, in place (KvCommunityBase_Item.cpp):
    // the "Created with" line with the host's product name added to description and tags, then
    // NormaliseItemFields, unless the description holds the line already.
    static void AddCreatedWith(KvUploadItem* item);
    // XML-escapes the three texts; the tags become a comma list, quoted phrases at its end.
    static void NormaliseItemFields(KvUploadItem* item);
    // Decodes the entities of the three texts.
    static void DecodeItemEntities(KvUploadItem* item);

    // The language codes tried, in order, for a host language code ("de-DE": de-DE, de, DE).
    static void GetResourceLanguageCandidates(const CString& hostCode, CStringArray& candidates);
    // Base name of the localisation libraries: the module's fixed name without "_u.dll".
    static constexpr LPCWSTR kResourceBaseName = L"korvazel";

protected:
    CKvCommunityBase(IUnknown* host, UINT flags);
    ~CKvCommunityBase();

    CKvCommunityBase(const CKvCommunityBase&) = delete;
    CKvCommunityBase& operator=(const CKvCommunityBase&) = delete;

    // The transfer state as the host's progress sink shows it.
    HRESULT OnNotifyStatus();
    // Once, from the constructor: the localisation library for the host's language.
    void LoadResourceDll();

    CKvHostObject m_hostObject;             // first: the log file is open for the construction
    CKvRefCount m_cRef;                     // 0 after construction; the host's AddRef owns it
    CComPtr<IUnknown> m_pHost;
    CComPtr<IKvHostProgress> m_pProgress;
    // The sink's failed answer to SetPercent: it has ended the transfer and hears no more of it.
    HRESULT m_hrProgressRefused = S_OK;
    KvCommunityData m_Data;
    CString m_strTermsUrl;
    CString m_strSiteUrl2;
    CString m_strStartUrl;                  // template with "(#ACTION_ID#)"
    CString m_strSiteUrl;
    CString m_strName;
    CString m_strSiteUrl3;
    DWORD m_nLanguageId;                    // 0 when the host gives none
    UINT m_nFlags;                          // as passed to CreateCommunity
    CString m_strCommunityCode;             // names the service in the enabled list
    BOOL m_bEnabled;                        // cleared when the host's resource library fails to load

private:
    // The host's configuration files, language and resource library, once from the constructor.
    void TakeHostEnvironment(IUnknown* host);
    void AddHostConfigFiles(IKvHostEnvironment* environment);
    void TakeHostLanguageId(IKvHostEnvironment* environment);
    CString FindResourceLibrary(IKvHostEnvironment* environment) const;
};

// TRUE when the code is not empty and is an item of the list of key "enabled" of section
// "community" (items trimmed, compared ignoring case).
BOOL IsCommunityEnabled(const CString& communityCode);
