// XML requests against servers that stall, cut their answer short or send too much: each ends
// within its bounds with a failure, and a service's error answer still reaches the caller.
#include "LocalHttpServer.h"   // winsock2.h before windows.h
#include "ConfiguredApp.h"
#include "XmlRequestTestSupport.h"
#include "zel/KvLoginDlg.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"

namespace {

IXMLDOMDocument* const kUntouched = reinterpret_cast<IXMLDOMDocument*>(static_cast<INT_PTR>(0x5eed));

class LoadXmlBoundsTest : public XmlRequestTest
{
protected:
    HRESULT LoadFrom(const LocalHttpServer& server, IXMLDOMDocument** document)
    {
        EXPECT_TRUE(server.IsRunning());
        CString url(server.Url(L"/services/rest/?auth_token=72157-secret").c_str());
        return file->LoadXML(url, document, 0);
    }
    // A server that answers the whole body with its length and closes the connection.
    static std::string Whole(int status, const std::string& body)
    {
        return LocalHttpServer::Answer(status, "Content-Length: " + std::to_string(body.size())
                                                   + "\r\nConnection: close\r\n", body);
    }
};

struct StallCase {
    const char* name;
    std::string reply;   // empty: the server never answers
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class LoadXmlStallTest : public LoadXmlBoundsTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(LoadXmlStallTest, EndsWithinTheTimeoutAndSaysSo)
{
    constexpr DWORD kTimeout = kvtest::kStallTimeoutMs;
    SetLimits(kTimeout, kDefaultMaxXmlAnswerBytes);
    LocalHttpServer server(GetParam().reply, LocalHttpServer::After::Hold);

    IXMLDOMDocument* document = kUntouched;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(LoadFrom(server, &document), kXmlTimeoutResult);
    kvtest::ExpectEndedByOneTimeout(::GetTickCount64() - start, kTimeout);
    EXPECT_EQ(document, kUntouched);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(LoggedContaining(L"LoadXML: no complete answer within " + std::to_wstring(kTimeout) + L" ms"));
    EXPECT_TRUE(LoggedContaining(L"auth_token=************"));
    EXPECT_FALSE(LoggedContaining(L"72157-secret"));
}

const StallCase kStalls[] = {
    {"NeverAnswers", ""},
    {"HeadersAndPartOfTheBody", LocalHttpServer::Answer(200, "Content-Length: 1000\r\nConnection: close\r\n", "<rsp stat=\"ok\"><f")},
};

INSTANTIATE_TEST_SUITE_P(Servers, LoadXmlStallTest, ::testing::ValuesIn(kStalls),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

TEST_F(LoadXmlBoundsTest, ABodyShorterThanAnnouncedFails)
{
    // Cut where the part received is a well-formed document of its own.
    const std::string part = "<rsp stat=\"ok\"><frob>1-2</frob></rsp>";
    LocalHttpServer server(LocalHttpServer::Answer(200, "Content-Length: 1000\r\nConnection: close\r\n", part),
                           LocalHttpServer::After::Close);
    IXMLDOMDocument* document = kUntouched;
    EXPECT_TRUE(FAILED(LoadFrom(server, &document)));
    EXPECT_EQ(document, kUntouched);
    EXPECT_TRUE(LoggedContaining(L"XML answer cut off: 37 of 1000 bytes received"));
}

TEST_F(LoadXmlBoundsTest, AnErrorAnswerOfTheServiceReachesTheCaller)
{
    const std::string body = "<rsp stat=\"fail\"><err code=\"98\" msg=\"Invalid auth token\"/></rsp>";
    LocalHttpServer server(Whole(500, body), LocalHttpServer::After::Close);
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(LoadFrom(server, &document), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"rsp/err/@code", L""), CString(L"98"));
}

TEST_F(LoadXmlBoundsTest, AnAnswerAnnouncedLargerThanTheBoundIsRefused)
{
    SetLimits(kTestTimeoutMs, 1000);
    const std::string body = "<rsp>" + std::string(2000, 'x') + "</rsp>";
    LocalHttpServer server(Whole(200, body), LocalHttpServer::After::Close);
    IXMLDOMDocument* document = kUntouched;
    EXPECT_EQ(LoadFrom(server, &document), kXmlTooLargeResult);
    EXPECT_EQ(document, kUntouched);
    EXPECT_FALSE(LoggedContaining(L"fetching a downloaded copy"));   // a copy would be as large
}

TEST_F(LoadXmlBoundsTest, AnAnswerWithinTheBoundIsRead)
{
    SetLimits(kTestTimeoutMs, 1000);
    const std::string body = "<rsp stat=\"ok\">" + std::string(900, 'x') + "</rsp>";
    LocalHttpServer server(Whole(200, body), LocalHttpServer::After::Close);
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(LoadFrom(server, &document), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"rsp/@stat", L""), CString(L"ok"));
}

UINT g_primingLifetimeSeen = 0;

TEST_F(LoadXmlBoundsTest, ThePrimingEndsByTheRequestsDeadline)
{
    // An ample time-out for the request, and the dialog's own bound for a priming longer still.
    SetLimits(kvtest::kAmpleTimeoutMs, kDefaultMaxXmlAnswerBytes);
    const ScopedSeam handBack(CKvHttpFile::SetXmlHttpSource, CreateHandBackRequest);
    const ScopedSeam dialogsOwn(CKvLoginDlg::SetPrimingLifetime, 2 * kvtest::kAmpleTimeoutMs);   // 0: the default
    CKvHttpFile::ClearHostLists();
    HandBack().failingHttpsSends = 1;
    const UINT lifetime = CKvLoginDlg::GetPrimingLifetime();
    {
        const ScopedSeam priming(CKvLoginDlg::SetPrimingRunner, [](const CString&) {
            g_primingLifetimeSeen = CKvLoginDlg::GetPrimingLifetime();
        });
        CString url = StaticUrl(L"<rsp stat=\"ok\"/>");
        url.Replace(L"http://", L"https://");
        CComPtr<IXMLDOMDocument> document;
        EXPECT_EQ(Load(url, document), S_OK);
    }

    EXPECT_GT(g_primingLifetimeSeen, 0u);
    EXPECT_LE(g_primingLifetimeSeen, kvtest::kAmpleTimeoutMs);
    EXPECT_EQ(CKvLoginDlg::GetPrimingLifetime(), lifetime);   // the dialog's own bound again
}

TEST_F(LoadXmlBoundsTest, TheBoundsComeFromTheSettings)
{
    OverrideXmlLimits(nullptr);
    EXPECT_EQ(GetXmlLimits().timeoutMs, 20000u);   // no configuration: the defaults
    EXPECT_EQ(GetXmlLimits().maxAnswerBytes, 16u * 1024 * 1024);
    {
        ConfiguredApp app({"Timeout=1234"}, "Internet_Settings");
        EXPECT_EQ(GetXmlLimits().timeoutMs, 1234u);
    }
    {
        ConfiguredApp app({"xml_max_answer_bytes=5000"});
        EXPECT_EQ(GetXmlLimits().maxAnswerBytes, 5000u);
    }
    {
        ConfiguredApp app({"xml_max_answer_bytes=0"});   // no bound at all is not a bound
        EXPECT_EQ(GetXmlLimits().maxAnswerBytes, 16u * 1024 * 1024);
    }
    {
        ConfiguredApp app({"xml_max_answer_bytes=10000000000"});   // past what a parser takes
        EXPECT_EQ(GetXmlLimits().maxAnswerBytes, 0x7ffffffeu);
    }
    g_pBasicLog = &log;   // each application object brought its own log
}

} // namespace
