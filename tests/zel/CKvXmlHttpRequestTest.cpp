// The module's own XML request object on its own: the answer's status, headers, text and
// document as the XMLHTTP interface hands them out, bodies in UTF-8 and UTF-16, its own bounds
// outside an XML request, and no trace in the Internet cache.
#include "RecordingServer.h"   // winsock2.h before windows.h
#include "XmlTestSupport.h"
#include "support/TestTimes.h"
#include "zel/CKvXmlHttpRequest.h"
#include "zel/KvXmlLimits.h"

#include <wininet.h>

namespace {

class CKvXmlHttpRequestTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        // Each test gets a request of its own that has not been opened yet; the last but one test
        // relies on that state.
        ASSERT_EQ(CKvXmlHttpRequest::Create(request), S_OK);
    }
    void TearDown() override
    {
        request.Release();
        // Null takes back the limits a test may have set, so that they do not reach the next one.
        OverrideXmlLimits(nullptr);
        XmlTest::TearDown();
    }

    // Opens, adds one header and sends, and returns the first failure of open or send. The tests
    // read the answer straight after it, so send has to come back with the answer complete.
    HRESULT Get(const std::wstring& url)
    {
        // An empty variant stands for the three arguments left out: the asynchronous flag, the
        // user and the password.
        CComVariant none;
        const HRESULT hr = request->open(CComBSTR(L"GET"), CComBSTR(url.c_str()), none, none, none);
        if (FAILED(hr))
            return hr;
        request->setRequestHeader(CComBSTR(L"X-KRV-Mandant"), CComBSTR(L"korva"));
        VARIANT body;
        ::VariantInit(&body);
        return request->send(body);
    }
    // A missing header is reported as S_FALSE, not as a failure, so a caller that expects none
    // passes that result and gets an empty text back.
    CString Header(LPCWSTR name, HRESULT expected = S_OK)
    {
        CComBSTR value;
        EXPECT_EQ(request->getResponseHeader(CComBSTR(name), &value), expected) << name;
        return BstrToCString(value);
    }
    CString Text()
    {
        CComBSTR text;
        EXPECT_EQ(request->get_responseText(&text), S_OK);
        return BstrToCString(text);
    }
    // The interface hands out a plain IDispatch, which is asked for the document interface here.
    // The result is null when there is no object or it is no document, so callers check it before
    // use.
    CComPtr<IXMLDOMDocument> Document()
    {
        CComPtr<IDispatch> dispatch;
        EXPECT_EQ(request->get_responseXML(&dispatch), S_OK);
        CComPtr<IXMLDOMDocument> document;
        if (dispatch)
            dispatch->QueryInterface(&document);
        return document;
    }

    RecordingServer server;
    CComPtr<IXMLHTTPRequest> request;
};

TEST_F(CKvXmlHttpRequestTest, HandsOutTheAnswerAsTheComponentWould)
{
    // Status 201 instead of the usual 200 shows that the server's own number is passed on.
    server.Queue(RecordingServer::Answer(201, "<rsp stat=\"ok\"><frob>1-2</frob></rsp>", "text/xml",
                                         "X-Extra: one\r\n"));
    ASSERT_EQ(Get(server.Url(L"/rest?x=1")), S_OK);
    long state = 0;
    EXPECT_EQ(request->get_readyState(&state), S_OK);
    // 4 is the completed state of the XMLHTTP interface.
    EXPECT_EQ(state, 4);
    long status = 0;
    EXPECT_EQ(request->get_status(&status), S_OK);
    EXPECT_EQ(status, 201);
    // The server sends "X-Extra"; asking in lower case shows that the case of a header name does
    // not matter.
    EXPECT_EQ(Header(L"x-extra"), CString(L"one"));
    // The body has 15 + 6 + 3 + 7 + 6 = 37 bytes, from the opening rsp tag to the closing one.
    EXPECT_EQ(Header(L"Content-Length"), CString(L"37"));
    EXPECT_EQ(Header(L"X-Missing", S_FALSE), CString());
    CComBSTR all;
    ASSERT_EQ(request->getAllResponseHeaders(&all), S_OK);
    const CString headers = BstrToCString(all);
    EXPECT_EQ(headers.Find(L"HTTP/1.1"), -1);   // no status line
    EXPECT_NE(headers.Find(L"X-Extra: one\r\n"), -1);
    EXPECT_EQ(Text(), CString(L"<rsp stat=\"ok\"><frob>1-2</frob></rsp>"));
    EXPECT_EQ(GetXmlValue(Document(), L"rsp/frob", L""), CString(L"1-2"));

    ASSERT_TRUE(server.WaitForRequests(1));
    const RecordingServer::Request sent = server.Requests().at(0);
    EXPECT_EQ(sent.RequestLine(), "GET /rest?x=1 HTTP/1.1");
    EXPECT_EQ(sent.Header("X-KRV-Mandant"), "korva");
}

TEST_F(CKvXmlHttpRequestTest, ABodyInUtf16IsReadByItsByteOrderMark)
{
    const std::wstring text = L"<rsp stat=\"ok\"><name>Gr\u00fc\u00dfe \u65e5</name></rsp>";
    // The mark FF FE announces the low byte first, and the loop writes in that order: U+00FC
    // becomes FC 00 and U+65E5 becomes E5 65. The content type names no charset, so the mark is
    // the only hint.
    std::string body = "\xff\xfe";
    for (wchar_t c : text) {
        body += static_cast<char>(c & 0xff);
        body += static_cast<char>(c >> 8);
    }
    server.Queue(RecordingServer::Answer(200, body, "text/xml"));
    ASSERT_EQ(Get(server.Url(L"/utf16")), S_OK);
    EXPECT_EQ(Text(), CString(text.c_str()));
    EXPECT_EQ(GetXmlValue(Document(), L"rsp/name", L""), CString(L"Gr\u00fc\u00dfe \u65e5"));
}

TEST_F(CKvXmlHttpRequestTest, AnAnswerThatIsNoDocumentGivesADocumentWithItsParseError)
{
    server.Queue(RecordingServer::Answer(200, "not xml <<<", "text/plain"));
    ASSERT_EQ(Get(server.Url(L"/text")), S_OK);
    CComPtr<IXMLDOMDocument> document = Document();
    ASSERT_TRUE(document);
    CComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(&error), S_OK);
    long code = 0;
    EXPECT_EQ(error->get_errorCode(&code), S_OK);   // S_OK: there is an error
    EXPECT_NE(code, 0);
    // The failed parse leaves the text of the answer readable.
    EXPECT_EQ(Text(), CString(L"not xml <<<"));
}

TEST_F(CKvXmlHttpRequestTest, OutsideAnXmlRequestItKeepsTheConfiguredBounds)
{
    // The configured bound, long before the time-out.
    const KvXmlLimits small = {kvtest::kAmpleTimeoutMs, 100};
    OverrideXmlLimits(&small);
    server.Queue(RecordingServer::Answer(200, std::string(200, 'x')));
    EXPECT_EQ(Get(server.Url(L"/large")), kXmlTooLargeResult);
    EXPECT_TRUE(LoggedContaining(L"XML answer of 200 bytes refused: more than 100"));

    // The configured time-out, not the default's 20 s.
    const KvXmlLimits stalling = {kvtest::kStallTimeoutMs, kDefaultMaxXmlAnswerBytes};
    OverrideXmlLimits(&stalling);
    RecordingServer::Reply stall;
    stall.stall = true;
    server.Queue(stall);
    const ULONGLONG start = ::GetTickCount64();
    // The same object is opened a second time here, so a refused answer must leave the request
    // usable.
    EXPECT_EQ(Get(server.Url(L"/stall")), kXmlTimeoutResult);
    kvtest::ExpectEndedByOneTimeout(::GetTickCount64() - start, kvtest::kStallTimeoutMs);
}

TEST_F(CKvXmlHttpRequestTest, SendingNeedsAnOpenedRequestAndAWebAddress)
{
    VARIANT body;
    ::VariantInit(&body);
    // Nothing has called open yet, so both calls are refused for the state of the request and not
    // for their arguments.
    EXPECT_EQ(request->send(body), E_UNEXPECTED);
    EXPECT_EQ(request->setRequestHeader(CComBSTR(L"A"), CComBSTR(L"b")), E_UNEXPECTED);
    EXPECT_EQ(Get(L"file:///C:/windows/win.ini"), E_INVALIDARG);
}

TEST_F(CKvXmlHttpRequestTest, TheAnswerIsNotWrittenToTheInternetCache)
{
    // The header allows storing the answer for an hour, so a missing cache entry is due to the
    // request and not to the server.
    server.Queue(RecordingServer::Answer(200, "<rsp><auth><token>72157-secret</token></auth></rsp>",
                                         "text/xml", "Cache-Control: max-age=3600\r\n"));
    const std::wstring url = server.Url(L"/services/rest/?method=flickr.auth.getToken&frob=1-2");
    ASSERT_EQ(Get(url), S_OK);
    DWORD size = 0;
    // With no buffer the call fails even for an entry that exists, but then with
    // ERROR_INSUFFICIENT_BUFFER. Only the error code checked next proves that there is no entry.
    EXPECT_FALSE(::GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
