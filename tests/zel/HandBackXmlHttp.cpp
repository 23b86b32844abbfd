#include "HandBackXmlHttp.h"

#include "classlib/classlib.h"
#include "support/FakeXmlHttpRequest.h"

#include <wininet.h>

namespace {

HandBackSettings g_settings;

struct Handle {
    HINTERNET h = nullptr;
    ~Handle() { if (h) ::InternetCloseHandle(h); }
};

std::wstring Header(HINTERNET request, DWORD query)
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

std::wstring FromUtf8(const std::string& bytes)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

// The answer fields of the fake are filled by a real request; no document is parsed here, so
// the caller parses the answer's text.
class HandBackRequest : public FakeXmlHttpRequest
{
public:
    HandBackRequest()
    {
        status = 0;
        statusText.clear();
    }

    HRESULT WINAPI open(BSTR, BSTR url, VARIANT, VARIANT, VARIANT) override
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
        std::wstring lines;
        for (const auto& header : requestHeaders)
            lines += header.first + L": " + header.second + L"\r\n";
        if (!lines.empty())
            ::HttpAddRequestHeadersW(request.h, lines.c_str(), static_cast<DWORD>(-1),
                                     HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
        if (!::HttpSendRequestW(request.h, nullptr, 0, nullptr, 0))
            return INET_E_DOWNLOAD_FAILURE;   // no answer: the status stays 0

        DWORD code = 0;
        DWORD size = sizeof(code);
        ::HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr);
        status = static_cast<long>(code);
        m_location = Header(request.h, HTTP_QUERY_LOCATION);
        headers = Header(request.h, HTTP_QUERY_RAW_HEADERS_CRLF);
        std::string body;
        char buffer[4096];
        DWORD read = 0;
        while (::InternetReadFile(request.h, buffer, sizeof(buffer), &read) && read > 0)
            body.append(buffer, read);
        responseText = FromUtf8(body);
        // A redirect this component will not follow.
        return status >= 300 && status < 400 ? E_ACCESSDENIED : S_OK;
    }

    HRESULT WINAPI getResponseHeader(BSTR name, BSTR* value) override
    {
        if (name && _wcsicmp(name, L"Location") == 0 && !m_location.empty())
            return Text(m_location, S_OK, value);
        return Text(L"", S_FALSE, value);
    }

private:
    std::wstring m_url;
    bool m_https = false;
    std::wstring m_host;
    INTERNET_PORT m_port = 0;
    std::wstring m_object;
    std::wstring m_location;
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
