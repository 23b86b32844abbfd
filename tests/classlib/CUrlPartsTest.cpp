#include "classlib/classlib.h"

#include <gtest/gtest.h>

namespace {

struct PartsCase {
    const wchar_t* url;
    DWORD service;
    const wchar_t* server;
    const wchar_t* object;
    INTERNET_PORT port;
    bool parsed;
    bool web;
    bool https;
};

TEST(CUrlParts, SplitsOnceAndNamesTheKindOfUrl)
{
    const PartsCase cases[] = {
        {L"http://127.0.0.1:8080/a?b=1", AFX_INET_SERVICE_HTTP, L"127.0.0.1", L"/a?b=1", 8080, true, true, false},
        {L"https://example.com", AFX_INET_SERVICE_HTTPS, L"example.com", L"/", 443, true, true, true},
        {L"ftp://files.example.com/pub", AFX_INET_SERVICE_FTP, L"files.example.com", L"/pub", 21, true, false, false},
        {L"example.com/path", AFX_INET_SERVICE_UNK, L"", L"", 0, false, false, false},
        {L"", AFX_INET_SERVICE_UNK, L"", L"", 0, false, false, false},
        {nullptr, AFX_INET_SERVICE_UNK, L"", L"", 0, false, false, false},
    };
    for (const auto& c : cases) {
        const CUrlParts parts(c.url);
        const wchar_t* const name = c.url ? c.url : L"(null)";
        EXPECT_EQ(c.service, parts.service) << name;
        EXPECT_STREQ(c.server, parts.server) << name;
        EXPECT_STREQ(c.object, parts.object) << name;
        EXPECT_EQ(c.port, parts.port) << name;
        EXPECT_EQ(c.parsed, parts.IsParsed()) << name;
        EXPECT_EQ(c.web, parts.IsWeb()) << name;
        EXPECT_EQ(c.https, parts.IsHttps()) << name;
    }
}

} // namespace
