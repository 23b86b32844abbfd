// The MIME filter: registration in the URL-moniker session, the class factory and its
// instances, the start in filter and namespace mode, the forwarding operations and the request
// log. The capture of a body is in KvMimeFilter_Capture.cpp.
#include "zel/KvMimeFilter.h"

#include <shlobj.h>

#include <algorithm>
#include <new>

#include "classlib/KvHostCall.h"
#include "logging/basic_log.h"
#include "zel/KvComCreate.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"
#include "zel/KvSystemManager.h"
#include "zel/KvXmlLimits.h"
#include "zel/xmlhelper.h"


const CLSID CKvMimeFilter::kClsid = {0xebb3e5fb, 0x2751, 0x4cb6, {0xb0, 0x23, 0xc5, 0x50, 0xeb, 0xd2, 0xcf, 0x7f}};

namespace {

// A text the bind information allocated for us.
using CTaskMemoryText = CHandleT<LPOLESTR, &::CoTaskMemFree>;

const wchar_t* const kXmlMimeTypes[] = {
    L"text/xml", L"text/XML", L"text/xml;charset=utf-8", L"text/xml; charset=utf-8", L"text/xml; charset=UTF-8",
    L"text/xml;charset=UTF-8", L"text/xml; charset=iso-8859-1", L"text/xml;charset=iso-8859-1",
    L"text/xml; charset=ISO-8859-1", L"text/xml;charset=ISO-8859-1", L"application/xml",
    L"application/xml; charset=utf-8", L"application/xml;charset=utf-8", L"application/xml; charset=UTF-8",
    L"application/xml;charset=UTF-8", L"application/xml; charset=iso-8859-1", L"application/xml;charset=iso-8859-1",
    L"application/xml; charset=ISO-8859-1", L"application/xml;charset=ISO-8859-1", L"application/rss+xml",
    L"application/rss+xml; charset=utf-8", L"application/rss+xml;charset=utf-8",
    L"application/rss+xml;charset=iso-8859-1", L"application/rss+xml; charset=iso-8859-1", L"application/atom+xml",
    L"application/atom+xml; charset=utf-8", L"application/atom+xml;charset=utf-8",
    L"application/atom+xml; charset=iso-8859-1", L"application/atom+xml;charset=iso-8859-1",
    L"application/xhtml+xml", L"application/rdf+xml", L"application/rdf+xml;charset=utf-8",
    L"application/rdf+xml; charset=utf-8", L"application/rdf+xml;charset=iso-8859-1",
    L"application/rdf+xml; charset=iso-8859-1", L"application/podcast+xml",
};

// The bind strings of the request log, in order; the user name (5) and password (6) are
// never written.
struct BindStringName {
    ULONG kind;
    LPCWSTR name;
};
const BindStringName kLoggedBindStrings[] = {
    {1, L"BINDSTRING_HEADERS"},       {2, L"BINDSTRING_ACCEPT_MIMES"},
    {3, L"BINDSTRING_EXTRA_URL"},     {4, L"BINDSTRING_LANGUAGE"},
    {7, L"BINDSTRING_UA_PIXELS"},     {8, L"BINDSTRING_UA_COLOR"},
    {9, L"BINDSTRING_OS"},            {10, L"BINDSTRING_USER_AGENT"},
    {11, L"BINDSTRING_ACCEPT_ENCODINGS"}, {12, L"BINDSTRING_POST_COOKIE"},
    {13, L"BINDSTRING_POST_DATA_MIME"},   {14, L"BINDSTRING_URL"},
    {15, L"BINDSTRING_IID"},          {16, L"BINDSTRING_FLAG_BIND_TO_OBJECT"},
    {17, L"BINDSTRING_PTR_BIND_CONTEXT"},
};

// Whether an instance forgets its event sink without releasing it (the owner counts nothing).
bool ForgetsSinkWithoutRelease()
{
    return _wtoi(KvReadSetting(L"main", L"reset_callback", L"1")) != 0;
}

// A filter instance made by a factory: stand-alone, or aggregated by an outer object.
class CMimeFilterObject final : public CKvMimeFilter
{
public:
    explicit CMimeFilterObject(IUnknown* outer) : m_inner(this), m_pOuter(outer ? outer : &m_inner) {}

    IUnknown* Inner() { return &m_inner; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return m_pOuter->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_pOuter->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_pOuter->Release(); }

private:
    // The identity of the instance; an outer object holds this one.
    class CInner : public IUnknown
    {
    public:
        explicit CInner(CMimeFilterObject* owner) : m_pOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
        {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            if (iid == IID_IUnknown)
                *out = static_cast<IUnknown*>(this);
            else if (iid == IID_IInternetProtocolRoot || iid == IID_IInternetProtocol)
                *out = static_cast<IInternetProtocol*>(m_pOwner);
            else if (iid == IID_IInternetProtocolSink)
                *out = static_cast<IInternetProtocolSink*>(m_pOwner);
            else if (iid == IID_IClassFactory)
                *out = static_cast<IClassFactory*>(m_pOwner);
            else
                return E_NOINTERFACE;
            static_cast<IUnknown*>(*out)->AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++m_pOwner->m_nRefCount; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            const ULONG count = --m_pOwner->m_nRefCount;
            if (count == 0)
                delete m_pOwner;
            return count;
        }

    private:
        CMimeFilterObject* m_pOwner;
    };

    CInner m_inner;
    IUnknown* m_pOuter;
};

} // namespace

// ---------------------------------------------------------------------------------------------

CKvMimeFilter::CKvMimeFilter()
{
    ::CoInternetGetSession(0, &m_pSession, 0);
}

CKvMimeFilter::~CKvMimeFilter()
{
    Unregister();
    // The owner goes with its part: no instance may tell it anything more.
    for (CKvMimeFilter* instance : m_arrInstances) {
        instance->ReleaseEventSink();
        instance->m_pFactory = nullptr;
    }
    if (m_pFactory) {
        auto& list = m_pFactory->m_arrInstances;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    ReleaseEventSink();
    CloseTempFile();
}

CString CKvMimeFilter::GetXmlMimeTypes()
{
    CString list;
    for (const wchar_t* type : kXmlMimeTypes) {
        if (!list.IsEmpty())
            list += L",";
        list += type;
    }
    return list;
}

HRESULT CKvMimeFilter::Register(CString mimeTypes, CString protocols)
{
    return KvHostCall([&] {
        if (m_bRegistered || !m_pSession)
            return E_FAIL;
        CStringArray types;
        CStringArray names;
        SplitString(types, mimeTypes, TRUE, L",");
        SplitString(names, protocols, TRUE, L";");
        HRESULT hr = E_FAIL;
        for (INT_PTR i = 0; i < types.GetSize(); ++i)
            hr = m_pSession->RegisterMimeFilter(static_cast<IClassFactory*>(this), kClsid, types[i]);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            m_pSession->RegisterNameSpace(static_cast<IClassFactory*>(this), kClsid, names[i], 0, nullptr, 0);
        m_bRegistered = TRUE;
        m_strMimeTypes = mimeTypes;
        m_strProtocols = protocols;
        return hr;
    });
}

HRESULT CKvMimeFilter::Unregister()
{
    return KvHostCall([&] {
        if (!m_bRegistered || !m_pSession)
            return E_FAIL;
        CStringArray types;
        CStringArray names;
        SplitString(types, m_strMimeTypes.IsEmpty() ? GetXmlMimeTypes() : m_strMimeTypes, TRUE, L",");
        SplitString(names, m_strProtocols.IsEmpty() ? CString(kProtocols) : m_strProtocols, TRUE, L";");
        HRESULT hr = E_FAIL;
        for (INT_PTR i = 0; i < types.GetSize(); ++i)
            hr = m_pSession->UnregisterMimeFilter(static_cast<IClassFactory*>(this), types[i]);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            m_pSession->UnregisterNameSpace(static_cast<IClassFactory*>(this), names[i]);
        m_bRegistered = FALSE;
        return hr;
    });
}

void CKvMimeFilter::SetEventSink(IUnknown* sink)
{
    if (sink == m_pEventSink)
        return;
    if (!sink) {
        for (CKvMimeFilter* instance : m_arrInstances)
            instance->ReleaseEventSink();
    }
    // The part gives back the reference it took here whatever reset_callback says: that
    // setting is about the instances, and a counting owner would never be freed otherwise.
    IUnknown* const previous = m_pEventSink;
    m_pEventSink = sink;
    if (sink)
        sink->AddRef();
    if (previous)
        previous->Release();
}

void CKvMimeFilter::ReleaseEventSink()
{
    IUnknown* sink = m_pEventSink;
    m_pEventSink = nullptr;
    if (sink && !ForgetsSinkWithoutRelease())
        sink->Release();
}

HRESULT CKvMimeFilter::CreateObject(IUnknown* outer, IUnknown* sink, CKvMimeFilter* factory, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    return KvHostCall([&] {
        CMimeFilterObject* object = new (std::nothrow) CMimeFilterObject(outer);
        if (!object)
            return E_OUTOFMEMORY;
        object->m_pEventSink = sink;
        if (sink)
            sink->AddRef();
        if (factory) {
            object->m_pFactory = factory;
            factory->m_arrInstances.push_back(object);
        }
        IUnknown* inner = object->Inner();
        inner->AddRef();
        const HRESULT hr = inner->QueryInterface(iid, out);
        inner->Release();   // deletes the object when the interface was refused
        return hr;
    });
}

HRESULT CKvMimeFilter::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    return CreateObject(outer, m_pEventSink, this, iid, out);
}

HRESULT CKvMimeFilter::LockServer(BOOL)
{
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CString CKvMimeFilter::GetBindString(IInternetBindInfo* bindInfo, ULONG kind)
{
    CString text;
    if (!bindInfo)
        return text;
    BINDINFO info = {};
    info.cbSize = sizeof(info);
    DWORD bindFlags = 0;
    if (FAILED(bindInfo->GetBindInfo(&bindFlags, &info)))
        return text;
    const DWORD verb = info.dwBindVerb;
    ::ReleaseBindInfo(&info);
    if (verb != BINDVERB_GET && verb != BINDVERB_POST)
        return text;
    LPOLESTR strings[1] = {nullptr};
    ULONG fetched = 0;
    if (SUCCEEDED(bindInfo->GetBindString(kind, strings, 1, &fetched)) && fetched > 0 && strings[0]) {
        const CTaskMemoryText owner(strings[0]);   // the copy below may throw
        text = strings[0];
    }
    return text;
}

CString CKvMimeFilter::FormatRequestData(IInternetBindInfo* bindInfo)
{
    CString lines;
    for (const BindStringName& entry : kLoggedBindStrings) {
        CString line;
        line.Format(L"\t%s:%s\n", entry.name, GetBindString(bindInfo, entry.kind).GetString());
        lines += line;
    }
    CString text;
    text.Format(L"CKvMimeFilter::LogRequestData:\n%s\n", lines.GetString());
    return text;
}

void CKvMimeFilter::LogRequestData(IInternetBindInfo* bindInfo)
{
    if (!g_pBasicLog || !BasicLog_IsLevelEnabled(g_pBasicLog, LOG_ERR)
        || !CKvSystemManager::IsOSVersionAtLeast(7, nullptr, nullptr))
        return;
    try {
        LOG_WRITE(FormatRequestData(bindInfo));
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------

HRESULT CKvMimeFilter::Start(LPCWSTR, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                             HANDLE_PTR reserved)
{
    m_grfPI = flags;
    return KvHostCall([&] {
        if (!(flags & PI_FILTER_MODE) || !reserved) {
            LogRequestData(bindInfo);
            return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
        }
        const HRESULT hr = StartFilter(sink, bindInfo, reinterpret_cast<PROTOCOLFILTERDATA*>(reserved));
        if (hr == INET_E_USE_DEFAULT_PROTOCOLHANDLER) {
            CloseTempFile();
            if (CComPtr<IKvMimeDataSink> dataSink = EventSinkAs<IKvMimeDataSink>())
                dataSink->NotifyEnd(FALSE);
        }
        return hr;
    });
}

HRESULT CKvMimeFilter::StartFilter(IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, PROTOCOLFILTERDATA* data)
{
    if (!data->pProtocol)
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    m_strUrl = GetBindString(bindInfo, BINDSTRING_URL);
    m_pNextProtocol = data->pProtocol;
    m_pOutgoingSink = sink;
    m_bReadPending = 0;
    m_nMaxBodyBytes = GetXmlLimits().maxAnswerBytes;

    m_pXmlDocument.Release();
    try {
        if (SUCCEEDED(CreateXmlDocument(m_pXmlDocument)) && m_pXmlDocument)
            PrepareXmlDocument(m_pXmlDocument);
    } catch (CException* e) {
        e->Delete();   // the capture goes on without a document
    } catch (...) {
    }

    m_pStream.Release();
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &m_pStream)) || !m_pStream)
        return S_OK;   // nothing of the body is captured

    CComPtr<IKvMimeDataSink> dataSink;
    if (FAILED(ChooseStore(dataSink)))
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    m_nBytesTotal = 0;
    m_nBytesDone = 0;
    if (FAILED(NotifyMimeBegin(0)))
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    m_arrOutput.RemoveAll();
    m_nOutputPosition = 0;
    return S_OK;
}

HRESULT CKvMimeFilter::ChooseStore(CComPtr<IKvMimeDataSink>& dataSink)
{
    dataSink = EventSinkAs<IKvMimeDataSink>();
    if (dataSink) {
        const HRESULT hr = dataSink->BeginData(m_strUrl);
        if (SUCCEEDED(hr))
            return S_OK;
        if (hr != E_NOTIMPL)
            return hr;
    }
    return OpenTempFile();
}

HRESULT CKvMimeFilter::NotifyMimeBegin(ULONGLONG total)
{
    CComPtr<IKvNotifyMimeEvents> events = EventSinkAs<IKvNotifyMimeEvents>();
    if (!events)
        return S_OK;
    CStringArray headers;
    return events->NotifyBegin(m_strUrl, total, &headers);
}

HRESULT CKvMimeFilter::Continue(PROTOCOLDATA* data)
{
    return KvHostCall([&] {
        const HRESULT hr = m_pNextProtocol ? m_pNextProtocol->Continue(data) : E_FAIL;
        if (m_bReadPending) {
            StoreChunk(m_chunk, m_nChunkLength);
            m_bReadPending = 0;
        }
        return hr;
    });
}

HRESULT CKvMimeFilter::Abort(HRESULT reason, DWORD options)
{
    return m_pNextProtocol ? m_pNextProtocol->Abort(reason, options) : E_FAIL;
}

HRESULT CKvMimeFilter::Terminate(DWORD options)
{
    return KvHostCall([&] {
        m_pOutgoingSink.Release();
        const HRESULT hr = m_pNextProtocol ? m_pNextProtocol->Terminate(options) : E_FAIL;
        if (CComPtr<IKvNotifyMimeEvents> events = EventSinkAs<IKvNotifyMimeEvents>()) {
            events->NotifyProgress(m_strUrl, m_nBytesDone, m_nBytesTotal);
            events->NotifyEnd(TRUE);
        }
        return hr;
    });
}

HRESULT CKvMimeFilter::Suspend()
{
    return m_pNextProtocol ? m_pNextProtocol->Suspend() : E_FAIL;
}

HRESULT CKvMimeFilter::Resume()
{
    return m_pNextProtocol ? m_pNextProtocol->Resume() : E_FAIL;
}

HRESULT CKvMimeFilter::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT CKvMimeFilter::LockRequest(DWORD)
{
    return S_OK;
}

HRESULT CKvMimeFilter::UnlockRequest()
{
    return S_OK;
}

HRESULT CKvMimeFilter::Switch(PROTOCOLDATA* data)
{
    return m_pOutgoingSink ? m_pOutgoingSink->Switch(data) : E_FAIL;
}

HRESULT CKvMimeFilter::ReportProgress(ULONG status, LPCWSTR text)
{
    return m_pOutgoingSink ? m_pOutgoingSink->ReportProgress(status, text) : E_FAIL;
}

HRESULT CKvMimeFilter::ReportData(DWORD flags, ULONG progress, ULONG progressMax)
{
    return KvHostCall([&] {
        if (m_nBytesTotal == 0 && progressMax != 0) {
            m_nBytesTotal = progressMax;
            NotifyMimeBegin(m_nBytesTotal);
        }
        return m_pOutgoingSink ? m_pOutgoingSink->ReportData(flags, progress, progressMax) : E_FAIL;
    });
}

HRESULT CKvMimeFilter::ReportResult(HRESULT result, DWORD error, LPCWSTR text)
{
    return m_pOutgoingSink ? m_pOutgoingSink->ReportResult(result, error, text) : E_FAIL;
}
