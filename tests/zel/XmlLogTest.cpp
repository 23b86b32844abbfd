// Documents written to the log: indented line by line, tokens masked, the caller's document
// untouched.
#include "XmlTestSupport.h"
#include "logging/C_BasicLog_Secret.h"
#include "support/FakeXmlHttpRequest.h"

namespace {

using Texts = std::vector<std::wstring>;

// Fixture that logs a document through LogXmlDocument into the in-memory output and compares the
// recorded lines. Load, NewDocument and the line readers come from XmlTest; the tests that read
// out.lines directly see the log's leading tabs, the others get lines without them.
class XmlLogTest : public XmlTest
{
protected:
    // Returns the title and what follows it. When the level keeps everything out, LinesFrom finds
    // no title and the result is empty. The four spaces are the indent for one element level.
    Texts LogDocument(IXMLDOMDocument* document, int level = LOG_DEBUG)
    {
        // Loading has already logged lines by now; without this they would mix into the lines that
        // tests read straight from out.lines.
        out.lines.clear();
        LogXmlDocument(&log, level, L"TITLE", document, L"    ");
        return LinesFrom(L"TITLE");   // the copy's creation logs its own lines first
    }
};

TEST_F(XmlLogTest, WritesOneElementPerLineWithTokensMasked)
{
    CComPtr<IXMLDOMDocument> answer =
        Load(L"<rsp stat=\"ok\"><auth><token>72157-4c3d</token><perms>write</perms><user nsid=\"1@N0\"/></auth></rsp>");
    // Taken before logging, so that the comparison at the end shows that masking worked on
    // something other than the caller's document.
    const std::wstring before = XmlOf(answer);

    EXPECT_EQ(LogDocument(answer), (Texts{L"TITLE",
                                          L"<rsp stat=\"ok\">",
                                          L"    <auth>",
                                          L"        <token>**********</token>",
                                          L"        <perms>write</perms>",
                                          L"        <user nsid=\"1@N0\"/>",
                                          L"    </auth>",
                                          L"</rsp>"}));
    for (const RecordingOutput::Line& line : out.lines) {
        // The raw text is needed here, since Lines() strips the tabs that are being checked. rfind
        // with position 0 is a starts-with test.
        if (line.text.find(L"<rsp") != std::wstring::npos) {
            EXPECT_EQ(line.text.rfind(L"\t\t<rsp", 0), 0u);   // one level below the title
        }
    }
    EXPECT_EQ(XmlOf(answer), before);
    EXPECT_EQ(GetXmlValue(answer, L"rsp/auth/token", L""), CString(L"72157-4c3d"));
}

// Element and attribute names match by their local part and without regard to case: Token,
// x:token, TOKEN and x:auth_token are all masked, while name stays readable. Each value has eight
// characters and gets eight asterisks.
TEST_F(XmlLogTest, MasksTokensInAttributesAndUnderAnyPrefixOrCase)
{
    CComPtr<IXMLDOMDocument> answer = Load(
        L"<rsp xmlns:x=\"urn:x\"><auth Token=\"s3cret-a\"><x:token>s3cret-b</x:token><TOKEN>s3cret-c</TOKEN>"
        L"<x:user x:auth_token=\"s3cret-d\" name=\"kept\"/></auth></rsp>");
    const Texts lines = LogDocument(answer);
    EXPECT_EQ(lines, (Texts{L"TITLE",
                            L"<rsp xmlns:x=\"urn:x\">",
                            L"    <auth Token=\"********\">",
                            L"        <x:token>********</x:token>",
                            L"        <TOKEN>********</TOKEN>",
                            L"        <x:user x:auth_token=\"********\" name=\"kept\"/>",
                            L"    </auth>",
                            L"</rsp>"}));
    EXPECT_EQ(GetXmlValue(answer, L"rsp/auth/@Token", L""), CString(L"s3cret-a"));   // the caller's stays
}

TEST_F(XmlLogTest, AHugeDocumentIsLoggedCutWithTheCountOfTheRest)
{
    std::wstring text = L"<r>";
    for (int i = 0; i < 3000; ++i)
        text += L"<e/>";
    text += L"</r>";
    const Texts lines = LogDocument(Load(text.c_str()));
    // The title, 1000 lines of the 3002 ("<r>", 3000 elements, "</r>"), the count of the rest.
    ASSERT_EQ(lines.size(), 1002u);
    EXPECT_EQ(lines[1], L"<r>");
    // Index 0 is the title and index 1 the root, so index 1000 is the 999th element and the last
    // of the 1000 document lines; 3002 - 1000 leaves the 2002 counted below.
    EXPECT_EQ(lines[1000], L"    <e/>");
    EXPECT_EQ(lines[1001], L"... 2002 more lines not logged");
}

TEST_F(XmlLogTest, WritesEmptyLinesAndSplitsLongOnes)
{
    const std::wstring longText(5000, L'x');
    // The two line feeds in a row make an empty line, which has to be logged as one instead of
    // being dropped.
    CComPtr<IXMLDOMDocument> document = Load((L"<r>a\n\nb<l>" + longText + L"</l></r>").c_str());
    const Texts lines = LogDocument(document);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], L"<r>a");
    EXPECT_EQ(lines[2], L"");
    EXPECT_EQ(lines[3], L"b");
    // The 7 is the four-space indent plus the three characters of the opening tag. The first piece
    // thus holds 4088 of the 5000 characters, and the next one starts with the remaining 912,
    // without an indent.
    EXPECT_EQ(lines[4], L"    <l>" + longText.substr(0, 4095 - 7));
    EXPECT_EQ(lines[5], longText.substr(4095 - 7) + L"</l>");
    EXPECT_EQ(lines[6], L"</r>");
}

// A held value that a cut of the XML code goes through: masked on both sides of the cut, so that
// no four of its characters in a row can be read in any line.
TEST_F(XmlLogTest, AHeldValueAcrossACutIsMasked)
{
    const std::wstring value = L"Zq7-secret-Wx9y-0123";
    // Holds the value during both halves of the loop, so that each logged text is checked against
    // it.
    C_BasicLog_Secret secret;
    secret.Set(value.c_str());
    // Slides a window of four over the 20 characters of the value, 17 positions, and looks for
    // each in every recorded line, not only in those after the title.
    auto showsAPart = [&] {
        for (const std::wstring& line : Lines())
            for (size_t at = 0; at + 4 <= value.size(); ++at)
                if (line.find(value.substr(at, 4)) != std::wstring::npos)
                    return true;
        return false;
    };
    const std::wstring indent = L"    <l>";   // where the long line starts
    // Cuts after 4, 10 and 16 characters of the value: at least four remain on either side, so an
    // unmasked part would be long enough for the window to find.
    for (const size_t before : {size_t{4}, size_t{10}, value.size() - 4}) {
        SCOPED_TRACE(testing::Message() << before << " characters before the cut");

        // A document line longer than a piece of 4,095.
        const std::wstring text = std::wstring(4095 - indent.size() - before, L'x') + value + std::wstring(50, L'x');
        // The filler places the cut inside the value: with 4 before it, 7 + 4084 + 4 gives exactly
        // 4095.
        LogDocument(Load((L"<r><l>" + text + L"</l></r>").c_str()));
        // An empty log would also show no part of the value, so the check below counts only once
        // the lines are known to exist.
        ASSERT_GE(Lines().size(), 4u);
        EXPECT_FALSE(showsAPart()) << "document line";

        // An answer that is no XML, cut at 3,000 for the failure line.
        CComPtr<IXMLHTTPRequest> request;
        // Attach takes over the reference that comes with the new object; an assignment would add
        // a second one.
        request.Attach(new FakeXmlHttpRequest);
        FakeXmlHttpRequest& fake = *static_cast<FakeXmlHttpRequest*>(request.p);
        const std::wstring head = L"not xml ";
        // The same arithmetic for the 3000 limit: with 4 before the cut, 8 + 2988 + 4.
        fake.responseText = head + std::wstring(3000 - head.size() - before, L'y') + value + std::wstring(50, L'y');
        CComPtr<IXMLDOMDocument> parsed = NewDocument();
        VARIANT_BOOL loaded;
        parsed->loadXML(CComBSTR(fake.responseText.c_str()), &loaded);
        fake.SetResponseXml(parsed);
        // Drops the lines of the first half, so that the checks below see only what the failing
        // answer logs.
        out.lines.clear();
        EXPECT_NE(ThrownBy([&] {
                      CComPtr<IXMLDOMDocument> document;
                      GetResponseXml(request, &document, LOG_DEBUG, LOG_ERR);
                  }).hr,
                  S_OK);
        // Proves that the text really was cut; an uncut line would not exercise the case.
        EXPECT_TRUE(LoggedContaining(L"more characters)"));
        EXPECT_FALSE(showsAPart()) << "answer text";
    }
}

TEST_F(XmlLogTest, DocumentWithoutContent)
{
    CComPtr<IXMLDOMDocument> empty = NewDocument();
    // A document never loaded and a null pointer give the same two lines.
    EXPECT_EQ(LogDocument(empty), (Texts{L"TITLE", L"NO VALID CONTENT !"}));
    EXPECT_EQ(LogDocument(nullptr), (Texts{L"TITLE", L"NO VALID CONTENT !"}));
}

TEST_F(XmlLogTest, NothingBelowTheLogsLevel)
{
    CComPtr<IXMLDOMDocument> document = Load(L"<r/>");
    // The threshold is set on the output after loading; the same document is then logged once
    // below it and once at it.
    out.level = LOG_ERR;
    EXPECT_TRUE(LogDocument(document, LOG_DEBUG).empty());
    EXPECT_TRUE(LogDocument(document, LOG_ERR).size() > 1);
}

TEST_F(XmlLogTest, LogWriteXmlWritesTheDocumentBelowItsTitle)
{
    CComPtr<IXMLDOMDocument> document = Load(L"<rsp><token>abc</token></rsp>");
    out.lines.clear();
    LOG_WRITE_XML(document);
    // Only the start of the title is matched, as the rest of it names the place of the call.
    const Texts lines = LinesFrom(L"LOG_WRITE_XML[File: ");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind(L"LOG_WRITE_XML[File: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], L"");   // the title's own line feed
    EXPECT_EQ((Texts{lines[2], lines[3], lines[4]}), (Texts{L"<rsp>", L"    <token>***</token>", L"</rsp>"}));
}

} // namespace
