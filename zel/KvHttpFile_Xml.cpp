// XML requests of the transfer object: a GET through the module's own bounded XMLHTTP request
// object (CKvXmlHttpRequest.h) with the module's request headers, the https priming, redirects
// handed back, and the fallback that parses a downloaded copy of an answer that could not be
// read as a document.
#include "zel/KvHttpFile.h"

#include <shlobj.h>
#include <urlmon.h>

#include <algorithm>

#include "app/CKvZELException.h"
#include "app/KvLanguage.h"
#include "logging/basic_log.h"
#include "zel/CKvTransferBounds.h"
#include "zel/CKvXmlHttpRequest.h"
#include "zel/KvGlobal.h"
#include "zel/KvLoginDlg.h"
#include "zel/KvSystemManager.h"
#include "zel/KvTransferFailure.h"
#include "zel/KvXmlLimits.h"
#include "zel/xmlhelper.h"

namespace {

// What every XML request sends as "If-Modified-Since", written as the services expect it.
constexpr LPCWSTR kModifiedSince = L"Sat, 1 Jan 2000 00:00:00 GTM";

// The headers in the order in which they are set on the request.
constexpr LPCWSTR kHeaderOrder[] = {
    L"If-Modified-Since", L"X-KRV-Mandant", L"X-KRV-Service", L"User-Agent",
    L"X-KRV-Version",     L"X-KRV-Language", L"X-KRV-User-Agent",
};

// The module's own request object: the system's component takes a large answer whole before
// the caller gets a turn, so that no bound of its could hold.
HRESULT CreateXmlHttpRequest(CComPtr<IXMLHTTPRequest>& request)
{
    return CKvXmlHttpRequest::Create(request);
}

CKvHttpFile::XmlHttpSource g_pfnXmlHttpSource = CreateXmlHttpRequest;

bool IsHttpsUrl(const CString& url)
{
    return CUrlParts(url).IsHttps();
}

bool IsWebUrl(const CString& url)
{
    return CUrlParts(url).IsWeb();
}

bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307;
}

// The header's value after the first colon, trimmed, when the line's header name is name.
bool HeaderValue(const CString& line, LPCWSTR name, CString& value)
{
    const int colon = line.Find(L':');
    if (colon < 0)
        return false;
    CString header = line.Left(colon);
    header.Trim();
    if (header.CompareNoCase(name) != 0)
        return false;
    value = line.Mid(colon + 1);
    value.TrimLeft(L':');
    value.Trim();
    return true;
}

// The whole file, or nothing when it cannot be read or is larger than an answer may be.
bool ReadWholeFile(const CString& path, std::string& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    try {
        const ULONGLONG length = file.GetLength();
        if (length > 0x7fffffff || length > GetXmlLimits().maxAnswerBytes)
            return false;
        bytes.resize(static_cast<size_t>(length));
        UINT done = 0;
        while (done < bytes.size()) {
            const UINT read = file.Read(&bytes[done], static_cast<UINT>(bytes.size() - done));
            if (read == 0)
                break;
            done += read;
        }
        bytes.resize(done);
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The milliseconds left until the request's deadline, 0 once it has passed.
DWORD TimeLeft()
{
    return CKvTransferBounds::Wait(MAXDWORD - 1);
}

HRESULT LogTimeout(const CString& url, LPCWSTR step)
{
    CString line;
    line.Format(L"LoadXML: no complete answer within %lu ms (%s), request ended:\n\t%s\n",
                GetXmlLimits().timeoutMs, step, CKvHttpFile::MaskedUrl(url));
    LOG_WRITE(line);
    return kXmlTimeoutResult;
}

// A component that reports a failed transfer as a WinINet error in the status (12001 to
// 12175) failed its send.
HRESULT TransferFailure(IXMLHTTPRequest* request)
{
    long status = 0;
    if (FAILED(request->get_status(&status)) || status <= INTERNET_ERROR_BASE || status > INTERNET_ERROR_LAST)
        return S_OK;
    return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

} // namespace

HRESULT CKvHttpFile::LoadXML(CString& url, IXMLDOMDocument** out, DWORD flags)
{
    // One bound for the whole request: redirects, priming and the fallback included, and for
    // every WinINet request made on its behalf.
    const KvXmlLimits limits = GetXmlLimits();
    const CKvTransferBounds bounds(limits.timeoutMs, limits.maxAnswerBytes);
    return LoadXmlHop(url, out, flags, kMaxRedirects);
}

HRESULT CKvHttpFile::LoadXmlHop(const CString& url, IXMLDOMDocument** out, DWORD flags, int redirectsLeft)
{
    if (url.IsEmpty() || !out)
        return E_INVALIDARG;

    CString line;
    line.Format(L"LoadXML:\n\tURL: %s\n", MaskedUrl(url));
    LOG_WRITE(line);

    if ((flags & kFlagCheckOnline)
        && CKvSystemManager::IsOffline(url, (flags & kFlagShowMessages) ? TRUE : FALSE, TRUE, nullptr))
        return kOfflineResult;

    CString redirectTarget;
    CComPtr<IXMLDOMDocument> document;
    const HRESULT hr = KvTransferCall({kOfflineResult, L"%s"},
                                      [&] { return RequestXml(url, document, redirectTarget); });
    if (FAILED(hr))
        return hr;
    if (!redirectTarget.IsEmpty())
        return FollowXmlRedirect(redirectTarget, out, redirectsLeft);
    if (!document)
        return E_FAIL;
    *out = document.Detach();
    return hr;
}

HRESULT CKvHttpFile::SendXmlRequest(IXMLHTTPRequest* request, const CString& url)
{
    // The send returns once the answer is complete, its deadline passed or its bound exceeded;
    // the caller's windows are painted meanwhile.
    CComVariant async;
    async.vt = VT_BOOL;
    async.boolVal = VARIANT_FALSE;
    const CComVariant noUser(L"");
    const CComVariant noPassword(L"");
    HRESULT hr = request->open(CComBSTR(L"GET"), CComBSTR(url), async, noUser, noPassword);
    if (FAILED(hr))
        return hr;

    SetRequestHeaders(request, TRUE);

    VARIANT noBody;
    ::VariantInit(&noBody);
    hr = request->send(noBody);
    if (hr == kXmlTimeoutResult)
        return LogTimeout(url, L"send");
    if (FAILED(hr))
        return hr;
    return FailureOr(TransferFailure(request), S_OK);
}

HRESULT CKvHttpFile::RequestXml(const CString& url, CComPtr<IXMLDOMDocument>& document,
                                CString& redirectTarget)
{
    CComPtr<IXMLHTTPRequest> request;
    HRESULT hr = g_pfnXmlHttpSource(request);
    if (SUCCEEDED(hr) && !request)
        hr = E_FAIL;
    if (FAILED(hr))
        return hr;

    hr = SendXmlRequest(request, url);
    if (hr == kXmlTimeoutResult || hr == kXmlTooLargeResult)
        return hr;
    if (FAILED(hr)) {
        hr = RecoverFailedSend(request, url, redirectTarget);
        if (FAILED(hr) || !redirectTarget.IsEmpty())
            return hr;
    }
    return ReadXmlAnswer(request, url, document);
}

HRESULT CKvHttpFile::RecoverFailedSend(IXMLHTTPRequest* request, const CString& url,
                                       CString& redirectTarget)
{
    if (IsHttpsUrl(url)) {
        // The first contact with an https host can fail until the browser has opened it.
        const DWORD left = TimeLeft();
        if (left == 0)
            return LogTimeout(url, L"priming");
        // The hidden dialog ends by the request's deadline at the latest.
        const UINT lifetime = CKvLoginDlg::GetPrimingLifetime();
        CKvLoginDlg::SetPrimingLifetime(std::min<UINT>(lifetime, left));
        PrimeHttpsHost(url);
        CKvLoginDlg::SetPrimingLifetime(lifetime);
        return SendXmlRequest(request, url);
    }
    CComBSTR headers;   // fetched so that the status is the answer's; not used
    HRESULT hr = request->getAllResponseHeaders(&headers);
    if (FAILED(hr))
        return hr;
    long status = 0;
    hr = request->get_status(&status);
    if (FAILED(hr))
        return hr;
    if (status == 0) {
        const CString target = ResolveRedirect(url);
        if (target.CompareNoCase(url) != 0)
            redirectTarget = target;
    } else if (IsFollowedRedirect(status)) {
        CComBSTR location;
        hr = request->getResponseHeader(CComBSTR(L"Location"), &location);
        if (FAILED(hr))
            return hr;
        redirectTarget = BstrToCString(location);
    }
    return S_OK;
}

HRESULT CKvHttpFile::ReadXmlAnswer(IXMLHTTPRequest* request, const CString& url,
                                   CComPtr<IXMLDOMDocument>& document)
{
    try {
        GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR);
        return S_OK;
    } catch (CKvZELException* e) {
        const HRESULT hr = e->GetHResult();
        e->Delete();
        if (hr == kXmlTooLargeResult)
            return hr;   // a downloaded copy would be as large
    } catch (CException* e) {
        e->Delete();
    }
    document.Release();
    return LoadXmlFallback(url, document);
}

HRESULT CKvHttpFile::LoadXmlFallback(const CString& url, CComPtr<IXMLDOMDocument>& document)
{
    // Parse a downloaded copy of the answer instead.
    if (TimeLeft() == 0)
        return LogTimeout(url, L"fallback");
    CString line;
    line.Format(L"LoadXML: answer unreadable, fetching a downloaded copy:\n\t%s\n", MaskedUrl(url));
    LOG_WRITE(line);
    CString folder = GetSpecialFolderPath(CSIDL_INTERNET_CACHE);
    CString target(url);
    CString path;
    HRESULT hr = Download(target, folder, TRUE, &path, kFlagShowMessages | kFlagCheckOnline);
    if (SUCCEEDED(hr))
        hr = path.IsEmpty() ? E_FAIL : LoadXmlFromFile(path, &document);
    // A copy that did not become the document is of no use, and may hold a token.
    if (FAILED(hr) && !path.IsEmpty())
        ::DeleteFileW(path);
    if (FAILED(hr) && CKvTransferBounds::Expired())
        return LogTimeout(url, L"fallback");
    return hr;
}

HRESULT CKvHttpFile::FollowXmlRedirect(const CString& target, IXMLDOMDocument** out, int redirectsLeft)
{
    CString line;
    // Only to another web address: a server must not make the module read a local file or
    // another kind of resource as its answer.
    if (!IsWebUrl(target)) {
        line.Format(L"LoadXML: redirect to a non-web address refused:\n\t%s\n", MaskedUrl(target));
        LOG_WRITE(line);
        return INET_E_REDIRECT_FAILED;
    }
    // Every redirect is a new request; a chain that comes back to an earlier address must end.
    if (redirectsLeft <= 0) {
        line.Format(L"LoadXML: more than %d redirects in a row, stopped at:\n\t%s\n", kMaxRedirects,
                    MaskedUrl(target));
        LOG_WRITE(line);
        return INET_E_REDIRECT_FAILED;
    }
    if (TimeLeft() == 0)
        return LogTimeout(target, L"redirect");
    return LoadXmlHop(target, out, kFlagShowMessages | kFlagCheckOnline, redirectsLeft - 1);
}

HRESULT CKvHttpFile::LoadXmlFromFile(const CString& path, IXMLDOMDocument** out)
{
    if (!out)
        return E_INVALIDARG;
    try {
        CComPtr<IXMLDOMDocument> document;
        if (FAILED(CreateXmlDocument(document)) || !document)
            return E_FAIL;
        PrepareXmlDocument(document);

        CFileFind find;
        const BOOL found = find.FindFile(path);
        find.Close();
        if (!found)
            return E_FAIL;

        // The parser does not honour the ban on document type declarations: an answer that
        // carries one is refused before its entities can expand.
        std::string bytes;
        if (!ReadWholeFile(path, bytes)
            || XmlBytesDeclareDtd(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()))
            return E_FAIL;

        VARIANT_BOOL loaded = VARIANT_FALSE;
        const HRESULT hr = document->load(CComVariant(path), &loaded);
        CComPtr<IXMLDOMDocumentType> doctype;
        if (FAILED(hr) || loaded != VARIANT_TRUE
            || (SUCCEEDED(document->get_doctype(&doctype)) && doctype))
            return E_FAIL;

        ::DeleteFileW(path);
        LOG_WRITE_XML(document);
        *out = document.Detach();
        return hr;
    } catch (...) {
        return KvTransferResultOfCaughtException({});
    }
}

// ---------------------------------------------------------------------------------------------

void CKvHttpFile::SetRequestHeaders(IXMLHTTPRequest* request, BOOL sendIfModifiedSince)
{
    if (!request)
        return;
    CRequestOptions options;
    options.m_strUserAgent = m_strUserAgent;
    options.m_strMandant = m_strMandant;
    options.m_strService = m_strService;
    options.m_bSendIfModifiedSince = sendIfModifiedSince ? 1 : 0;

    CMapStringToString headers;
    BuildRequestHeaders(headers, options);
    for (LPCWSTR name : kHeaderOrder) {
        CString value;
        if (headers.Lookup(name, value) && !value.IsEmpty())
            request->setRequestHeader(CComBSTR(name), CComBSTR(value));
    }
}

void CKvHttpFile::BuildRequestHeaders(CMapStringToString& headers, const CRequestOptions& options)
{
    if (options.m_bSendIfModifiedSince)
        headers.SetAt(L"If-Modified-Since", kModifiedSince);
    if (!options.m_strMandant.IsEmpty())
        headers.SetAt(L"X-KRV-Mandant", options.m_strMandant);
    if (!options.m_strService.IsEmpty())
        headers.SetAt(L"X-KRV-Service", options.m_strService);
    if (!options.m_strUserAgent.IsEmpty())
        headers.SetAt(L"User-Agent", options.m_strUserAgent);
    headers.SetAt(L"X-KRV-Version", GetProductVersion(GetModuleFilePath(AfxGetInstanceHandle())));
    if (options.m_dwLanguageId != 0) {
        const LANGID language = static_cast<LANGID>(options.m_dwLanguageId);
        CString code;
        code.Format(L"%s_%s", GetLanguagePrimary(language, TRUE), GetLanguageCountry(language, TRUE));
        headers.SetAt(L"X-KRV-Language", code);
    }
    headers.SetAt(L"X-KRV-User-Agent", CKvSystemManager::GetUserAgent());
}

void CKvHttpFile::PrimeHttpsHost(CString url)
{
    const CUrlParts parts(url);
    if (!parts.IsHttps())
        return;
    const CString& host = parts.server;
    CStringList& primed = GetPrimedHosts();
    if (primed.Find(host))
        return;

    // Only the scheme and the host are opened.
    CString start(url);
    const int at = host.IsEmpty() ? -1 : url.Find(host);
    if (at >= 0)
        start = url.Left(at + host.GetLength());
    BasicLog_Write(g_pBasicLog, LOG_DEBUG, L"PrimeHttpsHost: %s", static_cast<LPCWSTR>(MaskedUrl(start)));

    // The hidden login dialog opens the start address once; the host counts as primed after
    // the dialog is gone (its browser is a transfer object too, and the last one to go
    // empties the host lists).
    CKvLoginDlg::PrimeHost(start);
    GetPrimedHosts().AddTail(host);
}

CString CKvHttpFile::ResolveRedirect(CString url)
{
    CStringArray lines;
    QueryRemoteInfo(url, &m_TransferState.m_RemoteStatus, &lines, INTERNET_FLAG_NO_AUTO_REDIRECT);
    m_TransferState.Reset();
    const CString location = FindLocationHeader(lines);
    return location.IsEmpty() ? url : location;
}

CString CKvHttpFile::FindLocationHeader(CStringArray& lines)
{
    // Matched by the header's name, so that a value that merely mentions a location (a link,
    // another header's text) is not taken for one.
    CString result;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString value;
        if (HeaderValue(lines[i], L"Content-Location", value)) {
            result = value;
        } else if (HeaderValue(lines[i], L"Location", value)) {
            result = value;
            break;
        }
    }
    return result;
}

CString CKvHttpFile::GetLocationFromResponse(CHttpFile* request)
{
    if (!request)
        return CString();
    CString raw;
    if (!request->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw))
        return CString();
    CStringArray lines;
    SplitString(lines, raw, TRUE, L"\r\n");
    return FindLocationHeader(lines);
}

CKvHttpFile::XmlHttpSource CKvHttpFile::SetXmlHttpSource(XmlHttpSource source)
{
    const XmlHttpSource previous = g_pfnXmlHttpSource;
    g_pfnXmlHttpSource = source ? source : CreateXmlHttpRequest;
    return previous;
}
