// XML requests against the local stand-in service: the headers on the wire, the masked log,
// redirects followed and bounded, https priming, the online check and the fallback path.
#include "XmlRequestTestSupport.h"

#include <wincrypt.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace {

// What LoadXML returns in the flag tests when its online check stops a request before it goes out.
// The literal is above the largest signed 32-bit value, so it needs the cast to become a negative
// HRESULT.
constexpr HRESULT kOffline = static_cast<HRESULT>(0x800C04C6);

// A document pointer that no call may overwrite.
IXMLDOMDocument* const kUntouched = reinterpret_cast<IXMLDOMDocument*>(static_cast<INT_PTR>(0x5eed));

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The headers of each request in the stand-in's text log, in order.
std::vector<HeaderList> LoggedHeaders(const std::string& log)
{
    std::vector<HeaderList> requests;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // A line that does not start with two blanks opens the next request, even one without
        // headers, which then keeps an empty list. Indented lines go to the request opened last;
        // any before the first request are dropped.
        if (line.compare(0, 2, "  ") != 0) {
            requests.emplace_back();
        } else if (!requests.empty()) {
            // The split is at the first colon and blank, so a value may hold colons itself: in "
            // Host: a:80" the colon is at index 6, the name is the 4 characters from index 2 and
            // the value starts at index 8. An indented line without the separator is skipped.
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                requests.back().emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
        }
    }
    return requests;
}

// Keeps the low byte of each UTF-16 unit, so the result is right for the ASCII keys, addresses and
// header values compared here, but not for text beyond that.
std::string Narrow(const CString& text)
{
    std::string narrow;
    for (int i = 0; i < text.GetLength(); ++i)
        narrow += static_cast<char>(text[i]);
    return narrow;
}

// Lower-case hex of the MD5 digest. If a CryptoAPI step fails the result is empty, and the
// signature test then sends no api_sig at all, so its right-signature case fails visibly.
std::string Md5Hex(const std::string& text)
{
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    std::string hex;
    // CRYPT_VERIFYCONTEXT needs no stored key container, which is enough for hashing and leaves
    // nothing behind for the account running the tests.
    if (::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        if (::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
            BYTE digest[16];
            DWORD size = sizeof(digest);
            if (::CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0)
                && ::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
                // CryptGetHashParam has set size to the bytes it wrote, 16 for MD5, which gives 32
                // hex digits.
                for (DWORD i = 0; i < size; ++i) {
                    char pair[3];
                    // A byte always prints as two digits, 7 as "07", so the third element takes
                    // the terminator. _snprintf writes none when the text fills the whole buffer.
                    _snprintf(pair, 3, "%02x", digest[i]);
                    hex += pair;
                }
            }
            ::CryptDestroyHash(hash);
        }
        ::CryptReleaseContext(provider, 0);
    }
    return hex;
}

class LoadXmlTest : public XmlRequestTest
{
protected:
    CString Attribute(IXMLDOMDocument* document, LPCWSTR xpath)
    {
        // A default that differs from an empty string, so that a missing attribute and an empty
        // one can be told apart in a failed comparison.
        return GetXmlValue(document, xpath, L"<none>");
    }
};

// ---------------------------------------------------------------------------------------------
// Headers and the log

// The module's headers of the one request the stand-in saw, in the order they arrived.
class LoadXmlHeaderTest : public LoadXmlTest
{
protected:
    // A failed ASSERT leaves this method but not the test that called it: the test goes on with
    // whatever was collected, and its own comparisons then fail as well.
    void Fetch()
    {
        CComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(Load(StaticUrl(L"<rsp stat=\"ok\"/>"), document), S_OK);
        EXPECT_EQ(Attribute(document, L"rsp/@stat"), CString(L"ok"));
        const std::vector<HeaderList> requests = LoggedHeaders(Service().RequestLog());
        // A repeated request or a fallback download would add a second list, and the headers
        // checked would no longer be those of one known request.
        ASSERT_EQ(requests.size(), 1u);
        for (const auto& header : requests[0]) {
            values[header.first] = header.second;
            if (header.first == "If-Modified-Since" || header.first.compare(0, 6, "X-KRV-") == 0)
                ours.push_back(header.first);
        }
    }
    void ExpectValues()
    {
        EXPECT_EQ(values["If-Modified-Since"], "Sat, 1 Jan 2000 00:00:00 GTM");
        EXPECT_EQ(values["X-KRV-Mandant"], "korva");
        EXPECT_EQ(values["X-KRV-Version"], "2.1.0.33");
        EXPECT_EQ(values["X-KRV-Language"], "de_DE");
        EXPECT_EQ(values["X-KRV-User-Agent"], Narrow(CKvSystemManager::GetUserAgent()));
        EXPECT_EQ(values["User-Agent"], Narrow(file->GetUserAgent()));
        // Uses count because operator[] would insert an empty entry and could not tell a header
        // that was not sent from one sent empty. In the comparisons above that insertion does no
        // harm: a missing header just compares as empty.
        EXPECT_EQ(values.count("X-KRV-Service"), 0u);
    }

    // The order in which the module's headers are expected to be set. It is compared as it stands
    // for the hand-back component and sorted for the default one, so a header added to the module
    // belongs here at its place.
    const std::vector<std::string> setOrder = {"If-Modified-Since", "X-KRV-Mandant", "X-KRV-Version",
                                               "X-KRV-Language", "X-KRV-User-Agent"};
    // Holds the transport's own headers too. If a name arrives twice, the last value stays.
    std::map<std::string, std::string> values;
    // Just the module's headers, in order of arrival and with repeats, so one sent twice breaks
    // the comparison with setOrder although values would hide it.
    std::vector<std::string> ours;
};

TEST_F(LoadXmlHeaderTest, AComponentThatKeepsTheOrderDeliversTheHeadersAsSet)
{
    // Has to be a named object declared before the request: a temporary would end with this
    // statement, before LoadXML asks for its component.
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    Fetch();
    EXPECT_EQ(ours, setOrder);
    ExpectValues();
}

TEST_F(LoadXmlHeaderTest, TheDefaultRequestDeliversTheSameHeaders)
{
    Fetch();
    // The transport chooses the order on the wire.
    std::vector<std::string> sorted = ours;
    std::vector<std::string> expected = setOrder;
    // Both lists are sorted, not turned into sets, so a missing or doubled header still fails.
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    ExpectValues();
}

TEST_F(LoadXmlTest, TheLogMasksTheTokenThatTheWireCarries)
{
    // The x=1 after the token shows where the masking has to stop: the log keeps the ampersand and
    // the rest of the query.
    const CString url = Url(L"/static?body=%3Crsp%20stat%3D%22ok%22%2F%3E&auth_token=72157-secret&x=1");
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(Load(url, document), S_OK);

    EXPECT_NE(Service().RequestLog().find("auth_token=72157-secret&x=1"), std::string::npos);
    EXPECT_TRUE(LoggedContaining(L"LOG_WRITE[File: KvHttpFile"));
    EXPECT_TRUE(LoggedContaining(L"LoadXML:"));
    EXPECT_TRUE(LoggedContaining(L"auth_token=************&x=1"));
    // The masked line above could be there while some other line still shows the token, so its
    // absence from the whole log is checked separately.
    EXPECT_FALSE(LoggedContaining(L"72157-secret"));
}

// ---------------------------------------------------------------------------------------------
// Redirects

TEST_F(LoadXmlTest, ARedirectTheComponentFollowsGivesTheTargetsAnswer)
{
    for (int code : {301, 302, 303, 307}) {
        // The request counts below run over the whole log; without this the second code would find
        // two requests where one is expected.
        Service().ClearLog();
        // The body is encoded inside the target, and the target once more as the "to" parameter.
        // The redirect undoes one layer, so the target's own query arrives intact. The code in the
        // body ties the answer to this round of the loop.
        const std::wstring target = L"/static?body=" + Encoded(L"<rsp stat=\"ok\"><code>" + std::to_wstring(code) + L"</code></rsp>");
        CComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(Load(Url(L"/redirect?code=" + std::to_wstring(code) + L"&to=" + Encoded(target)), document), S_OK)
            << code;
        EXPECT_EQ(GetXmlValue(document, L"rsp/code", L""), CString(std::to_wstring(code).c_str()));
        EXPECT_EQ(Requests("/redirect"), 1);
        EXPECT_EQ(Requests("/static"), 1);
    }
}

TEST_F(LoadXmlTest, ARedirectHandedBackIsFollowedAndTheFirstAnswerDropped)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    const CString target = StaticUrl(L"<rsp stat=\"ok\"><from>target</from></rsp>");
    std::ostringstream fault;
    // The quotes inside the body are escaped twice, for C++ and for JSON, and reach the client as
    // plain quotes. The redirect carries a readable document of its own, so the "from" text shows
    // which of the two answers was used.
    fault << "{\"path\": \"/first\", \"action\": \"answer\", \"status\": 302, "
          << "\"body\": \"<rsp stat=\\\"ok\\\"><from>first</from></rsp>\", "
          << "\"headers\": [[\"Location\", \"" << Narrow(target) << "\"]]}";
    Service().InjectFault(fault.str());

    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(Load(Url(L"/first"), document), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"rsp/from", L""), CString(L"target"));
    // Each address gets a request object of its own: one for the redirect, one for its target.
    EXPECT_EQ(HandBack().created, 2);
    ASSERT_EQ(HandBack().opened.size(), 2u);
    EXPECT_EQ(CString(HandBack().opened[1].c_str()), target);
}

TEST_F(LoadXmlTest, ARedirectLoopEndsWithAnError)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    // A raw pointer, since a CComPtr would call Release on this made-up address when it goes out
    // of scope. It is compared, never dereferenced.
    IXMLDOMDocument* document = kUntouched;
    CString url = Url(L"/loop");
    EXPECT_EQ(file->LoadXML(url, &document, 0), INET_E_REDIRECT_FAILED);
    EXPECT_EQ(document, kUntouched);
    // The first request plus the redirects that are followed: with the bound of 10 that the log
    // line names, the server sees 11 requests, and the redirect in the eleventh answer is the one
    // refused.
    EXPECT_EQ(Requests("/loop"), CKvHttpFile::kMaxRedirects + 1);
    EXPECT_TRUE(LoggedContaining(L"LoadXML: more than 10 redirects in a row"));
}

TEST_F(LoadXmlTest, TheRedirectBoundCountsFollowedRedirectsInARow)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    const int bound = CKvHttpFile::kMaxRedirects;
    CComPtr<IXMLDOMDocument> document;
    // Here n is the number of redirects before the end: 10 just reaches the bound and succeeds, 11
    // is one too many.
    ASSERT_EQ(Load(Url(L"/chain?n=" + std::to_wstring(bound)), document), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"rsp/chain", L""), CString(L"end"));

    // The document of the first load is still held when this call starts, so the check below also
    // shows that a failed Load does not leave an old answer with the caller.
    EXPECT_EQ(Load(Url(L"/chain?n=" + std::to_wstring(bound + 1)), document), INET_E_REDIRECT_FAILED);
    EXPECT_FALSE(document);
    // A new request starts counting afresh.
    EXPECT_EQ(Load(Url(L"/chain?n=" + std::to_wstring(bound)), document), S_OK);
}

TEST_F(LoadXmlTest, ARedirectToANonWebAddressIsRefused)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    Service().InjectFault("{\"path\": \"/local\", \"action\": \"answer\", \"status\": 302, \"count\": -1, "
                          "\"body\": \"<rsp/>\", \"headers\": [[\"Location\", \"file:///C:/windows/win.ini\"]]}");
    IXMLDOMDocument* document = kUntouched;
    CString url = Url(L"/local");
    EXPECT_EQ(file->LoadXML(url, &document, 0), INET_E_REDIRECT_FAILED);
    EXPECT_EQ(document, kUntouched);
    // One object in all: the target is turned down before a request is created for it.
    EXPECT_EQ(HandBack().created, 1);
    // The result is the same as for too many redirects, so the log line is what tells the two
    // cases apart.
    EXPECT_TRUE(LoggedContaining(L"LoadXML: redirect to a non-web address refused:"));
}

TEST_F(LoadXmlTest, ARedirectWithoutLocationUsesItsOwnAnswer)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    Service().InjectFault("{\"path\": \"/nowhere\", \"action\": \"answer\", \"status\": 302, "
                          "\"body\": \"<rsp stat=\\\"ok\\\"><from>redirect</from></rsp>\"}");
    CComPtr<IXMLDOMDocument> document;
    // With no address to go to, the 302 counts as the final answer and its body is parsed like any
    // other. Any success code will do here.
    EXPECT_TRUE(SUCCEEDED(Load(Url(L"/nowhere"), document)));
    EXPECT_EQ(GetXmlValue(document, L"rsp/from", L""), CString(L"redirect"));
    EXPECT_EQ(HandBack().created, 1);
}

TEST_F(LoadXmlTest, AFailedSendWithoutAnswerIsNotRepeatedForTheSameAddress)
{
    // No answer: status 0; the redirect resolution names no other address.
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    Service().InjectFault("{\"path\": \"/static\", \"action\": \"drop\", \"count\": -1}");
    IXMLDOMDocument* document = kUntouched;
    CString url = StaticUrl(L"<rsp/>");
    // The fallback's download gets no answer either: E_FAIL, or the WinINet failure when the
    // closed connection is noticed while sending.
    const HRESULT hr = file->LoadXML(url, &document, 0);
    EXPECT_TRUE(hr == E_FAIL || hr == static_cast<HRESULT>(0x800C04C6)) << std::hex << hr;
    EXPECT_EQ(document, kUntouched);
    // The component's request is not created a second time. The fallback's download does not go
    // through this source and so is not counted.
    EXPECT_EQ(HandBack().created, 1);
}

// ---------------------------------------------------------------------------------------------
// https priming

TEST_F(LoadXmlTest, AnHttpsHostIsPrimedOnceAndTheRequestSentAgain)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    CString url = StaticUrl(L"<rsp stat=\"ok\"/>");
    url.Replace(L"http://", L"https://");

    // The first https send fails, which makes LoadXML prime the host and send once more; the
    // second send gets through.
    HandBack().failingHttpsSends = 1;
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(Load(url, document), S_OK);
    EXPECT_EQ(Attribute(document, L"rsp/@stat"), CString(L"ok"));
    ASSERT_EQ(CKvHttpFile::GetPrimedHosts().GetCount(), 1);
    EXPECT_EQ(CKvHttpFile::GetPrimedHosts().GetHead(), CString(L"127.0.0.1"));
    EXPECT_TRUE(LoggedContaining(CString(L"PrimeHttpsHost: https://127.0.0.1").GetString()));
    EXPECT_FALSE(LoggedContaining(L"PrimeHttpsHost: https://127.0.0.1:"));   // scheme and host only

    // The first load logged its priming, so the lines have to go for the absence checked below to
    // speak of the second load alone.
    out.lines.clear();
    HandBack().failingHttpsSends = 1;
    ASSERT_EQ(Load(url, document), S_OK);
    EXPECT_EQ(CKvHttpFile::GetPrimedHosts().GetCount(), 1);
    EXPECT_FALSE(LoggedContaining(L"PrimeHttpsHost:"));
    // One request for each load: the two sends made to fail never reach the server. The second
    // load was sent again although its host was already on the list, so the repeat does not depend
    // on a new priming.
    EXPECT_EQ(Requests("/static"), 2);
}

TEST_F(LoadXmlTest, AnHttpsSendThatFailsTwiceEndsWithItsResult)
{
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    // Two failures use up the first send and its single repeat. The server then sees no request at
    // all, so no download is tried as a fallback either.
    HandBack().failingHttpsSends = 2;
    IXMLDOMDocument* document = kUntouched;
    CString url = Url(L"/static?body=x");
    url.Replace(L"http://", L"https://");
    EXPECT_EQ(file->LoadXML(url, &document, 0), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(document, kUntouched);
    EXPECT_EQ(Requests("/static"), 0);
}

TEST(PrimeHttpsHost, OnlyHttpsHostsArePrimed)
{
    // The host lists are static and outlive a test, so they are emptied before the counts and
    // again at the end.
    CKvHttpFile::ClearHostLists();
    CKvHttpFile::PrimeHttpsHost(L"http://127.0.0.1/x");
    CKvHttpFile::PrimeHttpsHost(L"not a url");
    EXPECT_EQ(CKvHttpFile::GetPrimedHosts().GetCount(), 0);
    CKvHttpFile::PrimeHttpsHost(L"https://127.0.0.1/x");
    // Another path on the same host adds no entry: the list goes by host, not by address.
    CKvHttpFile::PrimeHttpsHost(L"https://127.0.0.1/y");
    EXPECT_EQ(CKvHttpFile::GetPrimedHosts().GetCount(), 1);
    CKvHttpFile::ClearHostLists();
}

// ---------------------------------------------------------------------------------------------
// Answers that are no document, and failures

struct BadAnswer {
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    const wchar_t* body;
    const wchar_t* type;
};

// GoogleTest finds this through the argument's namespace; without it a failure would print the
// bytes of the struct.
void PrintTo(const BadAnswer& answer, std::ostream* os) { *os << answer.name; }

class LoadXmlBadAnswerTest : public XmlRequestTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(LoadXmlBadAnswerTest, TakesTheFallbackAndLeavesTheOutputAlone)
{
    IXMLDOMDocument* document = kUntouched;
    CString url = StaticUrl(GetParam().body, GetParam().type);
    // The fallback downloads the same answer, which is no document either.
    EXPECT_EQ(file->LoadXML(url, &document, 0), E_FAIL);
    EXPECT_EQ(document, kUntouched);
    EXPECT_TRUE(LoggedContaining(L"THROW EXCEPTION"));   // GetResponseXml gave up
    EXPECT_TRUE(LoggedContaining(L"LoadXML: answer unreadable, fetching a downloaded copy:"));
    // The component's request, then the download's status query (and its fetch where the
    // status announced a body).
    EXPECT_GE(Requests("/static"), 2);
}

// The last entry is well-formed XML, so it shows that an answer declaring its own entities is
// turned down and not merely one that is broken.
const BadAnswer kBadAnswers[] = {
    {"Empty", L"", L"text/xml"},
    {"Cut", L"<rsp stat=\"ok\"><frob>", L"text/xml"},
    {"Text", L"not xml at all", L"text/plain"},
    {"Blanks", L"   \r\n  ", L"text/xml"},
    {"Doctype", L"<!DOCTYPE rsp [<!ENTITY a \"aaaa\">]><rsp>&a;</rsp>", L"text/xml"},
};

INSTANTIATE_TEST_SUITE_P(Answers, LoadXmlBadAnswerTest, ::testing::ValuesIn(kBadAnswers),
                         [](const ::testing::TestParamInfo<BadAnswer>& info) { return info.param.name; });

TEST_F(LoadXmlTest, BadArgumentsMakeNoRequest)
{
    IXMLDOMDocument* document = kUntouched;
    CString empty;
    // 3 asks for both the online check and the messages, yet the arguments are checked first:
    // nothing is logged under LoadXML. Each call has one bad argument and one good one, so each
    // check is seen by itself.
    EXPECT_EQ(file->LoadXML(empty, &document, 3), E_INVALIDARG);
    EXPECT_EQ(document, kUntouched);
    CString url = StaticUrl(L"<rsp/>");
    EXPECT_EQ(file->LoadXML(url, nullptr, 3), E_INVALIDARG);
    EXPECT_EQ(Requests("/"), 0);
    EXPECT_FALSE(LoggedContaining(L"LoadXML:"));
}

TEST_F(LoadXmlTest, NoRequestObjectEndsWithTheCreationsResult)
{
    // Fails the creation itself. LoadXML has to pass this result on unchanged and not turn to the
    // fallback's download.
    const ScopedSeam noComponent(CKvHttpFile::SetXmlHttpSource,
                                 [](CComPtr<IXMLHTTPRequest>&) { return REGDB_E_CLASSNOTREG; });
    IXMLDOMDocument* document = kUntouched;
    CString url = StaticUrl(L"<rsp/>");
    EXPECT_EQ(file->LoadXML(url, &document, 0), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(document, kUntouched);
    EXPECT_EQ(Requests("/"), 0);
}

TEST_F(LoadXmlTest, AServerThatCannotBeReachedFails)
{
    // Keeps the test short where the system does not refuse the connection at once. A refusal and
    // a time-out give different results, so any failure is accepted.
    SetLimits(300, kDefaultMaxXmlAnswerBytes);
    IXMLDOMDocument* document = kUntouched;
    CString url = L"http://127.0.0.1:1/services/rest/";
    EXPECT_TRUE(FAILED(file->LoadXML(url, &document, 0)));
    EXPECT_EQ(document, kUntouched);
}

// ---------------------------------------------------------------------------------------------
// The online check

TEST_F(LoadXmlTest, FlagsZeroMakeNoOnlineCheck)
{
    SetOnline(false);
    CComPtr<IXMLDOMDocument> document;
    // Being offline does not matter without the check: the request goes out, and the connection
    // state is not even asked for.
    EXPECT_EQ(Load(StaticUrl(L"<rsp/>"), document, 0), S_OK);
    EXPECT_EQ(Requests("/static"), 1);
    EXPECT_FALSE(LoggedContaining(L"InternetGetConnectedState"));
}

TEST_F(LoadXmlTest, FlagsTwoStopAnOfflineRequestSilently)
{
    SetOnline(false);
    IXMLDOMDocument* document = kUntouched;
    CString url = StaticUrl(L"<rsp/>");
    EXPECT_EQ(file->LoadXML(url, &document, CKvHttpFile::kFlagCheckOnline), kOffline);
    EXPECT_EQ(document, kUntouched);
    EXPECT_EQ(Requests("/"), 0);
    EXPECT_TRUE(boxes.empty());

    // With flag 0x1 the check may tell the user.
    EXPECT_EQ(file->LoadXML(url, &document, CKvHttpFile::kFlagCheckOnline | CKvHttpFile::kFlagShowMessages), kOffline);
    // The box of the second call alone, as the list was still empty after the first.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Requests("/"), 0);
}

TEST_F(LoadXmlTest, FlagsTwoLetAnOnlineRequestThrough)
{
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(Load(StaticUrl(L"<rsp/>"), document, CKvHttpFile::kFlagCheckOnline), S_OK);
    EXPECT_EQ(Requests("/static"), 1);
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// The stand-in's own checks, seen through LoadXML

struct SignatureCase {
    const char* name;
    bool withKey;
    const char* signature;   // nullptr: the right one; "": none
    const wchar_t* code;     // expected error code, empty for "ok"
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class ServiceSignatureTest : public XmlRequestTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(ServiceSignatureTest, AnswersTheServicesCode)
{
    const SignatureCase& c = GetParam();
    const std::string key = c.withKey ? Narrow(StandInService::ApiKey()) : std::string("wrong-key");
    const std::string method = "flickr.auth.getFrob";
    std::string query = "method=" + method + "&api_key=" + key;
    // The signature is the MD5 of the secret followed by each parameter's name and value, sorted
    // by name and without separators, api_sig itself left out: api_key comes before method. A new
    // parameter must go in at its sorted place. The wrong key is signed correctly too, so its case
    // fails for the key (100) and not for the signature (96).
    std::string signature = c.signature ? c.signature
                                        : Md5Hex(Narrow(StandInService::SharedSecret()) + "api_key" + key + "method" + method);
    if (!signature.empty())
        query += "&api_sig=" + signature;

    CComPtr<IXMLDOMDocument> document;
    // S_OK even where the service reports an error: LoadXML hands out the document, and the
    // outcome is in its stat attribute. The query is widened character by character, which suits
    // ASCII.
    ASSERT_EQ(Load(Url(L"/services/rest/?" + std::wstring(query.begin(), query.end())), document), S_OK);
    if (*c.code) {
        EXPECT_EQ(GetXmlValue(document, L"rsp/@stat", L""), CString(L"fail"));
        EXPECT_EQ(GetXmlValue(document, L"rsp/err/@code", L""), CString(c.code));
    } else {
        EXPECT_EQ(GetXmlValue(document, L"rsp/@stat", L""), CString(L"ok"));
        EXPECT_FALSE(GetXmlValue(document, L"rsp/frob", L"").IsEmpty());
    }
}

const SignatureCase kSignatureCases[] = {
    {"RightSignature", true, nullptr, L""},
    {"WrongSignature", true, "0123456789abcdef0123456789abcdef", L"96"},
    {"NoSignature", true, "", L"97"},
    {"WrongKey", false, nullptr, L"100"},
};

INSTANTIATE_TEST_SUITE_P(Requests, ServiceSignatureTest, ::testing::ValuesIn(kSignatureCases),
                         [](const ::testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The fallback's parse of a downloaded answer

class LoadXmlFromFileTest : public XmlRequestTest
{
protected:
    void SetUp() override
    {
        XmlRequestTest::SetUp();
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        // With 0 as its number GetTempFileNameW also creates the file, so it exists, empty, from
        // here on. That is why the missing-file test has to delete it first.
        wchar_t name[MAX_PATH];
        ::GetTempFileNameW(folder, L"kvx", 0, name);
        path = name;
    }
    // Runs after a failed assertion too. Where LoadXmlFromFile has already deleted the file, the
    // delete just returns FALSE.
    void TearDown() override
    {
        ::DeleteFileW(path);
        XmlRequestTest::TearDown();
    }
    void Write(const std::string& bytes)
    {
        // modeCreate empties a file that exists, so each round of the loop over bad answers
        // replaces the bytes of the one before.
        CFile out(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        out.Close();
    }
    static bool Exists(const CString& file) { return ::GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES; }

    CString path;
};

TEST_F(LoadXmlFromFileTest, ALoadedAnswerIsHandedOutAndItsFileDeleted)
{
    Write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rsp stat=\"ok\"><auth><token>72157-secret</token></auth></rsp>");
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(file->LoadXmlFromFile(path, &document), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"rsp/auth/token", L""), CString(L"72157-secret"));
    // Deleted on success, although the document is still in use: it no longer needs the file.
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(LoggedContaining(L"LOG_WRITE_XML[File: KvHttpFile"));
    EXPECT_TRUE(LoggedContaining(L"<token>************</token>"));
    EXPECT_FALSE(LoggedContaining(L"72157-secret"));
}

TEST_F(LoadXmlFromFileTest, AnAnswerThatDoesNotLoadStaysOnDisk)
{
    for (const char* bytes : {"<rsp stat=\"ok\"><frob>", "", "plain text",
                              "<!DOCTYPE rsp [<!ENTITY a \"aaaa\">]><rsp>&a;</rsp>"}) {
        Write(bytes);
        IXMLDOMDocument* document = kUntouched;
        EXPECT_EQ(file->LoadXmlFromFile(path, &document), E_FAIL) << bytes;
        EXPECT_EQ(document, kUntouched);
        // After a failure the file stays, so removing it is left to the caller.
        EXPECT_TRUE(Exists(path)) << bytes;
    }
}

TEST_F(LoadXmlFromFileTest, AMissingFileFails)
{
    ::DeleteFileW(path);
    IXMLDOMDocument* document = kUntouched;
    EXPECT_EQ(file->LoadXmlFromFile(path, &document), E_FAIL);
    EXPECT_EQ(document, kUntouched);
}

} // namespace
