// The upload of one item: its texts prepared, the user authorised, the file posted with its
// fields as a signed multipart form, and the photo id read from the service's answer.
#include "flickr/flickr.h"

#include "logging/basic_log.h"
#include "zel/CFile64.h"
#include "zel/KvGlobal.h"
#include "zel/xmlhelper.h"

#include <cwchar>

namespace {

constexpr LPCWSTR kUploadContentType = L"multipart/form-data";

// The host's progress sink, held by the object for one upload: Begin at the start, End and
// release on every way out.
class CUploadProgress
{
public:
    CUploadProgress(CKvCommunityBase& owner, IUnknown* host) : m_owner(owner)
    {
        CComPtr<IKvHostProgress> sink;
        if (FAILED(host->QueryInterface(IID_IKvHostProgress, reinterpret_cast<void**>(&sink))) || !sink)
            return;
        m_owner.SetProgressSink(sink);
        sink->Begin(100);
    }
    ~CUploadProgress()
    {
        const CComPtr<IKvHostProgress> sink = m_owner.GetProgressSink();
        if (!sink)
            return;
        sink->End();
        m_owner.SetProgressSink(nullptr);
    }
    CUploadProgress(const CUploadProgress&) = delete;
    CUploadProgress& operator=(const CUploadProgress&) = delete;

private:
    CKvCommunityBase& m_owner;
};

// A file search finds exactly this file: no wildcard may make it find another one.
bool IsExistingFile(const CString& path)
{
    if (path.IsEmpty() || path.FindOneOf(L"*?") >= 0)
        return false;
    CFileFind finder;
    return finder.FindFile(path) ? true : false;
}

// What the transfer will find out only after sign-in is found out here: the path names a
// regular file that opens for reading as the transfer opens it, and has bytes to send.
bool IsUploadableFile(const CString& path)
{
    if (!IsExistingFile(path))
        return false;
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    CFile64 file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    const ULONGLONG length = file.GetLength64();
    file.Abort();
    return length != 0 && length != CFile64::kLengthFailed;
}

template <size_t N>
CString ItemText(const wchar_t (&field)[N])
{
    return CString(field, static_cast<int>(wcsnlen(field, N)));
}

// The item's comma list as the service reads tags: separated by blanks, a tag that holds a
// blank in double quotes so that it stays one tag. Empty tags stay as their blanks.
CString FormTags(const CString& tags)
{
    CString form;
    int start = 0;
    for (;;) {
        const int comma = tags.Find(L',', start);
        const CString tag = tags.Mid(start, (comma < 0 ? tags.GetLength() : comma) - start);
        form += tag.Find(L' ') >= 0 ? L'"' + tag + L'"' : tag;
        if (comma < 0)
            return form;
        form += L' ';
        start = comma + 1;
    }
}

} // namespace

HRESULT CKvFlickr::Upload(IUnknown* host, UINT communityId, KvUploadItem* item)
{
    if (!host || !item || item->header == 0 || communityId != GetCommunityId())
        return E_INVALIDARG;
    // Nothing the framework throws may reach the host.
    try {
        return UploadItem(host, item);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"CKvFlickr::Upload: stopped by an unexpected failure");
    return E_FAIL;
}

HRESULT CKvFlickr::UploadItem(IUnknown* host, KvUploadItem* item)
{
    SetHost(host);
    AddCreatedWith(item);
    DecodeItemEntities(item);

    const CUploadProgress progress(*this, host);
    CString path(item->filePath);
    if (!IsUploadableFile(path))
        return E_FAIL;
    if (!Authenticate(host))
        return AuthenticationFailure(m_strLastErrorCode);

    ResetRequest();
    CString url = GetUploadUrl();
    if (!BuildUploadForm(*item))
        return E_KV_UPLOAD_FAILED;

    CComPtr<IXMLDOMDocument> answer;
    const HRESULT hr = CKvHttpFile::Upload(url, path, &answer, TRUE, kUploadContentType, kUploadShowErrors);
    if (FAILED(hr))
        return hr;
    if (ParseUploadResponse(answer, GetResponseContext(), m_strLastPhotoId) && !m_strLastPhotoId.IsEmpty()) {
        BasicLog_Write(g_pBasicLog, LOG_INFO, L"CKvFlickr::Upload: photo id %s", static_cast<LPCWSTR>(m_strLastPhotoId));
        return S_OK;
    }
    return E_KV_UPLOAD_FAILED;
}

HRESULT CKvFlickr::AuthenticationFailure(const CString& serviceCode)
{
    // Only a code that fits the low word: a larger or negative one would forge another
    // facility or severity.
    wchar_t* end = nullptr;
    const long code = std::wcstol(serviceCode, &end, 10);
    if (code >= 1 && code <= 0xFFFF)
        return static_cast<HRESULT>(0x80040000UL | static_cast<unsigned long>(code));
    return E_FAIL;
}

void CKvFlickr::AddFormField(CSortableStringArray* parameters, LPCWSTR name, const CString& value)
{
    if (parameters)
        AddParameter(*parameters, name, value);
    CString part;
    part.Format(L"Content-Disposition: form-data; name=\"%s\"\r\n\r\n%s", name, static_cast<LPCWSTR>(value));
    AddPreamble(part, TRUE);
}

BOOL CKvFlickr::BuildUploadForm(const KvUploadItem& item)
{
    CSortableStringArray parameters;
    AddFormField(&parameters, L"api_key", GetApiKey());
    AddFormField(&parameters, L"auth_token", m_strToken);
    if (item.isPrivate != 0)
        AddFormField(&parameters, L"is_public", L"0");
    const CString title = ItemText(item.title);
    if (!title.IsEmpty())
        AddFormField(&parameters, L"title", title);
    const CString description = ItemText(item.description);
    if (!description.IsEmpty())
        AddFormField(&parameters, L"description", description);
    const CString tags = ItemText(item.tags);
    if (!tags.IsEmpty())
        AddFormField(&parameters, L"tags", FormTags(tags));

    CString signature;
    if (!_CreateSignature(parameters, signature, TRUE))
        return FALSE;
    AddFormField(nullptr, L"api_sig", signature);

    CString photo;
    photo.Format(L"Content-Disposition: form-data; name=\"photo\"; filename=\"%s\"\r\n",
                 static_cast<LPCWSTR>(GetFileNameOfPath(item.filePath, TRUE)));
    AddPreamble(photo, TRUE);
    AddPreamble(L"Content-Type: application/octet-stream\r\n", FALSE);
    return TRUE;
}
