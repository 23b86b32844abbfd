// The HTML document helper on small fakes of the browser's document: the element walk, the
// four queries with their comparison rules, and the conversion of INPUT fragments into XML.
#include "zel/KvHtmlParser.h"

#include "FakeHtmlDocument.h"
#include "XmlTestSupport.h"
#include "support/CStringPrinter.h"

#include <string>
#include <vector>

namespace {

using kvtest::CFakeHtmlDocument;
using kvtest::FakeElementData;
using kvtest::FakeText;

FakeElementData Element(FakeText id, FakeText className, FakeText inner, FakeText outer = FakeText())
{
    FakeElementData data;
    data.id = id;
    data.className = className;
    data.innerHtml = inner;
    data.outerHtml = outer;
    return data;
}

FakeElementData NotAnElement()
{
    FakeElementData data;
    data.isElement = false;
    return data;
}

class KvHtmlParserTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        document = new CFakeHtmlDocument;
    }
    void TearDown() override
    {
        document->Release();
        XmlTest::TearDown();
    }

    CFakeHtmlDocument* document = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Walk and queries

TEST_F(KvHtmlParserTest, FindElementByIdFoldsCaseAndHandsOutAReference)
{
    document->all = {NotAnElement(), Element(FakeText::Failing(), L"", L""), Element(FakeText(), L"", L""),
                     Element(L"other", L"", L""), Element(L"main", L"", L"first"), Element(L"MAIN", L"", L"second")};
    const CKvHtmlParser parser(document);
    CComPtr<IHTMLElement> found;
    ASSERT_TRUE(parser.FindElementById(L"Main", &found));
    CComBSTR inner;
    ASSERT_EQ(found->get_innerHTML(&inner), S_OK);
    EXPECT_EQ(inner, L"first");
    EXPECT_EQ(static_cast<kvtest::CFakeHtmlElement*>(found.p)->References(), 1u);   // ours alone

    IHTMLElement* none = reinterpret_cast<IHTMLElement*>(0x1);
    EXPECT_FALSE(parser.FindElementById(L"absent", &none));
    EXPECT_EQ(none, reinterpret_cast<IHTMLElement*>(0x1));
    EXPECT_FALSE(parser.FindElementById(L"", &none));
    EXPECT_FALSE(parser.FindElementById(L"main", nullptr));
}

TEST_F(KvHtmlParserTest, GetInnerHtmlByIdComparesExactlyAndLooksForTheIdInTheLowerCasedHtml)
{
    document->all = {Element(L"Main", L"", L"<b>Main</b>"), Element(L"box", L"", FakeText::Failing()),
                     Element(L"box", L"", L"  <p id=x>no</p> "), Element(L"box", L"", L"  <P ID=BOX>Yes</P>\r\n"),
                     Element(L"box", L"", L"<p id=box>later</p>")};
    const CKvHtmlParser parser(document);
    CString out = L"stale";
    // The id with capitals never stands in a lower-cased copy.
    EXPECT_FALSE(parser.GetInnerHtmlById(L"Main", out));
    EXPECT_EQ(out, L"stale");
    EXPECT_FALSE(parser.GetInnerHtmlById(L"BOX", out));
    ASSERT_TRUE(parser.GetInnerHtmlById(L"box", out));
    EXPECT_EQ(out, L"<P ID=BOX>Yes</P>");   // as read, trimmed
    EXPECT_TRUE(LoggedContaining(L"<P ID=BOX>Yes</P>"));
    EXPECT_FALSE(parser.GetInnerHtmlById(L"", out));
}

TEST_F(KvHtmlParserTest, GetHtmlByClassNameGivesTheOuterHtmlOfTheFirstCompleteElement)
{
    document->all = {Element(L"", L"Card", L"a", L"<div class=Card>a</div>"),   // other case
                     Element(L"", L"card", FakeText::Failing(), L"<div>b</div>"),
                     Element(L"", L"card", L" inner c ", FakeText::Failing()),
                     Element(L"", L"card", L"d", L"  <div class=card>d</div>\t"),
                     Element(L"", L"card", L"e", L"<div class=card>e</div>")};
    const CKvHtmlParser parser(document);
    CString out;
    ASSERT_TRUE(parser.GetHtmlByClassName(L"card", out));
    EXPECT_EQ(out, L"<div class=card>d</div>");
    EXPECT_TRUE(LoggedContaining(L"<div class=card>d</div>"));

    // Only the inner HTML could be read: FALSE, and out keeps that inner HTML.
    document->all = {Element(L"", L"card", L" inner c ", FakeText::Failing())};
    out = L"stale";
    EXPECT_FALSE(parser.GetHtmlByClassName(L"card", out));
    EXPECT_EQ(out, L"inner c");
    EXPECT_FALSE(parser.GetHtmlByClassName(L"", out));
}

TEST_F(KvHtmlParserTest, GetFormHtmlContainingStopsAtAFormThatCannotBeRead)
{
    document->forms = {Element(L"", L"", L"<input name=q>"), Element(L"", L"", L" <input name=frob> ")};
    const CKvHtmlParser parser(document);
    CString out;
    ASSERT_TRUE(parser.GetFormHtmlContaining(L"frob", out));
    EXPECT_EQ(out, L"<input name=frob>");
    EXPECT_FALSE(parser.GetFormHtmlContaining(L"FROB", out));   // exact

    document->forms = {Element(L"", L"", L"<input name=q>"), Element(L"", L"", FakeText()),
                       Element(L"", L"", L"<input name=frob>")};
    out = L"stale";
    EXPECT_FALSE(parser.GetFormHtmlContaining(L"frob", out));
    EXPECT_EQ(out, L"stale");
    // Forms only: the same element among all elements is not looked at.
    document->forms.clear();
    document->all = {Element(L"", L"", L"<input name=frob>")};
    EXPECT_FALSE(parser.GetFormHtmlContaining(L"frob", out));
}

TEST_F(KvHtmlParserTest, AFailingItemEndsTheWalk)
{
    document->all = {Element(L"a", L"", L""), Element(L"b", L"", L""), Element(L"main", L"", L"")};
    document->failingItem = 1;
    const CKvHtmlParser parser(document);
    CComPtr<IHTMLElement> found;
    EXPECT_FALSE(parser.FindElementById(L"main", &found));
    EXPECT_EQ(document->asked, (std::vector<LONG>{0, 1}));
}

TEST_F(KvHtmlParserTest, WithoutADocumentOrItsCollectionsEveryQueryAnswersFalse)
{
    CString out = L"stale";
    CComPtr<IHTMLElement> found;
    const CKvHtmlParser none(nullptr);
    EXPECT_FALSE(none.FindElementById(L"a", &found));
    EXPECT_FALSE(none.GetHtmlByClassName(L"a", out));
    EXPECT_FALSE(none.GetInnerHtmlById(L"a", out));
    EXPECT_FALSE(none.GetFormHtmlContaining(L"a", out));

    document->all = {Element(L"a", L"a", L"a", L"a")};
    document->forms = document->all;
    document->collectionsFail = true;
    const CKvHtmlParser failing(document);
    EXPECT_FALSE(failing.FindElementById(L"a", &found));
    EXPECT_FALSE(failing.GetHtmlByClassName(L"a", out));
    EXPECT_FALSE(failing.GetInnerHtmlById(L"a", out));
    EXPECT_FALSE(failing.GetFormHtmlContaining(L"a", out));
    EXPECT_EQ(out, L"stale");
    EXPECT_TRUE(document->asked.empty());

    // A dispatch object that is no HTML document finds nothing either.
    IDispatch* other = new kvtest::CFakeOtherItem;
    const CKvHtmlParser notADocument(other);
    EXPECT_FALSE(notADocument.FindElementById(L"a", &found));
    other->Release();
}

TEST_F(KvHtmlParserTest, TheDocumentIsHeldForTheParsersLife)
{
    const ULONG before = document->References();
    {
        const CKvHtmlParser parser(document);
        EXPECT_EQ(document->References(), before + 1);
    }
    EXPECT_EQ(document->References(), before);
}

// ---------------------------------------------------------------------------------------------
// The browser's document

class FakeBrowser : public kvtest::CFakeDispatch<IDispatch, IDispatch>
{
};

TEST(GetBrowserDocument, RefusesNullArguments)
{
    IDispatch* out = reinterpret_cast<IDispatch*>(0x1);
    EXPECT_FALSE(GetBrowserDocument(nullptr, &out));
    EXPECT_EQ(out, reinterpret_cast<IDispatch*>(0x1));
}

// ---------------------------------------------------------------------------------------------
// Conversion

struct ConvertCase {
    const wchar_t* html;
    HRESULT result;
    const wchar_t* xml;   // the loaded document's XML, when it loads
};

std::wstring Declared(const wchar_t* fragment)
{
    return std::wstring(L"<?xml version='1.0' encoding='utf-8' ?>") + fragment;
}

TEST_F(KvHtmlParserTest, ConvertsInputFragmentsIntoXml)
{
    const ConvertCase cases[] = {
        {L"<INPUT type=hidden name=frob value=123>", S_OK, L"<INPUT type=\"hidden\" name=\"frob\" value=\"123\"/>"},
        {L"<INPUT type=\"text\" name=\"q\" value=\"two words\">", S_OK,
         L"<INPUT type=\"text\" name=\"q\" value=\"two words\"/>"},
        {L"<INPUT type='a' value=b/>", S_OK, L"<INPUT type=\"a\" value=\"b\"/>"},   // closed already
        {L"<INPUT name=\"a=b\">", S_FALSE, nullptr},                                // "=" inside a value
        {L"<INPUT name=u value=http://localhost/x>", S_FALSE, nullptr},             // cut at the "/"
        {L"<input type=text value=x>", S_FALSE, nullptr},                           // lower case: not closed
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.html)));
        IXMLDOMDocument* out = reinterpret_cast<IXMLDOMDocument*>(0x1);
        const CString html(c.html);
        EXPECT_EQ(CKvHtmlParser::ConvertHTMLToXML(html, &out), c.result);
        EXPECT_EQ(html, c.html);   // the caller's text stays
        if (c.result != S_OK) {
            EXPECT_EQ(out, reinterpret_cast<IXMLDOMDocument*>(0x1));
            continue;
        }
        ASSERT_NE(out, nullptr);
        CComPtr<IXMLDOMElement> root;
        ASSERT_EQ(out->get_documentElement(&root), S_OK);
        EXPECT_EQ(XmlOf(root), c.xml);
        out->Release();
    }
}

TEST_F(KvHtmlParserTest, TheConvertedTextAndTheParseErrorAreLogged)
{
    IXMLDOMDocument* out = nullptr;
    ASSERT_EQ(CKvHtmlParser::ConvertHTMLToXML(L"<INPUT type=hidden name=frob value=v4lue9q>", &out), S_OK);
    out->Release();
    EXPECT_TRUE(LoggedContaining(L"CKvHtmlParser::ConvertHTMLToXML:"));
    EXPECT_TRUE(LoggedContaining(Declared(L"<INPUT type='hidden' name='frob' value='*******'/>")));
    EXPECT_FALSE(LoggedContaining(L"v4lue9q"));   // a hidden field's value
    out = nullptr;
    EXPECT_EQ(CKvHtmlParser::ConvertHTMLToXML(L"<INPUT name=\"a=b\">", &out), S_FALSE);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(LoggedContaining(L"ode"));   // the parse error's text with its code
}

TEST_F(KvHtmlParserTest, ConvertRefusesEmptyTextAndNullOut)
{
    IXMLDOMDocument* out = nullptr;
    EXPECT_EQ(CKvHtmlParser::ConvertHTMLToXML(L"", &out), E_FAIL);
    EXPECT_EQ(CKvHtmlParser::ConvertHTMLToXML(L"<INPUT a=b>", nullptr), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Masking

TEST(MaskSecretInputValues, PasswordAndHiddenValuesAreMasked)
{
    struct Case { const wchar_t* html; const wchar_t* masked; };
    const Case cases[] = {
        {L"<input type=password name=p value=secret>", L"<input type=password name=p value=******>"},
        {L"<INPUT TYPE='Hidden' VALUE='tok en'/>", L"<INPUT TYPE='Hidden' VALUE='******'/>"},
        {L"<input value=\"s3\" type=\"PASSWORD\">", L"<input value=\"**\" type=\"PASSWORD\">"},
        {L"<input type=text value=visible>", L"<input type=text value=visible>"},
        {L"<p>value=x</p><input type = hidden value = a><input type=text value=b>",
         L"<p>value=x</p><input type = hidden value = *><input type=text value=b>"},
        {L"<input type=hidden value='a>b'>", L"<input type=hidden value='***'>"},
        {L"no tags", L"no tags"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKvHtmlParser::MaskSecretInputValues(c.html), c.masked) << testing::PrintToString(std::wstring(c.html));
}

TEST_F(KvHtmlParserTest, LoggedHtmlShowsNoPasswordOrHiddenValue)
{
    document->all = {Element(L"login", L"form", L"<p id=login><input type=password value=hunter2></p>",
                             L"<form class=form><input type=hidden name=t value=tok123></form>")};
    const CKvHtmlParser parser(document);
    CString out;
    ASSERT_TRUE(parser.GetHtmlByClassName(L"form", out));
    EXPECT_NE(out.Find(L"tok123"), -1);   // the caller gets the HTML as it is
    ASSERT_TRUE(parser.GetInnerHtmlById(L"login", out));
    EXPECT_NE(out.Find(L"hunter2"), -1);
    EXPECT_FALSE(LoggedContaining(L"tok123"));
    EXPECT_FALSE(LoggedContaining(L"hunter2"));
    EXPECT_TRUE(LoggedContaining(L"value=******"));
}

} // namespace
