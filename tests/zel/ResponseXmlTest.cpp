// Answers of XMLHTTP turned into documents: the component's own, one parsed here, or a failure.
#include "XmlTestSupport.h"
#include "zel/KvComCreate.h"
#include "zel/KvXmlLimits.h"
#include "support/FakeXmlHttpRequest.h"
#include "support/StandInService.h"
#include "support/TestTimes.h"

namespace {

// Drives GetResponseXml with a fake request. A test fills the fake's fields, calls Get, then
// checks the document or the thrown HRESULT and the lines recorded in out. The fake also counts
// reads of responseXML and responseText, which shows which route an answer took and what was never
// touched.
class ResponseXmlTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        request.Attach(new FakeXmlHttpRequest);
    }

    FakeXmlHttpRequest& Fake() { return *static_cast<FakeXmlHttpRequest*>(request.p); }

    // The component parsed the answer (or left its document as the text makes it).
    void Answer(LPCWSTR text)
    {
        Fake().responseText = text;
        CComPtr<IXMLDOMDocument> parsed;
        ASSERT_EQ(CreateXmlDocument(parsed), S_OK);
        VARIANT_BOOL loaded;
        // The result goes unchecked: text that is not well-formed leaves a document without a root
        // element, and the tests of the second parse need exactly that.
        parsed->loadXML(CComBSTR(text), &loaded);
        Fake().SetResponseXml(parsed);
        // Drops what building the document may have logged, so that Lines()[0] is the first line
        // of the call under test.
        out.lines.clear();
    }

    // Different levels for success and failure let a test tell from a line's level which outcome
    // was logged. An exception from GetResponseXml passes through to ThrownBy.
    CComPtr<IXMLDOMDocument> Get(int okLevel = LOG_DEBUG, int failureLevel = LOG_ERR)
    {
        CComPtr<IXMLDOMDocument> document;
        GetResponseXml(request, &document, okLevel, failureLevel);
        return document;
    }

    CComPtr<IXMLHTTPRequest> request;
};

TEST_F(ResponseXmlTest, AGoodAnswerIsTheComponentsDocument)
{
    Answer(L"<rsp stat=\"ok\"><frob>1-2</frob></rsp>");
    CComPtr<IXMLDOMDocument> document = Get();
    ASSERT_TRUE(document);
    // IsEqualObject compares COM identity, so a second document parsed from the same text would
    // not pass.
    EXPECT_TRUE(document.IsEqualObject(Fake().responseXml));
    EXPECT_EQ(GetXmlValue(document, L"rsp/frob", L""), CString(L"1-2"));

    ASSERT_FALSE(out.lines.empty());
    EXPECT_EQ(Lines()[0], L"HTTP-RESPONSE retrieved");   // the document was the component's
    EXPECT_TRUE(Logged(L"OVERALL RESULT: OK"));
    EXPECT_TRUE(Logged(L"HTTP Status=200 (hres=0x00000000)"));
    EXPECT_TRUE(Logged(L"HTTP StatusText=OK (hres=0x00000000)"));
    EXPECT_TRUE(Logged(L"<rsp stat=\"ok\">"));
    for (const RecordingOutput::Line& line : out.lines)
        EXPECT_EQ(line.level, LOG_DEBUG) << line.text;
}

TEST_F(ResponseXmlTest, AGoodAnswerCostsNoDiagnosticsWhenTheLevelIsOff)
{
    out.level = LOG_ERR;
    Answer(L"<rsp stat=\"ok\"/>");
    EXPECT_TRUE(Get());
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(Fake().responseTextReads, 0);   // no copy of the text for a log that is off
    EXPECT_EQ(Fake().responseXmlReads, 1);
}

// A plain search for the declaration's opening would refuse this valid answer: one stands in a
// comment, the other in a CDATA section, and neither declares anything. The CDATA text must also
// come back unchanged.
TEST_F(ResponseXmlTest, ADoctypeInsideTheDocumentIsText)
{
    Answer(L"<?xml version=\"1.0\"?><!-- answer --><rsp stat=\"ok\"><!-- <!DOCTYPE x> -->"
           L"<note><![CDATA[<!DOCTYPE y [<!ENTITY z \"z\">]>]]></note></rsp>");
    CComPtr<IXMLDOMDocument> document = Get();
    ASSERT_TRUE(document);
    EXPECT_TRUE(document.IsEqualObject(Fake().responseXml));
    EXPECT_EQ(GetXmlValue(document, L"rsp/note", L""), CString(L"<!DOCTYPE y [<!ENTITY z \"z\">]>"));
    EXPECT_FALSE(LoggedContaining(L"document type declaration refused"));
}

// The body in an encoding whose bytes the decoded text does not show.
std::string Encoded(const std::wstring& text, int width, bool bigEndian, bool mark)
{
    std::string bytes;
    const std::wstring all = mark ? L"\uFEFF" + text : text;
    for (wchar_t ch : all) {
        for (int i = 0; i < width; ++i) {
            // Big-endian sends the highest byte first. For '<' (0x3C) at width 2 the shifts are 8
            // and 0, giving 00 3C; little-endian takes 0 and 8, giving 3C 00.
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            // A wchar_t has 16 bits here, so the shifts 16 and 24 of width 4 yield zero bytes.
            // Surrogate pairs would not be joined.
            bytes += static_cast<char>(shift < 16 ? (static_cast<unsigned>(ch) >> shift) & 0xFF : 0);
        }
    }
    return bytes;
}

// The decoded text is empty and only responseBody carries the declaration, so a check of
// responseText alone would let these answers through to the parser.
TEST_F(ResponseXmlTest, ADtdInTheBytesAsReceivedIsRefused)
{
    const std::wstring bomb = L"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\">]><r>&a;</r>";
    struct Case {
        const char* name;
        int width;
        bool bigEndian;
        bool mark;
    };
    for (const Case& c : {Case{"UTF-16BE", 2, true, false}, Case{"UTF-16LE", 2, false, false},
                          Case{"UCS-4BE", 4, true, false}, Case{"UCS-4LE", 4, false, false},
                          Case{"UCS-4BE+BOM", 4, true, true}}) {
        Fake().responseXmlReads = 0;
        Fake().responseText = L"";   // as a component decodes it: nothing to see
        Fake().bodyFromText = false;
        Fake().responseBody = Encoded(bomb, c.width, c.bigEndian, c.mark);
        EXPECT_EQ(ThrownBy([&] { Get(); }).hr, E_FAIL) << c.name;
        EXPECT_EQ(Fake().responseXmlReads, 0) << c.name;
        EXPECT_TRUE(LoggedContaining(L"document type declaration refused")) << c.name;
    }
}

TEST_F(ResponseXmlTest, AnAnswerOverTheBoundIsRefusedBeforeAnyParse)
{
    const KvXmlLimits limits = {kDefaultXmlTimeoutMs, 4096};
    OverrideXmlLimits(&limits);
    // The text has 15 + 5000 + 6 = 5021 characters, all ASCII, hence the 5021 bytes in the log
    // line against a bound of 4096.
    Answer((L"<rsp stat=\"ok\">" + std::wstring(5000, L'x') + L"</rsp>").c_str());
    Fake().responseXmlReads = 0;
    const XmlFailure refused = ThrownBy([&] { Get(); });
    // ThrownBy has caught the exception, so this line is reached; the bound is lifted before the
    // checks and does not carry over to later tests.
    OverrideXmlLimits(nullptr);
    EXPECT_EQ(refused.hr, kXmlTooLargeResult);
    EXPECT_EQ(Fake().responseXmlReads, 0);
    EXPECT_EQ(Fake().responseTextReads, 0);
    EXPECT_TRUE(LoggedContaining(L"XML answer of 5021 bytes refused: more than 4096"));
}

TEST_F(ResponseXmlTest, ABodyShorterThanAnnouncedIsRefused)
{
    Answer(L"<rsp stat=\"ok\"/>");
    Fake().headerValues = {{L"Content-Length", L"1000"}};
    EXPECT_EQ(ThrownBy([&] { Get(); }).hr, INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(Fake().responseXmlReads, 0);

    // A coded body has another length than announced; it is the component's to check.
    Fake().headerValues = {{L"Content-Length", L"10"}, {L"Content-Encoding", L"gzip"}};
    EXPECT_TRUE(Get());
    Fake().headerValues = {{L"Content-Length", L"16"}};   // exactly the body
    EXPECT_TRUE(Get());
}

TEST_F(ResponseXmlTest, ALongAnswerTextIsLoggedCut)
{
    Answer((L"not xml " + std::wstring(200000, L'y')).c_str());
    ThrownBy([&] { Get(); });
    // Without this flag the test would pass when no line matched and the checks in the loop never
    // ran.
    bool found = false;
    for (const RecordingOutput::Line& line : out.lines) {
        if (line.text.find(L"OVERALL RESULT: not xml") != std::wstring::npos) {
            found = true;
            EXPECT_LT(line.text.size(), 4000u);
            EXPECT_NE(line.text.find(L"more characters)"), std::wstring::npos);
        }
    }
    EXPECT_TRUE(found);
}

// The request succeeds in handing over a document, but nothing was loaded into it. The text has
// blanks before the root and a line end after it, which the second parse has to accept.
TEST_F(ResponseXmlTest, ADocumentWithoutRootIsParsedAgainFromTheText)
{
    Fake().responseText = L"  <rsp stat=\"ok\"><frob>3-4</frob></rsp>\r\n";
    CComPtr<IXMLDOMDocument> empty;
    ASSERT_EQ(CreateXmlDocument(empty), S_OK);
    Fake().SetResponseXml(empty);

    CComPtr<IXMLDOMDocument> document = Get();
    ASSERT_TRUE(document);
    EXPECT_FALSE(document.IsEqualObject(empty));
    EXPECT_EQ(GetXmlValue(document, L"rsp/frob", L""), CString(L"3-4"));
    EXPECT_TRUE(Logged(L"OVERALL RESULT: FAILED"));
    // The frob is exchanged for the user's token: the log shows only its length.
    EXPECT_TRUE(Logged(L"OVERALL RESULT: <rsp stat=\"ok\"><frob>***</frob></rsp>"));
    for (const RecordingOutput::Line& line : out.lines) {
        // The call ends with a document, yet these lines carry the failure level, because the
        // component's own document was unusable.
        if (line.text.find(L"OVERALL RESULT") != std::wstring::npos) {
            EXPECT_EQ(line.level, LOG_ERR);
        }
    }
}

// Here reading responseXML itself fails, where the test before got an empty document; both must
// end in a parse of the text.
TEST_F(ResponseXmlTest, NoDocumentAtAllIsParsedFromTheText)
{
    Fake().responseText = L"<rsp stat=\"ok\"/>";
    Fake().responseXmlHr = E_FAIL;
    EXPECT_EQ(GetXmlValue(Get(), L"rsp/@stat", L""), CString(L"ok"));
}

TEST_F(ResponseXmlTest, StrayAmpersandsAreEscapedForTheSecondTry)
{
    Answer(L"<rsp stat=\"ok\"><title>Fish & Chips &amp; more</title></rsp>");
    CComPtr<IXMLDOMDocument> document = Get();
    // The second try escapes each ampersand, also the one that begins an entity: &amp; becomes
    // &amp;amp; and reads back as &amp;. The value therefore equals the raw text of the answer.
    EXPECT_EQ(GetXmlValue(document, L"rsp/title", L""), CString(L"Fish & Chips &amp; more"));
}

TEST_F(ResponseXmlTest, TextThatIsNotXmlThrows)
{
    Answer(L"<html><body>Bad gateway</html>");
    const XmlFailure notXml = ThrownBy([&] { Get(); });
    EXPECT_EQ(notXml.hr, E_FAIL);
    EXPECT_TRUE(Logged(L"OVERALL RESULT: FAILED"));
    EXPECT_TRUE(Logged(L"OVERALL RESULT: <html><body>Bad gateway</html>"));

    Answer(L"  \r\n ");
    const XmlFailure empty = ThrownBy([&] { Get(); });
    EXPECT_EQ(empty.hr, E_FAIL);
    EXPECT_NE(empty.line, 0);
    EXPECT_NE(empty.line, notXml.line);   // an empty body fails at its own place
}

TEST_F(ResponseXmlTest, FailedReadsAndBadArguments)
{
    Fake().responseXmlHr = E_FAIL;
    Fake().responseTextHr = E_ACCESSDENIED;
    // Both routes fail, and the caller gets the error of the text read, the last one tried, not
    // the E_FAIL of responseXML.
    EXPECT_EQ(ThrownBy([&] { Get(); }).hr, E_ACCESSDENIED);

    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(ThrownBy([&] { GetResponseXml(nullptr, &document, LOG_DEBUG, LOG_ERR); }).hr, E_POINTER);
    EXPECT_EQ(ThrownBy([&] { GetResponseXml(request, nullptr, LOG_DEBUG, LOG_ERR); }).hr, E_POINTER);
}

TEST_F(ResponseXmlTest, AnUnresolvedServerNamesTheFirewall)
{
    // 12007 is WinINet's code for a host name that was not resolved; it appears in the status in
    // place of an HTTP code.
    Fake().status = 12007;
    Answer(L"");
    ThrownBy([&] { Get(); });
    EXPECT_TRUE(Logged(L"HTTP Status=12007 (hres=0x00000000)"));
    EXPECT_TRUE(LoggedContaining(L"Often times caused by a Personal Firewall blocking the Agent"));
    EXPECT_TRUE(LoggedContaining(L"The Sever name or address could not be resolved."));
}

TEST_F(ResponseXmlTest, TokensAreMaskedWhateverTheirCasePrefixOrPlace)
{
    Fake().headers = L"Location: /next?AUTH_TOKEN=s3cret-a&x=1\r\nLink: /b?Auth_Token=s3cret-b\r\n";
    // The unclosed broken element makes the parse fail, which gets the text logged. The prefix k
    // is never declared, so the masking cannot rely on a parse.
    Answer(L"<rsp><Auth Token=\"s3cret-c\" user='u'><x:token xmlns:x=\"urn:x\">s3cret-d</x:token>"
           L"<TOKEN>s3cret-e</TOKEN><k:Token>s3cret-f</k:Token><tokens>kept</tokens></Auth> <broken></rsp>");
    ThrownBy([&] { Get(); });

    // The six values share this beginning, so one check covers the header parameters, the
    // attribute and the elements.
    EXPECT_FALSE(LoggedContaining(L"s3cret"));
    EXPECT_TRUE(LoggedContaining(L"AUTH_TOKEN=********&x=1"));
    EXPECT_TRUE(LoggedContaining(L"Token=\"********\" user='u'"));
    EXPECT_TRUE(LoggedContaining(L"<x:token xmlns:x=\"urn:x\">********</x:token>"));
    EXPECT_TRUE(LoggedContaining(L"<tokens>kept</tokens>"));   // another name
}

TEST_F(ResponseXmlTest, SecretsInAnswerTextAndHeadersAreMasked)
{
    Fake().headers = L"Content-Type: text/xml\r\nSet-Cookie: sid=abc123; Path=/; HttpOnly\r\n"
                     L"Location: /next?auth_token=72157-4c3d&x=1\r\n";
    Answer(L"<rsp><auth><token>72157-4c3d</token></auth> <broken></rsp>");
    ThrownBy([&] { Get(); });

    EXPECT_FALSE(LoggedContaining(L"72157-4c3d"));
    EXPECT_FALSE(LoggedContaining(L"abc123"));
    EXPECT_TRUE(LoggedContaining(L"<token>**********</token>"));
    EXPECT_TRUE(LoggedContaining(L"Set-Cookie: sid=******; Path=/; HttpOnly"));
    EXPECT_TRUE(LoggedContaining(L"auth_token=**********&x=1"));
    EXPECT_TRUE(LoggedContaining(L"Content-Type: text/xml"));
}

TEST_F(ResponseXmlTest, AnAnswerWithADtdIsRefusedBeforeAnyParse)
{
    std::wstring bomb = L"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"lol\">";
    // Each level names the one below ten times, so a9 stands for 10^9 copies of a three-letter
    // text: about 3 billion characters from an answer of some 560.
    for (int level = 1; level <= 9; ++level) {
        bomb += L"<!ENTITY a" + std::to_wstring(level) + L" \"";
        for (int i = 0; i < 10; ++i)
            bomb += L"&a" + std::to_wstring(level - 1) + L";";
        bomb += L"\">";
    }
    bomb += L"]><r>&a9;</r>";
    // Set on the fake directly, because Answer would pass the text to loadXML in the test itself.
    Fake().responseText = bomb;

    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(ThrownBy([&] { Get(); }).hr, E_FAIL);
    EXPECT_LT(::GetTickCount64() - start, kvtest::kAtOnceMs);   // not an expansion
    EXPECT_EQ(Fake().responseXmlReads, 0);   // the component was never asked to parse it
    EXPECT_TRUE(LoggedContaining(L"document type declaration refused"));
}

} // namespace

namespace {

// The real component against the local stand-in service.
class ResponseXmlLiveTest : public XmlTest
{
protected:
    // Opens the request synchronously, so the answer is complete when send returns. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    CComPtr<IXMLHTTPRequest> Fetch(const std::wstring& url)
    {
        CComPtr<IXMLHTTPRequest> request;
        EXPECT_EQ(CoCreateCOMObject(request, GetXmlHttpProgIds()), S_OK);
        if (!request)
            return request;
        CComVariant none;
        EXPECT_EQ(request->open(CComBSTR(L"GET"), CComBSTR(url.c_str()), CComVariant(false), none, none), S_OK);
        EXPECT_EQ(request->send(none), S_OK);
        return request;
    }

    // The body goes into the JSON text unescaped, so it must hold no double quotes or backslashes;
    // the answers below use single quotes for attributes.
    void Answer(const std::string& body, const std::string& type)
    {
        service.InjectFault("{\"path\": \"/answer\", \"action\": \"answer\", \"type\": \"" + type +
                            "\", \"body\": \"" + body + "\"}");
    }

    StandInService service;
};

TEST_F(ResponseXmlLiveTest, AnswersOfTheRealComponent)
{
    ASSERT_TRUE(service.IsRunning());

    // A service answer: the component's own document.
    CComPtr<IXMLHTTPRequest> request = Fetch(service.Url(
        L"/services/rest/?method=flickr.auth.getFrob&api_key=" + std::wstring(StandInService::ApiKey())));
    CComPtr<IXMLDOMDocument> document;
    GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR);
    EXPECT_EQ(GetXmlValue(document, L"rsp/@stat", L""), CString(L"fail"));   // unsigned: refused

    // A stray ampersand: parsed here on the second try.
    Answer("<rsp stat='ok'><title>A & B</title></rsp>", "text/xml");
    request = Fetch(service.Url(L"/answer"));
    GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR);
    EXPECT_EQ(GetXmlValue(document, L"rsp/title", L""), CString(L"A & B"));

    // No body, and a body that is not XML: failures.
    Answer("", "text/xml");
    request = Fetch(service.Url(L"/answer"));
    EXPECT_EQ(ThrownBy([&] { GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR); }).hr, E_FAIL);
    Answer("<html><body>Bad gateway</html>", "text/html");
    request = Fetch(service.Url(L"/answer"));
    EXPECT_EQ(ThrownBy([&] { GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR); }).hr, E_FAIL);
    // The pointer was filled by the ampersand answer, so finding it empty shows that a failing
    // call leaves no document behind.
    EXPECT_FALSE(document);
}

} // namespace
