// The transfer object itself: identity, progress reporting, construction and the per-process lists.
#include "zel/KvHttpFile.h"

#include "app/CKorvaZELApp.h"
#include "classlib/KvHostCall.h"
#include "classlib/KvQueryInterface.h"

#include "logging/basic_log.h"
#include "zel/KvGlobal.h"
#include "zel/KvSystemManager.h"
#include "zel/XmlSecrets.h"
#include "zel/xmlhelper.h"

namespace {

// Shared by all instances. Only the instance list is guarded; the host lists are used by the
// transfers, which all run on the host's user-interface thread.
struct CHttpFileProcessState
{
    CCriticalSection instanceLock;
    CPtrList instances;
    CStringList reachableHosts;
    CStringList primedHosts;
};

CHttpFileProcessState& ProcessState()
{
    static CHttpFileProcessState state;
    return state;
}

CString NewBoundary()
{
    return NewGuidString();
}

CKvHttpFile::BoundarySource g_pfnBoundarySource = NewBoundary;

} // namespace

// ---------------------------------------------------------------------------------------------

void CKvHttpFile::CTransferState::Reset()
{
    m_nPercent = 0;
    m_nBytesDone = 0;
    m_strTimeLeft.Empty();
    m_strRate.Empty();
    m_nBytesTotal = 0;
    m_RemoteStatus = CFileStatus();
    m_strFileName.Empty();
}

namespace {

// The file the module's resources currently come from. A localisation library is loaded as
// data and has no module file name, so the application object tells its path.
CString CurrentResourceFile()
{
    const HINSTANCE resources = AfxGetResourceHandle();
    if (const CKorvaZELApp* app = KvGetApp())
        return app->PathOfLibrary(resources);
    return GetModuleFilePath(resources);
}

} // namespace

CKvHttpFile::CRequestOptions::CRequestOptions()
    : m_strMandant(kDefaultMandant),
      m_dwLanguageId(GetFileLanguage(CurrentResourceFile())),
      m_bSendIfModifiedSince(0)
{
}

// ---------------------------------------------------------------------------------------------

CKvHttpFile::CKvHttpFile() : m_nRefCount(0)
{
    Init();
}

void CKvHttpFile::Init()
{
    m_nRefCount.Reset(1);
    m_TransferState.m_pOwner = this;

    m_strUserAgent = CKvSystemManager::GetUserAgent();

    m_strBoundary = g_pfnBoundarySource();
    if (m_strBoundary.IsEmpty())
        m_strBoundary = kFallbackBoundary;

    {
        CHttpFileProcessState& state = ProcessState();
        C_BasicLog_SingleLock lock(BASICLOG_SOURCE_FILE, __LINE__, &state.instanceLock, TRUE);
        state.instances.AddTail(this);
    }

    SetMandant(L"");
}

CKvHttpFile::~CKvHttpFile()
{
    CHttpFileProcessState& state = ProcessState();
    C_BasicLog_SingleLock lock(BASICLOG_SOURCE_FILE, __LINE__, &state.instanceLock, TRUE);
    if (POSITION pos = state.instances.Find(this))
        state.instances.RemoveAt(pos);
    if (state.instances.IsEmpty())
        ClearHostLists();
    // The members follow in reverse order of declaration, the attached sink last.
}

// ---------------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CKvHttpFile::QueryInterface(REFIID iid, void** out)
{
    static const KvInterfaceEntry table[] = {
        KvInterfaceEntryOf<CKvHttpFile, IKvNotifyStatus>(IID_IKvNotifyStatus),
    };
    return KvQueryInterface(this, table, iid, out, E_NOINTERFACE);
}

HRESULT STDMETHODCALLTYPE CKvHttpFile::OnDownloadProgress(CKvHttpFile*, BYTE, BYTE)
{
    return KvHostCall([this] { return NotifySink(TRUE); });
}

HRESULT STDMETHODCALLTYPE CKvHttpFile::OnUploadProgress(CKvHttpFile*, BYTE, BYTE)
{
    return KvHostCall([this] { return NotifySink(FALSE); });
}

HRESULT CKvHttpFile::NotifySink(BOOL download)
{
    if (!m_pNotifySink || m_TransferState.m_nPercent == 0)
        return S_OK;

    const BYTE percent = static_cast<BYTE>(m_TransferState.m_nPercent);
    CComPtr<IKvNotifyStatusEx> sinkEx;
    if (SUCCEEDED(m_pNotifySink->QueryInterface(IID_IKvNotifyStatusEx, reinterpret_cast<void**>(&sinkEx))) && sinkEx)
        return sinkEx->OnNotifyStatusEx(m_TransferState.m_pOwner, percent, 100, &m_TransferState);

    // Asked rather than cast: a sink that is no progress sink is not called at a wrong slot.
    CComPtr<IKvNotifyStatus> sink;
    if (FAILED(m_pNotifySink->QueryInterface(IID_IKvNotifyStatus, reinterpret_cast<void**>(&sink))) || !sink)
        return S_OK;
    return download ? sink->OnDownloadProgress(m_TransferState.m_pOwner, percent, 100)
                    : sink->OnUploadProgress(m_TransferState.m_pOwner, percent, 100);
}

// ---------------------------------------------------------------------------------------------

void CKvHttpFile::SetMandant(LPCWSTR mandant)
{
    m_strMandant = (mandant != nullptr && *mandant != L'\0') ? mandant : kDefaultMandant;
    m_strMandant.MakeLower();
}

void CKvHttpFile::ResetRequest()
{
    m_TransferState.Reset();
    m_arrExtraHeaders.RemoveAll();
    m_strPreamble.Empty();
    m_strPostamble.Empty();
}

// ---------------------------------------------------------------------------------------------

CStringList& CKvHttpFile::GetReachableHosts()
{
    return ProcessState().reachableHosts;
}

CStringList& CKvHttpFile::GetPrimedHosts()
{
    return ProcessState().primedHosts;
}

void CKvHttpFile::ClearHostLists()
{
    CHttpFileProcessState& state = ProcessState();
    state.reachableHosts.RemoveAll();
    state.primedHosts.RemoveAll();
}

CKvHttpFile::BoundarySource CKvHttpFile::SetBoundarySource(BoundarySource source)
{
    const BoundarySource previous = g_pfnBoundarySource;
    g_pfnBoundarySource = source ? source : NewBoundary;
    return previous;
}

CString CKvHttpFile::MaskedUrl(const CString& url)
{
    CString masked(url);
    MaskTokenParameters(masked);
    return masked;
}
