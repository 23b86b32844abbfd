// XML requests of the transfer object: a GET through the system's XMLHTTP component with the
// module's request headers, the https priming, redirects the component hands back, and the
// fallback that parses a downloaded copy of an answer the component could not read.
#include "zel/KvHttpFile.h"

#include <shlobj.h>
#include <urlmon.h>

#include "app/KvLanguage.h"
#include "logging/basic_log.h"
#include "zel/KvComCreate.h"
#include "zel/KvGlobal.h"
#include "zel/KvLoginDlg.h"
#include "zel/KvSystemManager.h"
#include "zel/xmlhelper.h"

namespace {

// The result of a transfer that found the computer offline or failed inside WinINet.
constexpr HRESULT kOfflineResult = static_cast<HRESULT>(0x800C04C6);

// What every XML request sends as "If-Modified-Since", written as the services expect it.
constexpr LPCWSTR kModifiedSince = L"Sat, 1 Jan 2000 00:00:00 GTM";

// The headers in the order in which they are set on the request.
constexpr LPCWSTR kHeaderOrder[] = {
    L"If-Modified-Since", L"X-KRV-Mandant", L"X-KRV-Service", L"User-Agent",
    L"X-KRV-Version",     L"X-KRV-Language", L"X-KRV-User-Agent",
};

HRESULT CreateXmlHttpRequest(CComPtr<IXMLHTTPRequest>& request)
{
    return CoCreateCOMObject(request, GetXmlHttpProgIds());
}

CKvHttpFile::XmlHttpSource g_pfnXmlHttpSource = CreateXmlHttpRequest;

DWORD ServiceOf(const CString& url)
{
    DWORD service = AFX_INET_SERVICE_UNK;
    CString server;
    CString object;
    INTERNET_PORT port = 0;
    return AfxParseURL(url, service, server, object, port) ? service : AFX_INET_SERVICE_UNK;
}

bool IsHttpsUrl(const CString& url)
{
    return ServiceOf(url) == AFX_INET_SERVICE_HTTPS;
}

bool IsWebUrl(const CString& url)
{
    const DWORD service = ServiceOf(url);
    return service == AFX_INET_SERVICE_HTTP || service == AFX_INET_SERVICE_HTTPS;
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

// The whole file, or nothing when it cannot be read.
bool ReadWholeFile(const CString& path, std::string& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    try {
        const ULONGLONG length = file.GetLength();
        if (length > 0x7fffffff)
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

HRESULT CKvHttpFile::LoadXML(CString& url, IXMLDOMDocument** out, DWORD flags)
{
    return LoadXmlHop(url, out, flags, kMaxRedirects);
}

HRESULT CKvHttpFile::LoadXmlHop(const CString& url, IXMLDOMDocument** out, DWORD flags, int redirectsLeft)
{
    if (url.IsEmpty() || !out)
        return E_INVALIDARG;

    CString line;
    line.Format(L"LoadXML:\n\tURL: %s\n", MaskedUrl(url));
    LOG_WRITE(line);

    // Keep the caller's windows drawn while the request blocks.
    PumpMessages(WM_PAINT, WM_PAINT);

    if ((flags & kFlagCheckOnline)
        && CKvSystemManager::IsOffline(url, (flags & kFlagShowMessages) ? TRUE : FALSE, TRUE, nullptr))
        return kOfflineResult;

    HRESULT hr = S_OK;
    CString redirectTarget;
    CComPtr<IXMLDOMDocument> document;
    try {
        CComPtr<IXMLHTTPRequest> request;
        hr = g_pfnXmlHttpSource(request);
        if (SUCCEEDED(hr) && !request)
            hr = E_FAIL;
        if (FAILED(hr))
            return hr;

        CComVariant async;
        async.vt = VT_I2;
        async.iVal = 0;
        const CComVariant noUser(L"");
        const CComVariant noPassword(L"");
        hr = request->open(CComBSTR(L"GET"), CComBSTR(url), async, noUser, noPassword);
        if (FAILED(hr))
            return hr;

        SetRequestHeaders(request, TRUE);

        VARIANT noBody;
        ::VariantInit(&noBody);
        hr = request->send(noBody);
        if (FAILED(hr)) {
            if (IsHttpsUrl(url)) {
                // The first contact with an https host can fail until the browser has opened it.
                PrimeHttpsHost(url);
                hr = request->send(noBody);
                if (FAILED(hr))
                    return hr;
            } else {
                CComBSTR headers;   // fetched so that the status is the answer's; not used
                hr = request->getAllResponseHeaders(&headers);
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
            }
        }

        if (redirectTarget.IsEmpty()) {
            bool unreadable = false;
            try {
                GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR);
            } catch (CException* e) {
                e->Delete();
                unreadable = true;
            }
            if (unreadable) {
                document.Release();
                // Parse a downloaded copy of the answer instead.
                CString folder = GetSpecialFolderPath(CSIDL_INTERNET_CACHE);
                CString target(url);
                CString path;
                hr = Download(target, folder, TRUE, &path, kFlagShowMessages | kFlagCheckOnline);
                if (FAILED(hr))
                    return hr;
                if (path.IsEmpty())
                    return E_FAIL;
                hr = LoadXmlFromFile(path, &document);
                if (FAILED(hr))
                    return hr;
            }
        }
    } catch (CInternetException* e) {
        LOG_WRITE(CKvSystemManager::GetWinINetErrorText(e->m_dwError));
        e->Delete();
        return FailureOr(hr, kOfflineResult);
    } catch (CException* e) {
        e->Delete();
        return FailureOr(hr, E_FAIL);
    } catch (...) {
        return FailureOr(hr, E_FAIL);
    }

    if (!redirectTarget.IsEmpty()) {
        // Only to another web address: a server must not make the module read a local file
        // or another kind of resource as its answer.
        if (!IsWebUrl(redirectTarget)) {
            line.Format(L"LoadXML: redirect to a non-web address refused:\n\t%s\n", MaskedUrl(redirectTarget));
            LOG_WRITE(line);
            return INET_E_REDIRECT_FAILED;
        }
        // Every redirect is a new request; a chain that comes back to an earlier address
        // must end.
        if (redirectsLeft <= 0) {
            line.Format(L"LoadXML: more than %d redirects in a row, stopped at:\n\t%s\n", kMaxRedirects,
                        MaskedUrl(redirectTarget));
            LOG_WRITE(line);
            return INET_E_REDIRECT_FAILED;
        }
        return LoadXmlHop(redirectTarget, out, kFlagShowMessages | kFlagCheckOnline, redirectsLeft - 1);
    }

    if (!document)
        return FailureOr(hr, E_FAIL);
    *out = document.Detach();
    return hr;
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
    } catch (CException* e) {
        e->Delete();
        return E_FAIL;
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
    DWORD service = AFX_INET_SERVICE_UNK;
    CString host;
    CString object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(url, service, host, object, port) || service != AFX_INET_SERVICE_HTTPS)
        return;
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
