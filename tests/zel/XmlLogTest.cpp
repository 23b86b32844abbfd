// Documents written to the log: indented line by line, tokens masked, the caller's document
// untouched.
#include "XmlTestSupport.h"

namespace {

using Texts = std::vector<std::wstring>;

class XmlLogTest : public XmlTest
{
protected:
    Texts LogDocument(IXMLDOMDocument* document, int level = LOG_DEBUG)
    {
        out.lines.clear();
        LogXmlDocument(&log, level, L"TITLE", document, L"    ");
        return LinesFrom(L"TITLE");   // the copy's creation logs its own lines first
    }
};

TEST_F(XmlLogTest, WritesOneElementPerLineWithTokensMasked)
{
    CComPtr<IXMLDOMDocument> answer =
        Load(L"<rsp stat=\"ok\"><auth><token>72157-4c3d</token><perms>write</perms><user nsid=\"1@N0\"/></auth></rsp>");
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
        if (line.text.find(L"<rsp") != std::wstring::npos) {
            EXPECT_EQ(line.text.rfind(L"\t\t<rsp", 0), 0u);   // one level below the title
        }
    }
    EXPECT_EQ(XmlOf(answer), before);
    EXPECT_EQ(GetXmlValue(answer, L"rsp/auth/token", L""), CString(L"72157-4c3d"));
}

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
    EXPECT_EQ(lines[1000], L"    <e/>");
    EXPECT_EQ(lines[1001], L"... 2002 more lines not logged");
}

TEST_F(XmlLogTest, WritesEmptyLinesAndSplitsLongOnes)
{
    const std::wstring longText(5000, L'x');
    CComPtr<IXMLDOMDocument> document = Load((L"<r>a\n\nb<l>" + longText + L"</l></r>").c_str());
    const Texts lines = LogDocument(document);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], L"<r>a");
    EXPECT_EQ(lines[2], L"");
    EXPECT_EQ(lines[3], L"b");
    EXPECT_EQ(lines[4], L"    <l>" + longText.substr(0, 4095 - 7));
    EXPECT_EQ(lines[5], longText.substr(4095 - 7) + L"</l>");
    EXPECT_EQ(lines[6], L"</r>");
}

TEST_F(XmlLogTest, DocumentWithoutContent)
{
    CComPtr<IXMLDOMDocument> empty = NewDocument();
    EXPECT_EQ(LogDocument(empty), (Texts{L"TITLE", L"NO VALID CONTENT !"}));
    EXPECT_EQ(LogDocument(nullptr), (Texts{L"TITLE", L"NO VALID CONTENT !"}));
}

TEST_F(XmlLogTest, NothingBelowTheLogsLevel)
{
    CComPtr<IXMLDOMDocument> document = Load(L"<r/>");
    out.level = LOG_ERR;
    EXPECT_TRUE(LogDocument(document, LOG_DEBUG).empty());
    EXPECT_TRUE(LogDocument(document, LOG_ERR).size() > 1);
}

TEST_F(XmlLogTest, LogWriteXmlWritesTheDocumentBelowItsTitle)
{
    CComPtr<IXMLDOMDocument> document = Load(L"<rsp><token>abc</token></rsp>");
    out.lines.clear();
    LOG_WRITE_XML(document);
    const Texts lines = LinesFrom(L"LOG_WRITE_XML[File: ");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind(L"LOG_WRITE_XML[File: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], L"");   // the title's own line feed
    EXPECT_EQ((Texts{lines[2], lines[3], lines[4]}), (Texts{L"<rsp>", L"    <token>***</token>", L"</rsp>"}));
}

} // namespace
