// Documents: parser settings, loading from text and bytes, values by XPath, parse errors and
// indentation.
#include "XmlTestSupport.h"
#include "support/TestTimes.h"

namespace {

using Texts = std::vector<std::wstring>;

class XmlDocumentTest : public XmlTest
{
protected:
    static std::wstring ChildTexts(IXMLDOMNode* node)
    {
        // Children as "text:<value>" or "<name>", joined by "|".
        std::wstring joined;
        CComPtr<IXMLDOMNode> child;
        node->get_firstChild(&child);
        while (child) {
            DOMNodeType type;
            child->get_nodeType(&type);
            CComBSTR value;
            if (type == NODE_TEXT) {
                child->get_text(&value);
                joined += L"text:" + std::wstring(value.m_str, value.Length());
            } else {
                child->get_nodeName(&value);
                joined += L"<" + std::wstring(value.m_str, value.Length()) + L">";
            }
            CComPtr<IXMLDOMNode> next;
            child->get_nextSibling(&next);
            child = next;
            if (child)
                joined += L"|";
        }
        return joined;
    }
    static CComPtr<IXMLDOMNode> Select(IXMLDOMNode* node, LPCWSTR xpath)
    {
        CComPtr<IXMLDOMNode> found;
        node->selectSingleNode(CComBSTR(xpath), &found);
        return found;
    }
};

TEST_F(XmlDocumentTest, PrepareAppliesTheParserSettings)
{
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(CreateXmlDocument(document), S_OK);
    PrepareXmlDocument(document, L"xmlns:f='urn:kv-test'");

    VARIANT_BOOL value = VARIANT_TRUE;
    document->get_async(&value);
    EXPECT_EQ(value, VARIANT_FALSE);
    document->get_validateOnParse(&value);
    EXPECT_EQ(value, VARIANT_FALSE);
    document->get_resolveExternals(&value);
    EXPECT_EQ(value, VARIANT_FALSE);
    document->get_preserveWhiteSpace(&value);
    EXPECT_EQ(value, VARIANT_TRUE);

    // The namespaces given are in force for XPath.
    VARIANT_BOOL loaded;
    ASSERT_EQ(document->loadXML(CComBSTR(L"<r xmlns:f='urn:kv-test'><f:v>1</f:v></r>"), &loaded), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"r/f:v", L"none"), CString(L"1"));

    EXPECT_EQ(ThrownBy([] { PrepareXmlDocument(nullptr); }).hr, E_POINTER);
}

TEST_F(XmlDocumentTest, LoadsFromBytesInTheDeclaredEncoding)
{
    struct Case {
        std::string bytes;
        LPCWSTR text;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xc3\xa4</r>", L"\u00e4"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xe4</r>", L"\u00e4"},
        {"<r>plain</r>", L"plain"},
    };
    for (const Case& c : cases) {
        CComPtr<IXMLDOMDocument> document = NewDocument();
        LoadXmlFromBuffer(document, reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(GetXmlValue(document, L"r", nullptr), CString(c.text)) << c.bytes;
    }
}

TEST_F(XmlDocumentTest, LoadFromBytesThrowsForWhatDoesNotLoad)
{
    CComPtr<IXMLDOMDocument> document = NewDocument();
    const std::string broken = "<r><a></r>";
    const BYTE* data = reinterpret_cast<const BYTE*>(broken.data());
    const int size = static_cast<int>(broken.size());

    EXPECT_EQ(ThrownBy([&] { LoadXmlFromBuffer(document, data, size); }).hr, E_FAIL);
    EXPECT_EQ(ThrownBy([&] { LoadXmlFromBuffer(document, data, 0); }).hr, E_FAIL);
    EXPECT_EQ(ThrownBy([&] { LoadXmlFromBuffer(nullptr, data, size); }).hr, E_POINTER);
    EXPECT_EQ(ThrownBy([&] { LoadXmlFromBuffer(document, nullptr, size); }).hr, E_POINTER);
    EXPECT_EQ(ThrownBy([&] { LoadXmlFromBuffer(document, data, -1); }).hr, E_INVALIDARG);
}

TEST_F(XmlDocumentTest, ValuesByPath)
{
    CComPtr<IXMLDOMDocument> answer =
        Load(L"<rsp stat=\"ok\"><frob>\n   9-abc  \n</frob><empty/><user><name>Ann</name> <id>7</id></user></rsp>");
    CComPtr<IXMLDOMDocument> other = Load(L"<err stat=\"fail\"/>");
    struct Case {
        IXMLDOMNode* node;
        LPCWSTR xpath;
        LPCWSTR defaultValue;
        LPCWSTR value;
    };
    const Case cases[] = {
        {answer, L"rsp/@stat", L"", L"ok"},
        {other, L"rsp/@stat", L"", L""},               // another root element: the default
        {other, L"rsp/@stat", L"dflt", L"dflt"},
        {answer, L"rsp/frob", L"", L"9-abc"},          // trimmed of blanks and line feeds
        {answer, L"rsp/empty", L"dflt", L""},          // present but empty: not the default
        {answer, L"rsp/user", L"", L"Ann 7"},          // the text of all descendants
        {answer, L"rsp/missing", L"dflt", L"dflt"},
        {answer, L"rsp/[", L"dflt", L"dflt"},          // a failed selection
        {nullptr, L"rsp/@stat", L"dflt", L"dflt"},
        {answer, L"rsp/missing", nullptr, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetXmlValue(c.node, c.xpath, c.defaultValue), CString(c.value)) << c.xpath;
}

TEST_F(XmlDocumentTest, SelectLeavesTheOutputAloneOnFailure)
{
    CComPtr<IXMLDOMDocument> answer = Load(L"<rsp stat=\"ok\"/>");
    CString value(L"kept");
    EXPECT_EQ(SelectXmlValue(answer, L"rsp/none", value), E_FAIL);
    EXPECT_EQ(SelectXmlValue(nullptr, L"rsp", value), E_POINTER);
    EXPECT_EQ(value, CString(L"kept"));
    EXPECT_EQ(SelectXmlValue(answer, L"rsp/@stat", value), S_OK);
    EXPECT_EQ(value, CString(L"ok"));

    // A node that is not a document selects relative to itself.
    CComPtr<IXMLDOMNode> root = Select(answer, L"rsp");
    EXPECT_EQ(GetXmlValue(root, L"@stat", L""), CString(L"ok"));
}

TEST_F(XmlDocumentTest, ParseErrorText)
{
    EXPECT_EQ(GetXmlParseErrorText(nullptr), CString());

    const CString good = GetXmlParseErrorText(Load(L"<r/>"));
    EXPECT_EQ(good.Find(L"\n\tCode = 0x0\n\tSource = Line : 0; Char : 0\nText: \n"), 0) << good.GetString();

    CComPtr<IXMLDOMDocument> broken = NewDocument();
    VARIANT_BOOL loaded;
    broken->loadXML(CComBSTR(L"<r><a></r>"), &loaded);
    const CString bad = GetXmlParseErrorText(broken);
    EXPECT_GE(bad.Find(L"\n\tCode = 0x8"), 0) << bad.GetString();
}

TEST_F(XmlDocumentTest, ParseErrorLog)
{
    CComPtr<IXMLDOMDocument> broken = NewDocument();
    VARIANT_BOOL loaded;
    broken->loadXML(CComBSTR(L"<r><a></r>"), &loaded);
    CComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(broken->get_parseError(&error), S_OK);
    out.lines.clear();

    LogXmlParseError(&log, LOG_ERR, L"Parsing error information", error);
    const Texts lines = Lines();
    const Texts starts = {L"Parsing error information", L"URL:               ", L"Error code:        0x8",
                          L"Reason:            ", L"Stream position:   ", L"Error line:        ",
                          L"Error pos in line: ", L"Text of line:      "};
    ASSERT_EQ(lines.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << lines[i];
    EXPECT_EQ(out.lines[1].text.rfind(L"\t\t", 0), 0u);   // one level deeper than the title

    out.lines.clear();
    LogXmlParseError(&log, LOG_ERR, L"title", nullptr);
    EXPECT_TRUE(out.lines.empty());
}

TEST_F(XmlDocumentTest, IndentsElementsByDepth)
{
    CComPtr<IXMLDOMDocument> document = Load(L"<root><A><B>b</B><C/></A></root>");
    IndentXmlDocument(document, L"    ");

    CComPtr<IXMLDOMNode> root = Select(document, L"root");
    CComPtr<IXMLDOMNode> a = Select(document, L"root/A");
    CComPtr<IXMLDOMNode> b = Select(document, L"root/A/B");
    EXPECT_EQ(ChildTexts(document), L"<root>");   // nothing before the root
    EXPECT_EQ(ChildTexts(root), L"text:\n    |<A>|text:\n");
    EXPECT_EQ(ChildTexts(a), L"text:\n        |<B>|text:\n        |<C>|text:\n    ");
    EXPECT_EQ(ChildTexts(b), L"text:b");          // text only: stays on its line
}

TEST_F(XmlDocumentTest, IndentStopsAtFourThousandCharactersOfUnits)
{
    CComPtr<IXMLDOMDocument> document = Load(L"<r><a/></r>");
    CComPtr<IXMLDOMNode> a = Select(document, L"r/a");
    int depth = 2000;
    IndentXmlNode(a, L"    ", &depth);
    EXPECT_EQ(depth, 2000);
    CComPtr<IXMLDOMNode> before;
    a->get_previousSibling(&before);
    ASSERT_TRUE(before);
    CComBSTR indent;
    before->get_text(&indent);
    EXPECT_EQ(std::wstring(indent.m_str, indent.Length()), L"\n" + std::wstring(1001 * 4, L' '));
}

TEST_F(XmlDocumentTest, IndentLeavesADocumentWithoutRootAlone)
{
    CComPtr<IXMLDOMDocument> empty = NewDocument();
    IndentXmlDocument(empty, L"    ");
    EXPECT_EQ(XmlOf(empty), L"");
    EXPECT_EQ(ThrownBy([] { IndentXmlDocument(nullptr, L"  "); }).hr, E_POINTER);
}

// Ten entities each ten times the one before: 10^9 copies of "lol" once expanded.
std::wstring EntityBomb()
{
    std::wstring text = L"<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        text += L" <!ENTITY lol" + std::to_wstring(level) + L" \"";
        for (int i = 0; i < 10; ++i)
            text += L"&lol" + std::to_wstring(level - 1) + L";";
        text += L"\">\n";
    }
    return text + L"]>\n<lolz>&lol9;</lolz>";
}

// One large entity referenced many times: grows with the square of the text's size.
std::wstring QuadraticBlowup()
{
    std::wstring text = L"<!DOCTYPE r [<!ENTITY a \"" + std::wstring(20000, L'a') + L"\">]><r>";
    for (int i = 0; i < 20000; ++i)
        text += L"&a;";
    return text + L"</r>";
}

TEST_F(XmlDocumentTest, DocumentsWithADtdAreRefusedQuickly)
{
    for (const std::wstring& text : {EntityBomb(), QuadraticBlowup()}) {
        out.lines.clear();
        const ULONGLONG start = ::GetTickCount64();

        CComPtr<IXMLDOMDocument> document = NewDocument();
        VARIANT_BOOL loaded = VARIANT_TRUE;
        EXPECT_EQ(LoadXmlText(document, text.c_str(), &loaded), S_FALSE);
        EXPECT_EQ(loaded, VARIANT_FALSE);

        const CStringA utf8 = WideToUtf8String(text.c_str());
        EXPECT_EQ(ThrownBy([&] {
                      LoadXmlFromBuffer(document, reinterpret_cast<const BYTE*>(utf8.GetString()), utf8.GetLength());
                  }).hr, E_FAIL);
        std::wstring utf16 = L"\xfeff" + text;
        EXPECT_EQ(ThrownBy([&] {
                      LoadXmlFromBuffer(document, reinterpret_cast<const BYTE*>(utf16.data()),
                                        static_cast<int>(utf16.size() * sizeof(wchar_t)));
                  }).hr, E_FAIL);
        EXPECT_EQ(XmlOf(document), L"");

        EXPECT_LT(::GetTickCount64() - start, kvtest::kAtOnceMs);   // not an expansion
        EXPECT_TRUE(LoggedContaining(L"document type declaration refused"));
    }
}

} // namespace
