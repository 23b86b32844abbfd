/*
 * Checks how CoCreateCOMObject walks a semicolon-separated list of ProgIDs until one of them
 * yields an object, and what it does when none does. The fixture reads the outcome from what the
 * test base records: log lines, message boxes and opened addresses. Those records add up within a
 * test, so tests that call repeatedly clear them before counting. Further tests cover the settings
 * that supply the lists and the download page, and the conversion of wide text into a buffer of
 * the caller.
 */
#include "zel/KvComCreate.h"

#include "ConfiguredApp.h"
#include "app/CKorvaZELApp.h"
#include "XmlTestSupport.h"

#include <fstream>

namespace {

class CoCreateComObjectTest : public XmlTest
{
protected:
    // Counts the attempts from the log: rfind with position 0 matches only at the start of a line,
    // and each match adds 1.
    int Tries() const
    {
        int tries = 0;
        for (const std::wstring& line : Lines())
            tries += line.rfind(L"Trying '", 0) == 0;
        return tries;
    }
};

TEST_F(CoCreateComObjectTest, TriesTheListInOrderAndSkipsEmptyItems)
{
    struct Case {
        LPCWSTR list;
        int tries;
        bool created;
    };
    // The walk stops at the first success, so the first list costs one try though it names two.
    // Empty items cost no try, and blanks around a name are ignored.
    const Case cases[] = {
        {L"Msxml2.DOMDocument.6.0;Msxml2.DOMDocument.4.0", 1, true},
        {L"Kv.Missing.Document.1;Msxml2.DOMDocument.4.0", 2, true},
        {L";;Msxml2.DOMDocument.6.0;", 1, true},
        {L" Msxml2.DOMDocument.6.0 ", 1, true},
        {L"Kv.Missing.Document.1;;Kv.Missing.Document.2;", 2, false},
    };
    for (const Case& c : cases) {
        out.lines.clear();
        boxes.clear();
        CComPtr<IXMLDOMDocument> document;
        const HRESULT hr = CoCreateCOMObject(document, c.list);
        EXPECT_EQ(Tries(), c.tries) << c.list;
        EXPECT_EQ(SUCCEEDED(hr), c.created) << c.list;
        EXPECT_EQ(document != nullptr, c.created) << c.list;
        // A failed list shows one box in all, not one for each name.
        EXPECT_EQ(boxes.size(), c.created ? 0u : 1u) << c.list;
    }
}

TEST_F(CoCreateComObjectTest, LogsEveryTryAndTheResult)
{
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(CoCreateCOMObject(document, L"Kv.Missing.Document.1;Msxml2.DOMDocument.6.0"), S_OK);
    const std::vector<std::wstring> lines = Lines();
    // One line for the call, one for each of the two tries and one for the result.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"CoCreateCOMObject type='CComPtr<IXMLDOMDocument>' "
                        L"objNameList='Kv.Missing.Document.1;Msxml2.DOMDocument.6.0'");
    EXPECT_EQ(lines[1], L"Trying 'Kv.Missing.Document.1' -> obj=0x00000000 hres=0x800401f3");
    // The object's address differs from run to run, so only the text before it and the 15
    // characters of the result at the end are compared.
    EXPECT_EQ(lines[2].rfind(L"Trying 'Msxml2.DOMDocument.6.0' -> obj=0x", 0), 0u);
    EXPECT_EQ(lines[2].substr(lines[2].size() - 15), L"hres=0x00000000");
    EXPECT_EQ(lines[3].rfind(L"HRES=0x00000000 -> Obj=0x", 0), 0u);
}

TEST_F(CoCreateComObjectTest, NoProgIdFailsWithTheBoxAndTheDownloadPage)
{
    for (LPCWSTR list : {L"", L";;", static_cast<LPCWSTR>(nullptr)}) {
        boxes.clear();
        urls.clear();
        // The pointer starts out holding a document, to show that a failed call clears it even
        // when there was nothing to try.
        CComPtr<IXMLDOMDocument> document = Load(L"<held/>");
        // Cleared after Load, so that nothing logged by it can count as a try.
        out.lines.clear();
        EXPECT_EQ(CoCreateCOMObject(document, list), E_FAIL);
        EXPECT_FALSE(document);
        EXPECT_EQ(Tries(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        // The mask keeps only the button bits, so an icon flag does not matter.
        EXPECT_EQ(boxes[0] & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0].rfind(L"https://", 0), 0u) << urls[0];
    }
}

TEST_F(CoCreateComObjectTest, FailureReturnsTheLastTrysResult)
{
    CComPtr<IXMLDOMDocument> document;
    // The result of the last try comes back, unlike the E_FAIL of a list without names.
    EXPECT_EQ(CoCreateCOMObject(document, L"Kv.Missing.Document.1"), CO_E_CLASSSTRING);
    EXPECT_FALSE(document);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CoCreateComObjectTest, CreatesXmlHttpRequests)
{
    CComPtr<IXMLHTTPRequest> request;
    EXPECT_EQ(CoCreateCOMObject(request, GetXmlHttpProgIds()), S_OK);
    EXPECT_TRUE(request);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(LoggedContaining(L"type='CComPtr<IXMLHTTPRequest>'"));
}

TEST_F(CoCreateComObjectTest, ListsAndDownloadPageComeFromTheSettings)
{
    ConfiguredApp app({"xmlname_domdoc=Kv.Missing.Document.1;Msxml2.DOMDocument.6.0",
                       "xmlname_xmlhttp=Kv.Missing.Request.1",
                       "xmlparser_download_url=file:///C:/windows/notepad.exe"});
    g_pBasicLog = &log;   // the application object brought its own log

    EXPECT_EQ(GetDomDocumentProgIds(), CString(L"Kv.Missing.Document.1;Msxml2.DOMDocument.6.0"));
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(CreateXmlDocument(document), S_OK);
    EXPECT_EQ(Tries(), 2);

    // A download page that is not a web address is never opened.
    CComPtr<IXMLHTTPRequest> request;
    EXPECT_EQ(CoCreateCOMObject(request, GetXmlHttpProgIds()), CO_E_CLASSSTRING);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(urls.empty());
}

// No application object is set up here, so the built-in lists apply.
TEST(ComProgIdSettingsTest, DefaultsNameVersionsSixAndFour)
{
    EXPECT_EQ(GetDomDocumentProgIds(), CString(L"Msxml2.DOMDocument.6.0;Msxml2.DOMDocument.4.0"));
    EXPECT_EQ(GetXmlHttpProgIds(), CString(L"Msxml2.XMLHTTP.6.0;Msxml2.XMLHTTP.4.0"));
}

TEST(WideToMultiByteTest, ConvertsIntoTheCallersBuffer)
{
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(WideToMultiByte(buffer, L"abc", sizeof buffer, CP_ACP), buffer);
    EXPECT_STREQ(buffer, "abc");

    // "\u00e4" takes two bytes in UTF-8: with the terminator "a\u00e4" needs exactly four.
    EXPECT_EQ(WideToMultiByte(buffer, L"a\u00e4", 4, CP_UTF8), buffer);
    EXPECT_STREQ(buffer, "a\xc3\xa4");
}

TEST(WideToMultiByteTest, RefusesWhatDoesNotFit)
{
    char buffer[4];
    memset(buffer, 'x', sizeof buffer);
    // "abcd" needs five bytes with its terminator. The buffer is left as an empty text, not a
    // truncated one.
    EXPECT_EQ(WideToMultiByte(buffer, L"abcd", sizeof buffer, CP_ACP), nullptr);
    EXPECT_EQ(buffer[0], '\0');

    EXPECT_EQ(WideToMultiByte(nullptr, L"a", 4, CP_ACP), nullptr);
    // Filled again because the refusal above wrote a terminator; a null source must leave the
    // buffer untouched.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(WideToMultiByte(buffer, nullptr, sizeof buffer, CP_ACP), nullptr);
    EXPECT_EQ(buffer[0], 'x');

    // No room at all: nothing is written.
    EXPECT_EQ(WideToMultiByte(buffer, L"", 0, CP_ACP), nullptr);
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace
