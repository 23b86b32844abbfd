#include "classlib/classlib.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const wchar_t* url;
    BOOL parsed;
    DWORD service;
    const wchar_t* server;
    const wchar_t* object;
    INTERNET_PORT port;
};

TEST(AfxParseURL, SplitsUrls)
{
    const UrlCase cases[] = {
        {L"http://example.com/services/rest/?method=x&a=1", TRUE, AFX_INET_SERVICE_HTTP, L"example.com",
         L"/services/rest/?method=x&a=1", 80},
        {L"https://up.example.com:8443/upload", TRUE, AFX_INET_SERVICE_HTTPS, L"up.example.com", L"/upload", 8443},
        {L"https://example.com", TRUE, AFX_INET_SERVICE_HTTPS, L"example.com", L"/", 443},
        {L"http://127.0.0.1:8080", TRUE, AFX_INET_SERVICE_HTTP, L"127.0.0.1", L"/", 8080},
        {L"ftp://files.example.com/pub/a.zip", TRUE, AFX_INET_SERVICE_FTP, L"files.example.com", L"/pub/a.zip", 21},
        {L"example.com/path", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
        {L"", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
        {nullptr, FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
    };
    for (const auto& c : cases) {
        DWORD service = 12345;
        CString server(L"old");
        CString object(L"old");
        INTERNET_PORT port = 1;
        EXPECT_EQ(c.parsed, AfxParseURL(c.url, service, server, object, port)) << (c.url ? c.url : L"(null)");
        EXPECT_EQ(c.service, service) << (c.url ? c.url : L"(null)");
        EXPECT_STREQ(c.server, server) << (c.url ? c.url : L"(null)");
        EXPECT_STREQ(c.object, object) << (c.url ? c.url : L"(null)");
        EXPECT_EQ(c.port, port) << (c.url ? c.url : L"(null)");
    }
}

} // namespace
