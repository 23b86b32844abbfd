// The module's request headers: which enter the map, which are set, and in which order.
#include "XmlRequestTestSupport.h"
#include "support/FakeXmlHttpRequest.h"

#include <utility>
#include <vector>

namespace {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

// The test program's version resource: product version 2.1.0.33, language 0x0407.
const wchar_t kVersion[] = L"2.1.0.33";

// The marker tells an absent header from one entered with an empty value, which a plain lookup
// into an empty string would not.
CString Value(const CMapStringToString& map, LPCWSTR name)
{
    CString value;
    return map.Lookup(name, value) ? value : CString(L"<none>");
}

TEST(BuildRequestHeaders, EntersTheHeadersTheRecordAsksFor)
{
    CKvHttpFile::CRequestOptions options;
    options.m_strUserAgent = L"Agent/1";
    options.m_strService = L"photos";
    options.m_dwLanguageId = 0x0407;
    options.m_bSendIfModifiedSince = 1;
    CMapStringToString map;
    CKvHttpFile::BuildRequestHeaders(map, options);

    // Mandant is not set above, yet it is among the seven: it comes from the record's own start
    // values. The count also catches a header nobody asked for.
    EXPECT_EQ(map.GetCount(), 7);
    EXPECT_EQ(Value(map, L"If-Modified-Since"), CString(L"Sat, 1 Jan 2000 00:00:00 GTM"));
    EXPECT_EQ(Value(map, L"X-KRV-Mandant"), CString(L"korva"));
    EXPECT_EQ(Value(map, L"X-KRV-Service"), CString(L"photos"));
    EXPECT_EQ(Value(map, L"User-Agent"), CString(L"Agent/1"));
    EXPECT_EQ(Value(map, L"X-KRV-Version"), CString(kVersion));
    EXPECT_EQ(Value(map, L"X-KRV-Language"), CString(L"de_DE"));
    EXPECT_EQ(Value(map, L"X-KRV-User-Agent"), CKvSystemManager::GetUserAgent());
}

TEST(BuildRequestHeaders, LeavesOutWhatTheRecordDoesNotHold)
{
    CKvHttpFile::CRequestOptions options;
    // Mandant and language have to be cleared by hand, because a new record already holds both.
    options.m_strMandant.Empty();
    options.m_dwLanguageId = 0;
    CMapStringToString map;
    CKvHttpFile::BuildRequestHeaders(map, options);

    // The two that remain are the version and X-KRV-User-Agent, which do not depend on the record.
    EXPECT_EQ(map.GetCount(), 2);
    for (LPCWSTR absent : {L"If-Modified-Since", L"X-KRV-Mandant", L"X-KRV-Service", L"User-Agent",
                           L"X-KRV-Language"})
        EXPECT_EQ(Value(map, absent), CString(L"<none>")) << absent;
    EXPECT_EQ(Value(map, L"X-KRV-Version"), CString(kVersion));
}

// Pins the start values the two tests above rely on; a changed default would alter their header
// counts.
TEST(BuildRequestHeaders, TheRecordStartsWithTheModulesMandantAndLanguage)
{
    const CKvHttpFile::CRequestOptions options;
    EXPECT_EQ(options.m_strMandant, CString(L"korva"));
    EXPECT_EQ(options.m_dwLanguageId, 0x0407u);
    EXPECT_EQ(options.m_bSendIfModifiedSince, 0u);
    EXPECT_TRUE(options.m_strUserAgent.IsEmpty());
    EXPECT_TRUE(options.m_strService.IsEmpty());
}

class SetRequestHeadersTest : public XmlRequestTest
{
protected:
    Headers Set(BOOL sendIfModifiedSince)
    {
        CComPtr<IXMLHTTPRequest> request;
        FakeXmlHttpRequest* fake = new FakeXmlHttpRequest;
        // Attach takes over the object's first reference without adding one. The raw pointer stays
        // valid until the CComPtr goes out of scope, and the return value is built before that.
        request.Attach(fake);
        file->SetRequestHeaders(request, sendIfModifiedSince);
        return fake->requestHeaders;
    }
    static std::vector<std::wstring> Names(const Headers& headers)
    {
        std::vector<std::wstring> names;
        for (const auto& header : headers)
            names.push_back(header.first);
        return names;
    }
};

TEST_F(SetRequestHeadersTest, SetsTheHeadersInTheirOrder)
{
    // Comes before the values are set, and the calls after it still give the full list.
    file->SetRequestHeaders(nullptr, TRUE);   // no request: nothing to set, nothing touched
    file->SetMandant(L"Studio");
    file->m_strService = L"photos";
    const Headers headers = Set(TRUE);
    const std::vector<std::wstring> expected = {L"If-Modified-Since", L"X-KRV-Mandant", L"X-KRV-Service",
                                                L"User-Agent", L"X-KRV-Version", L"X-KRV-Language",
                                                L"X-KRV-User-Agent"};
    EXPECT_EQ(Names(headers), expected);
    // Stops the test on a list of the wrong length, since the indexing below would otherwise read
    // past its end.
    ASSERT_EQ(headers.size(), expected.size());
    // SetMandant was given Studio, but the header carries it in lower case.
    EXPECT_EQ(headers[1].second, L"studio");
    EXPECT_EQ(headers[2].second, L"photos");
    EXPECT_EQ(headers[3].second, std::wstring(file->GetUserAgent().GetString()));
}

TEST_F(SetRequestHeadersTest, AnEmptyValueIsNotSent)
{
    // Clears User-Agent only. X-KRV-User-Agent is still expected, as it does not come from this
    // value, while the service was never set and FALSE leaves out If-Modified-Since.
    file->SetUserAgent(L"");
    const std::vector<std::wstring> expected = {L"X-KRV-Mandant", L"X-KRV-Version", L"X-KRV-Language",
                                                L"X-KRV-User-Agent"};
    EXPECT_EQ(Names(Set(FALSE)), expected);
}

} // namespace
