#include "flickr/KvCommunityBase.h"

#include "app/CKorvaZELApp.h"
#include "classlib/KvHostCall.h"
#include "logging/C_LogOutByCallback.h"
#include "logging/basic_log.h"
#include "res/resource.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr LPCWSTR kMainSection = L"main";
constexpr LPCWSTR kCommunitySection = L"community";
// Codes of the community plug-ins that may run; each plug-in finds its own code here.
constexpr LPCWSTR kDefaultEnabledList = L"fr,fb,pb,pc,sm,yt,vm,tw,dv,ig,ph,sk,gp";

// Community id -> service id of the per-user record store; ends with a pair of zeros.
struct UserDataServiceRow
{
    int communityId;
    UINT serviceId;
};
constexpr UserDataServiceRow kUserDataServices[] = {
    {2, 2},   {1, 15},  {3, 16},  {4, 18},  {5, 19},  {6, 20},  {7, 21},  {9, 22},
    {16, 23}, {17, 24}, {18, 25}, {20, 26}, {21, 27}, {22, 28}, {0, 0},
};

// The log lines keep their 32-bit form for handles.
unsigned long Low32(const void* handle)
{
    return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(handle));
}

int ReadIntSetting(LPCWSTR section, LPCWSTR key, int defaultValue)
{
    CKorvaZELApp* app = KvGetApp();
    return app ? app->GetInt(section, key, defaultValue) : defaultValue;
}

// Entries of one IKvHostEnvironment::GetValues call. The entries and their zeroed buffers are
// ours and freed here; the host only writes into the buffers. An entry whose data pointer the
// host changed counts as one without a buffer, and our own buffer is what gets freed.
class CHostValues
{
public:
    static constexpr UINT kMaxEntries = 10;

    CHostValues(UINT count, UINT bytes) : m_nOffered(std::min(count, kMaxEntries)), m_nBytes(bytes)
    {
        for (UINT i = 0; i < m_nOffered; ++i) {
            m_buffers[i].reset(new BYTE[bytes]());
            m_entries[i].size = bytes;
            m_entries[i].data = m_buffers[i].get();
            m_pointers[i] = &m_entries[i];
        }
    }

    CHostValues(const CHostValues&) = delete;
    CHostValues& operator=(const CHostValues&) = delete;

    // The host's answer; the entries it filled count only when it succeeded.
    HRESULT Ask(IKvHostEnvironment* environment, int key)
    {
        UINT count = m_nOffered;
        const HRESULT hr = environment->GetValues(key, m_pointers, &count);
        m_nFilled = SUCCEEDED(hr) ? std::min(count, m_nOffered) : 0;
        return hr;
    }

    UINT GetFilled() const { return m_nFilled; }

    const BYTE* GetBuffer(UINT index) const
    {
        if (index >= m_nFilled || m_entries[index].data != m_buffers[index].get())
            return nullptr;
        return m_buffers[index].get();
    }

    // The buffer read as zero-terminated UTF-16, never past its end.
    BOOL GetText(UINT index, CString& text) const
    {
        const BYTE* buffer = GetBuffer(index);
        if (!buffer)
            return FALSE;
        const wchar_t* chars = reinterpret_cast<const wchar_t*>(buffer);
        text = CString(chars, static_cast<int>(wcsnlen(chars, m_nBytes / sizeof(wchar_t))));
        return TRUE;
    }

private:
    UINT m_nOffered;
    UINT m_nBytes;
    UINT m_nFilled = 0;
    KvHostValue m_entries[kMaxEntries] = {};
    KvHostValue* m_pointers[kMaxEntries] = {};
    std::unique_ptr<BYTE[]> m_buffers[kMaxEntries];
};

} // namespace

// ---------------------------------------------------------------------------------------------

BOOL IsCommunityEnabled(const CString& communityCode)
{
    if (communityCode.IsEmpty())
        return FALSE;
    const CString list = KvReadSetting(kCommunitySection, L"enabled", kDefaultEnabledList);
    CStringArray items;
    SplitString(items, list, TRUE, L",");
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (items[i].CompareNoCase(communityCode) == 0)
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------

CKvCommunityBase::CKvCommunityBase(IUnknown* host, UINT flags)
    : m_cRef(0), m_pHost(host), m_nLanguageId(0), m_nFlags(flags), m_bEnabled(TRUE)
{
    std::memset(&m_Data, 0, sizeof(m_Data));
    m_Data.size = KvCommunityData::kSize;

    CKorvaZELApp* app = KvGetApp();
    // One host output per process: it keeps forwarding to the host it was made with.
    const BOOL attached = app && C_LogOutByCallback::AttachToLogger(*app, host);
    try {
        TakeHostEnvironment(host);
    } catch (...) {
        // No destructor runs for a constructor that throws: the output this one made goes
        // with it, so no later line reaches a host that never got an object.
        if (attached)
            C_LogOutByCallback::DetachFromLogger(*app);
        throw;
    }
}

CKvCommunityBase::~CKvCommunityBase()
{
    // Also while other community objects live: a later one makes its own with its host.
    KvHostCall([] {
        if (CKorvaZELApp* app = KvGetApp())
            C_LogOutByCallback::DetachFromLogger(*app);
    });
}

void CKvCommunityBase::TakeHostEnvironment(IUnknown* host)
{
    CComPtr<IKvHostEnvironment> environment;
    if (!host || FAILED(host->QueryInterface(IID_IKvHostEnvironment, reinterpret_cast<void**>(&environment))) ||
        !environment)
        return;

    AddHostConfigFiles(environment);
    if (CKorvaZELApp* app = KvGetApp())
        app->LogAppSettings();
    LoadResourceDll();
    TakeHostLanguageId(environment);
    m_nLanguageId = static_cast<DWORD>(ReadIntSetting(kMainSection, L"forcelangid", static_cast<int>(m_nLanguageId)));
}

void CKvCommunityBase::AddHostConfigFiles(IKvHostEnvironment* environment)
{
    CHostValues values(kKvHostMaxConfigFiles, kKvHostValueTextBytes);
    if (FAILED(values.Ask(environment, KV_HOSTVALUE_CONFIGFILES)))
        return;
    CKorvaZELApp* app = KvGetApp();
    for (UINT i = 0; i < values.GetFilled(); ++i) {
        CString path;
        // Each goes to the front, so the last one handed over is searched first.
        if (values.GetText(i, path) && !path.IsEmpty() && app)
            app->AddFile(path, TRUE, FALSE);
    }
}

void CKvCommunityBase::TakeHostLanguageId(IKvHostEnvironment* environment)
{
    CHostValues values(1, sizeof(UINT32));
    if (FAILED(values.Ask(environment, KV_HOSTVALUE_LANGID)))
        return;
    if (const BYTE* buffer = values.GetBuffer(0)) {
        UINT32 id = 0;
        std::memcpy(&id, buffer, sizeof(id));
        m_nLanguageId = id;
    }
}

void CKvCommunityBase::GetResourceLanguageCandidates(const CString& hostCode, CStringArray& candidates)
{
    candidates.RemoveAll();
    CString code = hostCode;
    if (code.GetLength() == 1 && code.CompareNoCase(L"D") == 0)
        code = L"DE";
    candidates.Add(code);
    if (code.GetLength() == 5) {
        candidates.Add(code.Left(2));
        candidates.Add(code.Right(2));
    }
}

CString CKvCommunityBase::FindResourceLibrary(IKvHostEnvironment* environment) const
{
    CHostValues values(1, kKvHostValueTextBytes);
    CString code;
    if (FAILED(values.Ask(environment, KV_HOSTVALUE_UILANGUAGE)) || !values.GetText(0, code))
        return CString();

    CStringArray candidates;
    GetResourceLanguageCandidates(code, candidates);
    const CKorvaZELApp* app = KvGetApp();
    const CString folder = app ? app->GetModuleFolder()
                               : GetDirOfPath(GetModuleFilePath(AfxGetInstanceHandle()), TRUE);
    for (INT_PTR i = 0; i < candidates.GetSize(); ++i) {
        CString pattern;
        pattern.Format(L"%s*-%s.dll", kResourceBaseName, candidates[i]);
        CFileFind finder;
        if (finder.FindFile(folder + pattern)) {
            finder.FindNextFile();
            return finder.GetFileName();
        }
    }
    return CString();
}

void CKvCommunityBase::LoadResourceDll()
{
    CString fileName;
    if (m_pHost) {
        CComPtr<IKvHostEnvironment> environment;
        if (SUCCEEDED(m_pHost->QueryInterface(IID_IKvHostEnvironment, reinterpret_cast<void**>(&environment))) &&
            environment)
            fileName = FindResourceLibrary(environment);

        CComPtr<IKvResourceFileName> names;
        if (SUCCEEDED(m_pHost->QueryInterface(IID_IKvResourceFileName, reinterpret_cast<void**>(&names))) && names) {
            wchar_t buffer[261] = {};
            const HRESULT hr = names->ZEL_GetResourceFileName(buffer, 260);
            buffer[260] = L'\0';
            BasicLog_Write(g_pBasicLog, LOG_DEBUG, L"ZEL_GetResourceFileName hres=0x%08lx fname=%s", hr, buffer);
            fileName = buffer;
        }
    }
    fileName = KvReadSetting(kMainSection, L"localization", fileName);
    if (fileName.IsEmpty())
        return;

    CKorvaZELApp* app = KvGetApp();
    if (!app)
        return;
    // Only a plain file name beside the module is loaded, and as data: none of its code runs.
    const HINSTANCE library = app->LoadResourceLibrary(fileName);
    BasicLog_Write(g_pBasicLog, LOG_DEBUG, L"LoadLibrary %s hNewRes=0x%08lx", static_cast<LPCWSTR>(fileName),
                   Low32(library));
    if (library) {
        app->SetResourceHandle(library);
        return;
    }
    CString message;
    message.Format(L"%s can not load %s", GetFileNameOfPath(GetModuleFilePath(AfxGetInstanceHandle()), TRUE),
                   fileName);
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    m_bEnabled = FALSE;
}

// ---------------------------------------------------------------------------------------------

HRESULT CKvCommunityBase::OnDownloadProgress(CKvHttpFile* /*source*/, BYTE /*percent*/, BYTE /*maximum*/)
{
    return KvHostCall([this] { return OnNotifyStatus(); });
}

HRESULT CKvCommunityBase::OnUploadProgress(CKvHttpFile* /*source*/, BYTE /*percent*/, BYTE /*maximum*/)
{
    return KvHostCall([this] { return OnNotifyStatus(); });
}

HRESULT CKvCommunityBase::OnNotifyStatus()
{
    const CComPtr<IKvHostProgress> sink = m_pProgress;
    if (!sink) {
        // Nobody shows the progress: keep the host's windows alive instead.
        PumpMessages(0, 0);
        return S_OK;
    }
    // A later call, of the refused transfer or of one after it in the same upload, gets the
    // refusal again: the host has ended the upload and is told nothing more but End.
    if (FAILED(m_hrProgressRefused))
        return m_hrProgressRefused;
    const CTransferState& state = GetTransferState();
    CString detail;
    detail.Format(IDS_UPLOAD_PROGRESS_DETAIL, state.m_strFileName, FormatByteSize(&state.m_nBytesDone),
                  FormatByteSize(&state.m_nBytesTotal), state.m_strTimeLeft);
    CString text;
    text.Format(IDS_UPLOAD_PROGRESS, detail);
    const HRESULT hr = sink->SetPercent(static_cast<BYTE>(std::min<UINT>(state.m_nPercent, 100)));
    if (FAILED(hr)) {
        m_hrProgressRefused = hr;
        return hr;
    }
    sink->SetText(text);
    return hr;
}

// ---------------------------------------------------------------------------------------------

BOOL CKvCommunityBase::IsEnabled()
{
    return KvHostCall(FALSE, [this] { return IsCommunityEnabled(m_strCommunityCode) && m_bEnabled; });
}

BOOL CKvCommunityBase::IsTypeSupported(int type)
{
    return type == 2;
}

UINT CKvCommunityBase::GetCommunityId()
{
    return m_Data.communityId;
}

HRESULT CKvCommunityBase::GetData(UINT communityId, KvCommunityData* buffer)
{
    if (!buffer || communityId != GetCommunityId() || buffer->size == 0)
        return E_INVALIDARG;
    const size_t bytes = std::min<size_t>({buffer->size, m_Data.size, KvCommunityData::kSize});
    std::memcpy(buffer, &m_Data, bytes);
    return S_OK;
}

HRESULT CKvCommunityBase::SetData(const KvCommunityData* buffer)
{
    if (!buffer || buffer->size == 0)
        return E_INVALIDARG;
    const uint32_t hostSize = buffer->size;
    const size_t bytes = std::min<size_t>({m_Data.size, hostSize, KvCommunityData::kSize});
    std::memmove(&m_Data, buffer, bytes);
    // Also when fewer than its four bytes were copied: later copies are limited to this length.
    m_Data.size = hostSize;
    return S_OK;
}

HRESULT CKvCommunityBase::GetUserDataServiceId(int communityId, UINT* serviceId)
{
    if (!serviceId)
        return E_INVALIDARG;
    for (const UserDataServiceRow* row = kUserDataServices; row->communityId != 0 || row->serviceId != 0; ++row) {
        if (row->communityId == communityId) {
            *serviceId = row->serviceId;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}
