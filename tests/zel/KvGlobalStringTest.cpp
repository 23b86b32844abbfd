// Splitting, GUID and size texts, entity conversion and bounded copies into record fields.
#include "zel/KvGlobal.h"

#include "support/CStringPrinter.h"

#include <gtest/gtest.h>
#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Tokens(const CStringArray& array)
{
    std::vector<std::wstring> tokens;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        tokens.emplace_back(static_cast<LPCWSTR>(array[i]));
    return tokens;
}

struct SplitCase { const wchar_t* text; BOOL trim; const wchar_t* delimiters; std::vector<std::wstring> tokens; };

} // namespace

TEST(SplitString, TokensBetweenRunsOfDelimiters)
{
    const SplitCase cases[] = {
        { L" a, ,b ", TRUE, L",", { L"a", L"", L"b" } },
        { L" a, ,b ", FALSE, L",", { L" a", L" ", L"b " } },
        { L",,,", TRUE, L",", {} },
        { L"", TRUE, L",", {} },
        { L",a,,b,", FALSE, L",", { L"a", L"b" } },
        { L"x=1&y=2?z", TRUE, L"&?", { L"x=1", L"y=2", L"z" } },
        { L"Location: a\r\n\r\nServer: b\r\n", TRUE, L"\r\n", { L"Location: a", L"Server: b" } },
        { L" \t both \t ", TRUE, L"|", { L"both" } },
        { L"no delimiter", FALSE, L"", { L"no delimiter" } },
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        CStringArray tokens;
        tokens.Add(L"left over");
        SplitString(tokens, c.text, c.trim, c.delimiters);
        EXPECT_EQ(Tokens(tokens), c.tokens);
    }
}

TEST(NewGuidString, LowerCaseHexOfTheGuidItHandsBack)
{
    GUID guid = {};
    const CString text = NewGuidString(&guid);
    ASSERT_EQ(text.GetLength(), 8 + 1 + 4 + 1 + 4 + 1 + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (i == 8 || i == 13 || i == 18)
            EXPECT_EQ(c, L'-');
        else
            EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')) << i;
    }
    // The trailing eight bytes read as two little-endian 32-bit numbers.
    const std::wstring expected = KvFormatting::ToString(
        L"%08lx-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x", guid.Data1, guid.Data2, guid.Data3,
        guid.Data4[3], guid.Data4[2], guid.Data4[1], guid.Data4[0], guid.Data4[7], guid.Data4[6],
        guid.Data4[5], guid.Data4[4]);
    EXPECT_EQ(text, expected.c_str());
    EXPECT_NE(NewGuidString(), text);
}

namespace {

struct SizeCase { LONGLONG bytes; const wchar_t* text; };

CString UserDecimal()
{
    wchar_t separator[8] = {};
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    return separator;
}

} // namespace

TEST(FormatByteSize, UnitStepsAndRounding)
{
    const CString dot = UserDecimal();
    const SizeCase cases[] = {
        { 0, L"0" },
        { 1, L"1" },
        { 1024, L"1024" },
        { 1025, L"1 KB" },
        { 1536, L"2 KB" },
        { 1048576, L"1024 KB" },
        { 2000000, L"1|91 MB" },
        { 3LL << 30, L"3|00 GB" },
        { 5LL << 40, L"5|00 TB" },
        { 1LL << 50, L"1024|00 TB" },
        { (1LL << 50) + 1, L"" },
        { LLONG_MAX, L"" },
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        CString expected(c.text);
        expected.Replace(L"|", dot);
        EXPECT_EQ(FormatByteSize(&c.bytes), expected);
        const ULONGLONG unsignedBytes = static_cast<ULONGLONG>(c.bytes);
        EXPECT_EQ(FormatByteSize(&unsignedBytes), expected);
    }
    const LONGLONG negative = -5;
    EXPECT_EQ(FormatByteSize(&negative), L"-5");
    EXPECT_EQ(FormatByteSize(static_cast<const LONGLONG*>(nullptr)), L"");
    EXPECT_EQ(FormatByteSize(static_cast<const ULONGLONG*>(nullptr)), L"");
    // Counts from 2^63 on are far above 1024 TB, never a negative number.
    for (const ULONGLONG huge : {1ULL << 63, (1ULL << 63) + 1, ULLONG_MAX - 4, ULLONG_MAX}) {
        SCOPED_TRACE(huge);
        EXPECT_EQ(FormatByteSize(&huge), L"");
    }
}

TEST(FormatByteSize, LeavesTheRuntimeLocaleAlone)
{
    const std::wstring before = _wsetlocale(LC_ALL, nullptr);
    ASSERT_NE(_wsetlocale(LC_ALL, L"German_Germany.1252"), nullptr);
    const LONGLONG bytes = 2000000;
    const CString text = FormatByteSize(&bytes);
    EXPECT_STREQ(_wsetlocale(LC_ALL, nullptr), L"German_Germany.1252");
    // The user's separator, not the one of whatever locale the runtime was left in.
    EXPECT_EQ(text, L"1" + UserDecimal() + L"91 MB");
    _wsetlocale(LC_ALL, before.c_str());
}

namespace {

struct EntityCase { const wchar_t* text; const wchar_t* result; int count; };

void ExpectConversions(int (*convert)(CString&), const std::vector<EntityCase>& cases)
{
    for (const EntityCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        CString text(c.text);
        EXPECT_EQ(convert(text), c.count);
        EXPECT_EQ(text, c.result);
    }
}

} // namespace

TEST(EncodeUmlautEntities, NamedAndLiteralUmlautsAndTheApostrophe)
{
    ExpectConversions(EncodeUmlautEntities, {
        { L"\u00dcber", L"&#220;ber", 1 },
        { L"don't", L"don&#132;t", 1 },
        { L"&auml;\u00e4&szlig;\u00df", L"&#228;&#228;&#223;&#223;", 4 },
        { L"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc", L"&#196;&#214;&#220;&#228;&#246;&#252;", 6 },
        { L"&Auml;&Ouml;&Uuml;&ouml;&uuml;", L"&#196;&#214;&#220;&#246;&#252;", 5 },
        { L"plain", L"plain", 0 },
    });
}

TEST(DecodeHtmlEntities, TableRowsApplyInOrder)
{
    ExpectConversions(DecodeHtmlEntities, {
        { L"&Auml;rger &amp; M&#252;he", L"\u00c4rger & M\u00fche", 3 },
        // "&amp;" first makes "&lt;", which the next row turns into "<".
        { L"&amp;lt;", L"<", 2 },
        { L"&#38;apos;", L"'", 2 },
        { L"&#187; &#171; &#8211; &#8220;q&#8221;", L">> << - \"q\"", 5 },
        { L"&quot;&nbsp;&gt;&apos;&szlig;&#223;", L"\" >'\u00df\u00df", 6 },
        { L"&#196;&#214;&#220;&#228;&#246;", L"\u00c4\u00d6\u00dc\u00e4\u00f6", 5 },
        { L"&AUML; &#8212;", L"&AUML; &#8212;", 0 },
    });
}

TEST(BrToNewline, OnlyTheFourSpelledForms)
{
    ExpectConversions(BrToNewline, {
        { L"a<br>b<BR>c<br/>d<BR/>e", L"a\nb\nc\nd\ne", 4 },
        { L"<Br><br /><bR>", L"<Br><br /><bR>", 0 },
    });
}

TEST(EscapeSpecialXmlChars, PairThenAmpersands)
{
    ExpectConversions(EscapeSpecialXmlChars, {
        { L"A & B", L"A &#38; B", 1 },
        { L"\u00c4\u00b1", L"&#38;#185;", 2 },
        { L"\u00c4 \u00b1", L"\u00c4 \u00b1", 0 },
    });
}

namespace {

constexpr wchar_t kUntouched = 0xCCCC;

// A field with guard characters on both sides.
struct Field
{
    explicit Field(size_t chars) : storage(chars + 2, kUntouched) {}
    LPWSTR data() { return storage.data() + 1; }
    bool GuardsIntact() const { return storage.front() == kUntouched && storage.back() == kUntouched; }
    std::vector<wchar_t> storage;
};

} // namespace

TEST(PrepareBoundedCopy, CountOfCharactersToCopy)
{
    struct Case { size_t bytes; int sourceLength; size_t count; };
    const Case cases[] = {
        { 512, 300, 255 }, { 512, 254, 255 }, { 512, 10, 11 },
        { 1024, 600, 511 }, { 4, 5, 1 }, { 2, 5, 0 }, { 1, 5, 0 }, { 0, 5, 0 }, { 5, 5, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, " << c.sourceLength << " characters");
        Field field(c.bytes / 2 + 1);
        EXPECT_EQ(PrepareBoundedCopy(field.data(), c.bytes, CString(L'x', c.sourceLength)), c.count);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(field.data());
        for (size_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(bytes[i], 0) << i;
        EXPECT_NE(bytes[c.bytes], 0);   // not a byte beyond the field
        EXPECT_TRUE(field.GuardsIntact());
    }
}

TEST(BoundedCopy, NeverPartsASurrogatePair)
{
    const std::wstring pair = L"\U0001F600";
    struct Case { std::wstring source; size_t count; std::wstring copied; };
    const Case cases[] = {
        // The pair would straddle the last place: it goes whole, the field ends one earlier.
        { std::wstring(254, L'x') + pair, 254, std::wstring(254, L'x') },
        { std::wstring(254, L'x') + pair + L"y", 254, std::wstring(254, L'x') },
        // A pair that ends on the last place, or lies before it, is kept.
        { std::wstring(253, L'x') + pair + L"y", 255, std::wstring(253, L'x') + pair },
        { std::wstring(255, L'x') + pair, 255, std::wstring(255, L'x') },
        { std::wstring(10, L'x') + pair, 13, std::wstring(10, L'x') + pair },
        // A lone high half at the cut is no pair: cut as any character.
        { std::wstring(254, L'x') + L"\xD83Dz", 255, std::wstring(254, L'x') + L"\xD83D" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.size() << " units, copy " << c.count);
        Field field(256);
        EXPECT_EQ(PrepareBoundedCopy(field.data(), 512, CString(c.source.c_str())), c.count);
        BoundedCopy(field.data(), 512, CString(c.source.c_str()));
        EXPECT_EQ(std::wstring(field.data()), c.copied);
        EXPECT_TRUE(field.GuardsIntact());
    }
}

TEST(PrepareBoundedCopy, NullFieldOrEmptySourceLeavesTheField)
{
    EXPECT_EQ(PrepareBoundedCopy(nullptr, 512, L"abc"), 0u);
    Field field(4);
    EXPECT_EQ(PrepareBoundedCopy(field.data(), 8, CString()), 0u);
    EXPECT_EQ(field.data()[0], kUntouched);
}

TEST(BoundedCopy, CutsToCapacityLessOneAndTerminates)
{
    Field field(256);
    BoundedCopy(field.data(), 512, CString(L'y', 300));
    EXPECT_EQ(std::wstring(field.data()), std::wstring(255, L'y'));
    EXPECT_EQ(field.data()[255], 0);
    EXPECT_TRUE(field.GuardsIntact());

    BoundedCopy(field.data(), 512, L"short");
    EXPECT_STREQ(field.data(), L"short");
    for (int i = 5; i < 256; ++i)
        ASSERT_EQ(field.data()[i], 0) << i;

    Field tiny(1);
    BoundedCopy(tiny.data(), 2, L"abc");
    EXPECT_EQ(tiny.data()[0], 0);
    EXPECT_TRUE(tiny.GuardsIntact());
    BoundedCopy(tiny.data(), 1, L"abc");
    EXPECT_TRUE(tiny.GuardsIntact());
}
