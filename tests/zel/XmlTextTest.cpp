// The text helpers of the XML code: escaping, UTF-8 bytes, BSTR text and the DTD scan.
#include "zel/XmlSecrets.h"
#include "zel/xmlhelper.h"

#include "classlib/classlib.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// EscapeXmlText changes the string in place and returns the number of characters replaced. In the
// first case that is one less-than sign, one ampersand and two apostrophes, so 4. The apostrophe
// gets a named reference, the other four numeric ones.
TEST(EscapeXmlTextTest, ReplacesTheFiveCharactersAndCountsThem)
{
    struct Case {
        LPCWSTR text;
        LPCWSTR escaped;
        UINT count;
    };
    const Case cases[] = {
        {L"a<b & 'c'", L"a&#60;b &#38; &apos;c&apos;", 4},
        {L"&#38;", L"&#38;#38;", 1},                        // an existing reference is escaped again
        {L"&<>\"'", L"&#38;&#60;&#62;&#34;&apos;", 5},
        {L"plain", L"plain", 0},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        EXPECT_EQ(EscapeXmlText(text), c.count) << c.text;
        EXPECT_EQ(text, CString(c.escaped)) << c.text;
    }
}

TEST(Utf8StringTest, CarriesTheUtf8Bytes)
{
    EXPECT_EQ(WideToUtf8String(L"a\u00e4\u20ac"), CStringA("a\xc3\xa4\xe2\x82\xac"));
    // This character is a surrogate pair in UTF-16. The two units have to be joined into one
    // four-byte sequence, not converted one by one.
    EXPECT_EQ(WideToUtf8String(L"\U0001F600"), CStringA("\xf0\x9f\x98\x80"));
    EXPECT_EQ(WideToUtf8String(L""), CStringA());
    // Null is taken like the empty text.
    EXPECT_EQ(WideToUtf8String(nullptr), CStringA());

    EXPECT_EQ(AnsiToUtf8String("plain"), CStringA("plain"));
    EXPECT_EQ(AnsiToUtf8String(""), CStringA());
    EXPECT_EQ(AnsiToUtf8String(nullptr), CStringA());
}

TEST(Utf8StringTest, ConvertsFromTheAnsiCodePage)
{
    // Whatever the code page, a character it holds arrives as its UTF-8 bytes.
    char ansi[8] = "";
    BOOL lossy = FALSE;
    // The lossy flag means that a substitute character was stored, which would say nothing about
    // the conversion under test.
    if (!::WideCharToMultiByte(CP_ACP, 0, L"\u00e4", -1, ansi, sizeof ansi, nullptr, &lossy) || lossy)
        GTEST_SKIP() << "the ANSI code page has no a-umlaut";
    EXPECT_EQ(AnsiToUtf8String(ansi), CStringA("\xc3\xa4"));
}

TEST(BstrToCStringTest, TakesTheTextUpToItsFirstNul)
{
    // The explicit length keeps the NUL inside the BSTR, whose own length is 5; the conversion
    // still ends after two characters.
    BSTR text = ::SysAllocStringLen(L"ab\0cd", 5);
    EXPECT_EQ(BstrToCString(text), CString(L"ab"));
    ::SysFreeString(text);
    EXPECT_EQ(BstrToCString(nullptr), CString());
}

TEST(XmlDtdScanTest, FindsADocumentTypeDeclarationInText)
{
    struct Case {
        LPCWSTR text;
        bool declares;
    };
    // The cases cover both directions: a byte order mark, comments, processing instructions and
    // blanks may precede the declaration, while the first element ends the search. An unclosed
    // comment hides what follows it, and a keyword cut off by the end of the text does not count.
    const Case cases[] = {
        {L"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>", true},
        {L"<!doctype html><html/>", true},
        {L"  <!DocType r SYSTEM \"r.dtd\"><r/>", true},
        {L"<r><!-- no DOCTYPE here --><![CDATA[<!DOCTYP]]></r>", false},
        // Only the prolog counts: the same characters inside the document are text.
        {L"<r><!-- <!DOCTYPE r [<!ENTITY a \"b\">]> --></r>", false},
        {L"<r><![CDATA[<!DOCTYPE r>]]></r>", false},
        {L"<?xml version=\"1.0\"?>\n<r/><!DOCTYPE r>", false},
        {L"\uFEFF<?xml version=\"1.0\"?><!-- <r> --><?pi x?>\r\n <!DOCTYPE r><r/>", true},
        {L"<!-- unclosed <!DOCTYPE r>", false},
        {L"<rsp stat=\"ok\"/>", false},
        {L"<!DOCTYP", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlTextDeclaresDtd(c.text, wcslen(c.text)), c.declares) << c.text;
    // With a null text the length must not lead to a read.
    EXPECT_FALSE(XmlTextDeclaresDtd(nullptr, 10));
}

// Spreads each UTF-16 unit over width bytes, without a byte order mark. For '<' (0x3C) at width 4
// this gives 3C 00 00 00, or 00 00 00 3C when big-endian.
std::string Bytes(const std::wstring& text, bool bigEndian, int width)
{
    std::string bytes;
    for (wchar_t ch : text) {
        std::string unit(static_cast<size_t>(width), '\0');
        unit[bigEndian ? width - 1 : 0] = static_cast<char>(ch & 0xFF);
        // A width of 1 has no place for the high byte: the index would be -1 or past the unit.
        // Only the low byte is kept, which is enough for the ASCII texts used here.
        if (width > 1)
            unit[bigEndian ? width - 2 : 1] = static_cast<char>(ch >> 8);
        bytes += unit;
    }
    return bytes;
}

TEST(XmlDtdScanTest, FindsTheDeclarationInEveryEncoding)
{
    const std::wstring withDtd = L"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>";
    const std::wstring without = L"<?xml version=\"1.0\"?>\n<r><!-- <!DOCTYPE r [<!ENTITY a \"b\">]> --></r>";
    // Six combinations; at width 1 both byte orders give the same bytes. The scan has to recognise
    // the wider ones from the bytes alone.
    for (int width : {1, 2, 4}) {
        for (bool bigEndian : {false, true}) {
            const std::string yes = Bytes(withDtd, bigEndian, width);
            const std::string no = Bytes(without, bigEndian, width);
            EXPECT_TRUE(XmlBytesDeclareDtd(reinterpret_cast<const BYTE*>(yes.data()), yes.size()))
                << width << bigEndian;
            EXPECT_FALSE(XmlBytesDeclareDtd(reinterpret_cast<const BYTE*>(no.data()), no.size()))
                << width << bigEndian;
        }
    }
    // The bytes end inside the keyword, so the scan must stop at the given size and report
    // nothing.
    const std::string cut = "<!DOCTY";
    EXPECT_FALSE(XmlBytesDeclareDtd(reinterpret_cast<const BYTE*>(cut.data()), cut.size()));
    EXPECT_FALSE(XmlBytesDeclareDtd(nullptr, 20));
}

// The value is replaced by as many asterisks as it has characters and ends at an ampersand or a
// quote, so the text around it survives. The spelling of the name is kept, and a longer name such
// as auth_tokens is left alone.
TEST(MaskTokenParametersTest, MasksTheValueWhateverTheCase)
{
    struct Case {
        LPCWSTR text;
        LPCWSTR masked;
    };
    const Case cases[] = {
        {L"/rest?auth_token=abc&x=1", L"/rest?auth_token=***&x=1"},
        {L"/rest?AUTH_TOKEN=abc&x=1", L"/rest?AUTH_TOKEN=***&x=1"},
        {L"<a href=\"/r?Auth_Token=abcd\">", L"<a href=\"/r?Auth_Token=****\">"},
        {L"auth_tokens=abc", L"auth_tokens=abc"},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        MaskTokenParameters(text);
        EXPECT_EQ(text, CString(c.masked)) << c.text;
    }
}

} // namespace
