#include "HandBackXmlHttp.h"

#include "classlib/classlib.h"

#include <wininet.h>

namespace {

HandBackSettings g_settings;

struct Handle {
    HINTERNET h = nullptr;
    ~Handle() { if (h) ::InternetCloseHandle(h); }
};

HRESULT Text(const std::wstring& text, HRESULT hr, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value ? hr : E_OUTOFMEMORY;
}

class HandBackRequest : public IXMLHTTPRequest
{
public:
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLHTTPRequest)) {
            *out = static_cast<IXMLHTTPRequest*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG WINAPI Release() override
    {
        const LONG refs = ::InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    HRESULT WINAPI GetTypeInfoCount(UINT* count) override { if (count) *count = 0; return S_OK; }
    HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT WINAPI Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT WINAPI open(BSTR method, BSTR url, VARIANT, VARIANT, VARIANT) override
    {
        m_url = url ? url : L"";
        g_settings.opened.push_back(m_url);
        URL_COMPONENTSW parts = {};
        parts.dwStructSize = sizeof(parts);
        parts.dwHostNameLength = 1;
        parts.dwUrlPathLength = 1;
        parts.dwExtraInfoLength = 1;
        if (!::InternetCrackUrlW(m_url.c_str(), 0, 0, &parts))
            return E_INVALIDARG;
        m_https = parts.nScheme == INTERNET_SCHEME_HTTPS;
        m_host.assign(parts.lpszHostName, parts.dwHostNameLength);
        m_port = parts.nPort;
        m_object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
        m_object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        return S_OK;
    }
    HRESULT WINAPI setRequestHeader(BSTR name, BSTR value) override
    {
        m_headers += std::wstring(name ? name : L"") + L": " + (value ? value : L"") + L"\r\n";
        return S_OK;
    }
    HRESULT WINAPI send(VARIANT) override
    {
        if (m_https && g_settings.failingHttpsSends > 0) {
            --g_settings.failingHttpsSends;
            return INET_E_DOWNLOAD_FAILURE;
        }
        Handle session, connection, request;
        session.h = ::InternetOpenW(L"HandBack", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        connection.h = ::InternetConnectW(session.h, m_host.c_str(), m_port, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
        request.h = ::HttpOpenRequestW(connection.h, L"GET", m_object.c_str(), nullptr, nullptr, nullptr,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE
                                           | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES,
                                       0);
        if (!request.h)
            return INET_E_DOWNLOAD_FAILURE;
        if (!m_headers.empty())
            ::HttpAddRequestHeadersW(request.h, m_headers.c_str(), static_cast<DWORD>(-1),
                                     HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
        if (!::HttpSendRequestW(request.h, nullptr, 0, nullptr, 0))
            return INET_E_DOWNLOAD_FAILURE;   // no answer: the status stays 0

        DWORD status = 0;
        DWORD size = sizeof(status);
        ::HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
        m_status = static_cast<long>(status);
        m_location = Header(request.h, HTTP_QUERY_LOCATION);
        m_rawHeaders = Header(request.h, HTTP_QUERY_RAW_HEADERS_CRLF);
        std::string body;
        char buffer[4096];
        DWORD read = 0;
        while (::InternetReadFile(request.h, buffer, sizeof(buffer), &read) && read > 0)
            body.append(buffer, read);
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, body.data(), static_cast<int>(body.size()), nullptr, 0);
        m_text.assign(static_cast<size_t>(length), L'\0');
        if (length > 0)
            ::MultiByteToWideChar(CP_UTF8, 0, body.data(), static_cast<int>(body.size()), &m_text[0], length);
        // A redirect this component will not follow.
        return m_status >= 300 && m_status < 400 ? E_ACCESSDENIED : S_OK;
    }
    HRESULT WINAPI abort() override { return S_OK; }
    HRESULT WINAPI getResponseHeader(BSTR name, BSTR* value) override
    {
        if (name && _wcsicmp(name, L"Location") == 0 && !m_location.empty())
            return Text(m_location, S_OK, value);
        return Text(L"", S_FALSE, value);
    }
    HRESULT WINAPI getAllResponseHeaders(BSTR* value) override { return Text(m_rawHeaders, S_OK, value); }
    HRESULT WINAPI get_status(__LONG32* value) override
    {
        if (!value)
            return E_POINTER;
        *value = m_status;
        return S_OK;
    }
    HRESULT WINAPI get_statusText(BSTR* value) override { return Text(L"", S_OK, value); }
    HRESULT WINAPI get_responseXML(IDispatch** value) override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;   // the caller parses the text
        return S_OK;
    }
    HRESULT WINAPI get_responseText(BSTR* value) override { return Text(m_text, S_OK, value); }
    HRESULT WINAPI get_responseBody(VARIANT*) override { return E_NOTIMPL; }
    HRESULT WINAPI get_responseStream(VARIANT*) override { return E_NOTIMPL; }
    HRESULT WINAPI get_readyState(__LONG32* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 4;
        return S_OK;
    }
    HRESULT WINAPI put_onreadystatechange(IDispatch*) override { return S_OK; }

private:
    static std::wstring Header(HINTERNET request, DWORD query)
    {
        DWORD bytes = 0;
        ::HttpQueryInfoW(request, query, nullptr, &bytes, nullptr);
        if (bytes == 0)
            return std::wstring();
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (!::HttpQueryInfoW(request, query, &text[0], &bytes, nullptr))
            return std::wstring();
        text.resize(bytes / sizeof(wchar_t));
        return text;
    }

    LONG m_refs = 1;
    std::wstring m_url;
    bool m_https = false;
    std::wstring m_host;
    INTERNET_PORT m_port = 0;
    std::wstring m_object;
    std::wstring m_headers;
    long m_status = 0;
    std::wstring m_location;
    std::wstring m_rawHeaders;
    std::wstring m_text;
};

} // namespace

HandBackSettings& HandBack()
{
    return g_settings;
}

void ResetHandBack()
{
    g_settings = HandBackSettings();
}

HRESULT CreateHandBackRequest(CComPtr<IXMLHTTPRequest>& request)
{
    ++g_settings.created;
    request.Attach(new HandBackRequest);
    return S_OK;
}
