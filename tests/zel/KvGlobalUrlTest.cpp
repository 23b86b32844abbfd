// URL escaping, query building and parameter lookup.
#include "zel/KvGlobal.h"

#include "support/CStringPrinter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Longer than the platform's limit, so that the character-by-character path runs.
const CString kLongPrefix(L'a', 3000);

std::wstring Text(const CString& text)
{
    return std::wstring(static_cast<LPCWSTR>(text), text.GetLength());
}

std::wstring EncodeLong(const CString& text)
{
    const std::wstring encoded = Text(UrlEncode(kLongPrefix + text));
    EXPECT_EQ(encoded.substr(0, 3000), std::wstring(3000, L'a'));
    return encoded.substr(3000);
}

struct EncodeCase { const wchar_t* text; const wchar_t* encoded; };

const EncodeCase kEncodeCases[] = {
    { L"abcXYZ019", L"abcXYZ019" },
    { L"a b", L"a%20b" },
    { L"a&b=c+d", L"a%26b%3Dc%2Bd" },
    { L"100%", L"100%25" },
    { L"/?#", L"%2F%3F%23" },
    { L"$,:;@~", L"%24%2C%3A%3B%40%7E" },
    { L"<>{|}\\^[]`\"", L"%3C%3E%7B%7C%7D%5C%5E%5B%5D%60%22" },
    { L"-_.!*'()", L"-_.!*'()" },
    { L"\x01\x1f\x7f", L"%01%1F%7F" },
    { L"\u00e4\u00ff\u0080", L"%E4%FF%80" },
    // Above U+00FF a character stays itself: its low byte would name another one.
    { L"\u20ac\u0100\u4e2d", L"\u20ac\u0100\u4e2d" },
};

} // namespace

TEST(UrlEncode, ShortAndLongTextsEscapeAlike)
{
    for (const EncodeCase& c : kEncodeCases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - kEncodeCases));
        EXPECT_EQ(Text(UrlEncode(c.text)), c.encoded);
        EXPECT_EQ(EncodeLong(c.text), c.encoded);
    }
}

TEST(UrlEncode, EveryCharacterUpToU017FIsTheSameWhateverTheLength)
{
    for (wchar_t ch = 1; ch < 0x180; ++ch) {
        const CString one(ch);
        EXPECT_EQ(Text(UrlEncode(one)), EncodeLong(one)) << "U+" << std::hex << int(ch);
    }
}

TEST(UrlEncode, LongTextOfLettersAndBlanks)
{
    CString text;
    for (int i = 0; i < 1000; ++i)
        text += L"ab ";
    ASSERT_EQ(text.GetLength(), 3000);
    CString expected;
    for (int i = 0; i < 1000; ++i)
        expected += L"ab%20";
    EXPECT_EQ(Text(UrlEncode(text)), std::wstring(expected));
}

TEST(UrlEncode, TextAtThePlatformLimitThatGrowsThreefoldIsKept)
{
    // 2,084 blanks become 6,252 characters: more than a fixed buffer of the limit's size holds.
    const CString blanks(L' ', 2084);
    const CString encoded = UrlEncode(blanks);
    ASSERT_EQ(encoded.GetLength(), 3 * 2084);
    EXPECT_EQ(encoded.Left(6), L"%20%20");
    EXPECT_EQ(UrlDecode(encoded), blanks);
}

TEST(UrlEncode, OneEscapeFormAtEveryLength)
{
    // Upper-case hex digits on both sides of the platform's limit.
    for (const int length : {1, 100, 2083, 2084, 2085, 5000}) {
        SCOPED_TRACE(length);
        const CString text = CString(L'/', length);
        const CString encoded = UrlEncode(text);
        ASSERT_EQ(encoded.GetLength(), 3 * length);
        for (int i = 0; i < encoded.GetLength(); i += 3)
            ASSERT_EQ(encoded.Mid(i, 3), L"%2F") << i;
    }
}

TEST(UrlEncode, EmptyText)
{
    EXPECT_EQ(UrlEncode(CString()), L"");
}

namespace {

struct DecodeCase { const wchar_t* text; const wchar_t* decoded; };

const DecodeCase kDecodeCases[] = {
    { L"a%20b", L"a b" },
    { L"%e4%E4", L"\u00e4\u00e4" },
    { L"%C3%A4", L"\u00c3\u00a4" },          // bytes, not UTF-8
    { L"a+b", L"a+b" },                       // "+" is no blank, whatever the length
    { L"%4z", L"%4z" },                       // not an escape
    { L"%", L"%" },
    { L"x%4", L"x%4" },
    { L"%%41", L"%A" },
    { L"x%00y", L"x" },                       // a decoded terminator ends the text
    { L"?q=%41#%42", L"?q=A#B" },
    { L"\u20ac", L"\u20ac" },
};

} // namespace

TEST(UrlDecode, ShortAndLongTextsDecodeAlike)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - kDecodeCases));
        EXPECT_EQ(UrlDecode(c.text), c.decoded);
        EXPECT_EQ(UrlDecode(kLongPrefix + c.text), kLongPrefix + c.decoded);
    }
}

TEST(UrlDecode, LongTextTurnsEscapesIntoCharacters)
{
    const CString decoded = UrlDecode(kLongPrefix + L"%e4");
    ASSERT_EQ(decoded.GetLength(), 3001);
    EXPECT_EQ(decoded[3000], L'\u00e4');
}

TEST(UrlDecode, TextOfExactlyThePlatformLimitIsKept)
{
    const CString text(L'x', 2084);
    EXPECT_EQ(UrlDecode(text), text);
}

TEST(UrlDecode, UndoesUrlEncode)
{
    const wchar_t* texts[] = { L"plain", L"a b&c=d+e/f?g#h%i", L"\u00e4\u00f6\u00fc\u00df \u20ac", L"\x01\x7f~`" };
    for (const wchar_t* text : texts) {
        EXPECT_EQ(UrlDecode(UrlEncode(text)), text);
        EXPECT_EQ(UrlDecode(UrlEncode(kLongPrefix + text)), kLongPrefix + text);
    }
}

TEST(AddUrlParameter, AppendsWithQuestionMarkThenAmpersand)
{
    const CString first = AddUrlParameter(L"/rest", L"method", L"x", TRUE);
    EXPECT_EQ(first, L"/rest?method=x");
    EXPECT_EQ(AddUrlParameter(first, L"api_key", L"k", TRUE), L"/rest?method=x&api_key=k");
}

TEST(AddUrlParameter, EncodesNameAndValueButNeverTheUrl)
{
    EXPECT_EQ(Text(AddUrlParameter(L"http://localhost/a b", L"n m", L"v&w", TRUE)),
              L"http://localhost/a b?n%20m=v%26w");
    EXPECT_EQ(AddUrlParameter(L"http://localhost/?x=1", L"n m", L"v&w", FALSE), L"http://localhost/?x=1&n m=v&w");
    EXPECT_EQ(AddUrlParameter(L"", nullptr, nullptr, TRUE), L"?=");
}

TEST(AddUrlParameter, EncodesValuesFromTheirUtf8Bytes)
{
    // The bytes the signature is made over, whatever the code page; ASCII as UrlEncode has it.
    struct Case { const wchar_t* value; const wchar_t* query; };
    const Case cases[] = {
        { L"t\u00f6k", L"t%C3%B6k" },
        { L"\u00e4 &\u00ff", L"%C3%A4%20%26%C3%BF" },
        { L"\u20ac\u4e2d", L"%E2%82%AC%E4%B8%AD" },
        { L"\U0001F600", L"%F0%9F%98%80" },
        { L"a-b_c.d~e", L"a-b_c.d%7Ee" },
    };
    for (const Case& c : cases) {
        const std::wstring long_value = std::wstring(3000, L'a') + c.value;
        EXPECT_EQ(Text(AddUrlParameter(L"/rest", L"frob", c.value, TRUE)), std::wstring(L"/rest?frob=") + c.query);
        EXPECT_EQ(Text(AddUrlParameter(L"/rest", L"frob", long_value.c_str(), TRUE)),
                  L"/rest?frob=" + std::wstring(3000, L'a') + c.query);
    }
}

namespace {

struct ParameterCase { const wchar_t* url; const wchar_t* name; const wchar_t* result; };

const ParameterCase kParameterCases[] = {
    { L"http://localhost/services/auth/?frob=123", L"frob", L"=123" },
    { L"http://localhost/x?a=1&id=42", L"id", L"=42" },
    { L"http://localhost/x?a=1& id=42 ", L"id", L"=42" },              // tokens are trimmed
    { L"http://localhost/x?userid=5&id=42", L"id", L"=5" },            // first token holding the name
    { L"http://localhost/x?a=1", L"b", L"" },
    { L"http://localhost/x?a=1", L"", L"" },
    { L"", L"a", L"" },
};

} // namespace

TEST(GetUrlParameter, RestOfTheFirstTokenHoldingTheName)
{
    for (const ParameterCase& c : kParameterCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GetUrlParameter(c.url, c.name), c.result);
    }
    EXPECT_EQ(GetUrlParameter(L"http://localhost/?a=1", nullptr), L"");
}
