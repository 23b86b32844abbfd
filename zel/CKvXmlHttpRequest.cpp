#include "zel/CKvXmlHttpRequest.h"

#include <algorithm>
#include <memory>
#include <new>

#include "classlib/KvQueryInterface.h"
#include "logging/basic_log.h"
#include "zel/CKvInternetRequest.h"
#include "zel/CKvTransferBounds.h"
#include "zel/CKvXmlTransfer.h"
#include "zel/KvGlobal.h"
#include "zel/KvSystemManager.h"
#include "zel/KvXmlLimits.h"
#include "zel/xmlhelper.h"

namespace {

HRESULT Text(const CString& text, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = ::SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
    return *value ? S_OK : E_OUTOFMEMORY;
}

// The body as text: by its byte-order mark, else as UTF-8.
CString DecodeBody(const std::string& body)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(body.data());
    const size_t size = body.size();
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff))) {
        const bool swap = bytes[0] == 0xfe;
        CString text;
        for (size_t i = 2; i + 1 < size; i += 2)
            text += static_cast<wchar_t>(swap ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
        return text;
    }
    const size_t skip = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    const int length = static_cast<int>(size - skip);
    if (length <= 0)
        return CString();
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, body.data() + skip, length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(chars, 0)), L'\0');
    if (chars > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, body.data() + skip, length, &wide[0], chars);
    return CString(wide.c_str(), static_cast<int>(wide.size()));
}

HRESULT NewStream(const std::string& body, IStream** stream)
{
    *stream = nullptr;
    CComPtr<IStream> created;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &created)) || !created)
        return E_OUTOFMEMORY;
    ULONG written = 0;
    if (!body.empty() && (FAILED(created->Write(body.data(), static_cast<ULONG>(body.size()), &written))
                          || written != body.size()))
        return E_OUTOFMEMORY;
    const LARGE_INTEGER start = {};
    created->Seek(start, STREAM_SEEK_SET, nullptr);
    *stream = created.Detach();
    return S_OK;
}

} // namespace

HRESULT CKvXmlHttpRequest::Create(CComPtr<IXMLHTTPRequest>& request)
{
    request.Release();
    request.Attach(new (std::nothrow) CKvXmlHttpRequest);
    return request ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKvXmlHttpRequest::QueryInterface(REFIID iid, void** out)
{
    static const KvInterfaceEntry kInterfaces[] = {
        KvInterfaceEntryOf<CKvXmlHttpRequest, IXMLHTTPRequest>(IID_IUnknown),
        KvInterfaceEntryOf<CKvXmlHttpRequest, IXMLHTTPRequest>(IID_IDispatch),
        KvInterfaceEntryOf<CKvXmlHttpRequest, IXMLHTTPRequest>(__uuidof(IXMLHTTPRequest)),
    };
    return KvQueryInterface(this, kInterfaces, iid, out);
}

ULONG CKvXmlHttpRequest::AddRef()
{
    return m_refs.AddRef();
}

ULONG CKvXmlHttpRequest::Release()
{
    return m_refs.Release([this] { delete this; });
}

HRESULT CKvXmlHttpRequest::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CKvXmlHttpRequest::open(BSTR method, BSTR url, VARIANT, VARIANT, VARIANT)
{
    if (!method || !url || !*url)
        return E_INVALIDARG;
    ForgetAnswer();
    m_method = method;
    m_method.MakeUpper();
    m_url = url;
    m_headers.clear();
    m_state = 1;
    return S_OK;
}

HRESULT CKvXmlHttpRequest::setRequestHeader(BSTR name, BSTR value)
{
    if (m_state != 1)
        return E_UNEXPECTED;
    if (!name || !*name)
        return E_INVALIDARG;
    m_headers.emplace_back(CString(name), CString(value ? value : L""));
    return S_OK;
}

HRESULT CKvXmlHttpRequest::getResponseHeader(BSTR name, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    if (!name)
        return E_INVALIDARG;
    CStringArray lines;
    SplitString(lines, m_responseHeaders, TRUE, L"\r\n");
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const int colon = lines[i].Find(L':');
        if (colon <= 0)
            continue;
        CString header = lines[i].Left(colon);
        header.Trim();
        if (header.CompareNoCase(name) != 0)
            continue;
        CString text = lines[i].Mid(colon + 1);
        text.Trim();
        return Text(text, value);
    }
    const HRESULT hr = Text(CString(), value);
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CKvXmlHttpRequest::getAllResponseHeaders(BSTR* value)
{
    return Text(m_responseHeaders, value);
}

HRESULT CKvXmlHttpRequest::send(VARIANT)
{
    if (m_state != 1 && m_state != 4)
        return E_UNEXPECTED;
    ForgetAnswer();
    m_state = 4;
    CKvXmlTransfer transfer;
    DWORD service = AFX_INET_SERVICE_UNK;
    if (!AfxParseURL(m_url, service, transfer.server, transfer.object, transfer.port)
        || (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS))
        return E_INVALIDARG;
    transfer.secure = service == AFX_INET_SERVICE_HTTPS;
    transfer.method = m_method;
    transfer.agent = CKvSystemManager::GetUserAgent();
    for (const auto& header : m_headers)
        if (header.first.CompareNoCase(L"User-Agent") == 0)
            transfer.agent = header.second;
    transfer.headerLines = HeaderLines();
    // Bounded by itself too when used outside an XML request.
    const KvXmlLimits limits = GetXmlLimits();
    const CKvTransferBounds bounds(limits.timeoutMs, limits.maxAnswerBytes);
    const ULONGLONG limit = CKvTransferBounds::MaxBytes();
    CKvInternetRequest remote(true);
    transfer.Run(remote);
    if (transfer.announced > limit)
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"XML answer of %I64u bytes refused: more than %I64u", transfer.announced,
                       limit);
    else if (transfer.hr == kXmlTooLargeResult)
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"XML answer of more than %I64u bytes refused", limit);
    if (FAILED(transfer.hr))
        return transfer.hr;
    m_status = transfer.status;
    m_statusText = transfer.statusText;
    m_responseHeaders = transfer.headers;
    m_body.swap(transfer.body);
    return S_OK;
}

CString CKvXmlHttpRequest::HeaderLines() const
{
    CString lines;
    for (const auto& header : m_headers)
        if (header.first.CompareNoCase(L"User-Agent") != 0)
            lines += header.first + L": " + header.second + L"\r\n";
    return lines;
}

void CKvXmlHttpRequest::ForgetAnswer()
{
    m_status = 0;
    m_statusText.Empty();
    m_responseHeaders.Empty();
    std::string().swap(m_body);
}

HRESULT CKvXmlHttpRequest::abort()
{
    ForgetAnswer();
    m_state = 0;
    return S_OK;
}

HRESULT CKvXmlHttpRequest::get_status(__LONG32* value)
{
    if (!value)
        return E_POINTER;
    *value = m_status;
    return S_OK;
}

HRESULT CKvXmlHttpRequest::get_statusText(BSTR* value)
{
    return Text(m_statusText, value);
}

HRESULT CKvXmlHttpRequest::get_responseXML(IDispatch** value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    try {
        CComPtr<IXMLDOMDocument> document;
        HRESULT hr = CreateXmlDocument(document);
        if (FAILED(hr) || !document)
            return FAILED(hr) ? hr : E_FAIL;
        PrepareXmlDocument(document);
        CComPtr<IStream> stream;
        hr = NewStream(m_body, &stream);
        if (FAILED(hr))
            return hr;
        CComVariant source;
        source.vt = VT_UNKNOWN;
        source.punkVal = stream.Detach();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        document->load(source, &loaded);   // a body that is no document shows in parseError
        return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(value));
    } catch (CException* e) {
        e->Delete();
        return E_FAIL;
    }
}

HRESULT CKvXmlHttpRequest::get_responseText(BSTR* value)
{
    try {
        return Text(DecodeBody(m_body), value);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CKvXmlHttpRequest::get_responseBody(VARIANT* value)
{
    if (!value)
        return E_POINTER;
    ::VariantInit(value);
    SAFEARRAY* bytes = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(m_body.size()));
    if (!bytes)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    if (SUCCEEDED(::SafeArrayAccessData(bytes, &data))) {
        std::copy(m_body.begin(), m_body.end(), static_cast<char*>(data));
        ::SafeArrayUnaccessData(bytes);
    }
    value->vt = VT_ARRAY | VT_UI1;
    value->parray = bytes;
    return S_OK;
}

HRESULT CKvXmlHttpRequest::get_responseStream(VARIANT* value)
{
    if (!value)
        return E_POINTER;
    ::VariantInit(value);
    IStream* stream = nullptr;
    const HRESULT hr = NewStream(m_body, &stream);
    if (FAILED(hr))
        return hr;
    value->vt = VT_UNKNOWN;
    value->punkVal = stream;
    return S_OK;
}

HRESULT CKvXmlHttpRequest::get_readyState(__LONG32* value)
{
    if (!value)
        return E_POINTER;
    *value = m_state;
    return S_OK;
}
