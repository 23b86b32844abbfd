// Splitting URLs into service, server, object and port.
#include "classlib/classlib.h"

#include "support/CStringPrinter.h"

#include <gtest/gtest.h>

TEST(AfxParseURL, PartsOfKnownServices)
{
    struct Case { const wchar_t* url; DWORD service; const wchar_t* server; const wchar_t* object; INTERNET_PORT port; };
    const Case cases[] = {
        { L"http://localhost/services/rest/?method=x&a=1", AFX_INET_SERVICE_HTTP, L"localhost", L"/services/rest/?method=x&a=1", 80 },
        { L"https://127.0.0.1:8443/a/b.jpg", AFX_INET_SERVICE_HTTPS, L"127.0.0.1", L"/a/b.jpg", 8443 },
        { L"http://localhost", AFX_INET_SERVICE_HTTP, L"localhost", L"/", 80 },
        { L"ftp://srv/f.txt", AFX_INET_SERVICE_FTP, L"srv", L"/f.txt", 21 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
        DWORD service = 0;
        CString server, object;
        INTERNET_PORT port = 0;
        EXPECT_TRUE(AfxParseURL(c.url, service, server, object, port));
        EXPECT_EQ(service, c.service);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(port, c.port);
    }
}

TEST(AfxParseURL, EmptyOrUnknown)
{
    DWORD service = 0;
    CString server = L"old", object = L"old";
    INTERNET_PORT port = 1;
    EXPECT_FALSE(AfxParseURL(L"", service, server, object, port));
    EXPECT_EQ(service, AFX_INET_SERVICE_UNK);
    EXPECT_EQ(server, L"");
    EXPECT_EQ(object, L"");
    EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
    EXPECT_FALSE(AfxParseURL(L"no url at all", service, server, object, port));
}
