// The preparation of an upload item's texts: the "Created with" line, escaping, the rewritten
// tag list, entity decoding, and fields that fill their capacity or lack a terminator.
#include "flickr/KvCommunityBase.h"
#include "support/CStringPrinter.h"
#include "zel/KvGlobal.h"
#include "zel/xmlhelper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <ostream>
#include <memory>
#include <string>
#include <utility>

namespace {

// The product name of the test program's version resource.
const std::wstring kProduct = L"Korva Photo Studio";
const std::wstring kLine = L"\r\nCreated with " + kProduct;

struct Item
{
    Item(const std::wstring& title, const std::wstring& description, const std::wstring& tags)
    {
        std::memset(bytes, 0, sizeof(bytes));
        item()->header = 1;
        Put(item()->title, title);
        Put(item()->description, description);
        Put(item()->tags, tags);
    }
    KvUploadItem* item() { return reinterpret_cast<KvUploadItem*>(bytes); }

    template <size_t N>
    static void Put(wchar_t (&field)[N], const std::wstring& text)
    {
        std::wmemcpy(field, text.c_str(), text.size() < N ? text.size() : N);
    }
    template <size_t N>
    static std::wstring Get(const wchar_t (&field)[N])
    {
        return std::wstring(field, wcsnlen(field, N));
    }
    std::wstring title() { return Get(item()->title); }
    std::wstring description() { return Get(item()->description); }
    std::wstring tags() { return Get(item()->tags); }

    alignas(4) BYTE bytes[sizeof(KvUploadItem) + 64];
};

// The whole preparation, as the upload runs it.
void Prepare(Item& item)
{
    CKvCommunityBase::AddCreatedWith(item.item());
    CKvCommunityBase::DecodeItemEntities(item.item());
}

struct PreparationCase
{
    const wchar_t* title;
    const wchar_t* description;
    const wchar_t* tags;
    std::wstring expectedTitle;
    std::wstring expectedDescription;
    std::wstring expectedTags;
};

// Short test names: the case's title, letters only.
void PrintTo(const PreparationCase& c, std::ostream* out)
{
    for (const wchar_t* p = c.title; *p; ++p)
        if (iswalpha(*p) && *p < 128)
            *out << static_cast<char>(*p);
}

class Preparation : public ::testing::TestWithParam<PreparationCase>
{
};

TEST_P(Preparation, RewritesTheTexts)
{
    const PreparationCase& c = GetParam();
    Item item(c.title, c.description, c.tags);
    Prepare(item);
    EXPECT_EQ(item.title(), c.expectedTitle);
    EXPECT_EQ(item.description(), c.expectedDescription);
    EXPECT_EQ(item.tags(), c.expectedTags);
}

const std::wstring kProductTags = L",Korva,Photo,Studio";

INSTANTIATE_TEST_SUITE_P(
    Items, Preparation,
    ::testing::Values(
        // "<" stays escaped, "&" comes back; the empty description gets the line alone.
        PreparationCase{L"a<b&c", L"", L"", L"a&#60;b&c", kLine, kProductTags},
        // Two words joined by ";" become a comma list, the product's blanks commas too.
        PreparationCase{L"t", L"d", L"sea;sky", L"t", L"d" + kLine, L"sea,sky" + kProductTags},
        // Blanks separate tags; a quoted phrase keeps its blanks and goes to the end.
        PreparationCase{L"t", L"d", L"one \"two three\" four", L"t", L"d" + kLine,
                        L"one,,,four" + kProductTags + L",two three"},
        // Apostrophes come back, quotes and ">" stay as references.
        PreparationCase{L"it's \"x\" > y", L"a'b", L"", L"it's &#34;x&#34; &#62; y", L"a'b" + kLine,
                        kProductTags},
        // An entity the host wrote itself is escaped first, so it survives the decoding.
        PreparationCase{L"caf&eacute;", L"", L"", L"caf&eacute;", kLine, kProductTags}));

TEST(ItemText, ASecondPreparationAddsNothingButStillDecodes)
{
    Item item(L"a<b&c", L"", L"sea;sky");
    Prepare(item);
    const std::wstring title = item.title();
    const std::wstring tags = item.tags();
    ASSERT_EQ(item.description(), kLine);

    Prepare(item);
    EXPECT_EQ(item.title(), title);
    EXPECT_EQ(item.description(), kLine);
    EXPECT_EQ(item.tags(), tags);

    // Not escaped again, but decoded: the host's own entities in a prepared item still go.
    Item::Put(item.item()->title, std::wstring(L"x&amp;y") + L'\0');
    Prepare(item);
    EXPECT_EQ(item.title(), L"x&y");
}

// What is added stops at the field's capacity, its last place kept for the terminator.
TEST(ItemText, WhatIsAddedStopsAtTheFieldsCapacity)
{
    struct Case {
        const char* field;
        std::wstring description;
        std::wstring tags;
        std::wstring (Item::*read)();
        std::wstring expected;
        wchar_t (*last)(KvUploadItem*);   // the field's last place
    };
    const Case cases[] = {
        {"description", std::wstring(1020, L'd'), L"", &Item::description, std::wstring(1020, L'd') + L"\r\nC",
         [](KvUploadItem* item) { return item->description[1023]; }},
        {"tags", L"", std::wstring(250, L't'), &Item::tags, std::wstring(250, L't') + L",Korv",
         [](KvUploadItem* item) { return item->tags[255]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Item item(L"", c.description, c.tags);
        CKvCommunityBase::AddCreatedWith(item.item());
        EXPECT_EQ((item.*c.read)(), c.expected);
        EXPECT_EQ(c.last(item.item()), L'\0');
    }
}

TEST(ItemText, FieldsWithoutTerminatorAreReadWithinTheirCapacity)
{
    Item item(std::wstring(256, L'a'), std::wstring(1024, L'b'), std::wstring(256, L'c'));
    // What lies behind each field must not be taken for its text.
    item.item()->reserved[0] = 'X';
    item.item()->isPrivate = 0x00410041;
    Prepare(item);
    EXPECT_EQ(item.title(), std::wstring(256, L'a'));   // nothing to escape: untouched
    EXPECT_EQ(item.description(), std::wstring(1023, L'b'));
    EXPECT_EQ(item.tags(), std::wstring(255, L'c'));
    EXPECT_EQ(item.item()->isPrivate, 0x00410041u);
}

TEST(ItemText, EscapingThatWouldOverrunTheFieldLeavesWhatTheDecodingKeeps)
{
    // No "&" here begins an entity: none needs its reference to come back from the decoding.
    Item item(std::wstring(250, L'&'), L"", L"");
    CKvCommunityBase::NormaliseItemFields(item.item());
    EXPECT_EQ(item.title(), std::wstring(250, L'&'));
    // Fully escaped it fits: the references stay until the decoding.
    Item fits(std::wstring(51, L'&'), L"", L"");
    CKvCommunityBase::NormaliseItemFields(fits.item());
    EXPECT_EQ(fits.title().size(), 255u);
    EXPECT_EQ(fits.title().compare(0, 10, L"&#38;&#38;"), 0) << fits.title();
}

// Texts that fit their fields before the preparation: none loses a character, and no cut
// parts a surrogate pair. Where the escaped text would not fit, only what the decoding needs is
// escaped, and "<", ">" and the double quote get their references as far as room is left.
struct FittingCase
{
    const char* name;
    std::wstring title;
    std::wstring expectedTitle;
};

void PrintTo(const FittingCase& c, std::ostream* out) { *out << c.name; }

class FittingText : public ::testing::TestWithParam<FittingCase>
{
};

TEST_P(FittingText, ReachesTheItemWhole)
{
    const FittingCase& c = GetParam();
    Item item(c.title, L"", L"");
    Prepare(item);
    EXPECT_EQ(item.title(), c.expectedTitle);
    EXPECT_LE(item.title().size(), 255u);
    EXPECT_EQ(item.item()->title[255], L'\0');
}

const std::wstring kSmile = L"\U0001F600";
const std::wstring a254(254, L'a');

INSTANTIATE_TEST_SUITE_P(
    Titles, FittingText,
    ::testing::Values(
        FittingCase{"AmpersandFirst", L"&" + a254, L"&" + a254},
        FittingCase{"ApostropheFirst", L"'" + a254, L"'" + a254},
        FittingCase{"ManyAmpersands", std::wstring(255, L'&'), std::wstring(255, L'&')},
        // A reference that does not fit leaves its character as it is.
        FittingCase{"LessThanFirst", L"<" + a254, L"<" + a254},
        FittingCase{"ReferencesWhileThereIsRoom", std::wstring(248, L'a') + L"<<>",
                    std::wstring(248, L'a') + L"&#60;<>"},
        // An entity of the host's own must be escaped to survive the decoding: it is, and the
        // room it takes goes first.
        FittingCase{"HostEntityAndQuote", L"\"&amp;" + std::wstring(245, L'a'), L"\"&amp;" + std::wstring(245, L'a')},
        FittingCase{"PairAtTheEnd", L"&" + std::wstring(249, L'a') + kSmile, L"&" + std::wstring(249, L'a') + kSmile},
        FittingCase{"PairAfterReferences", L"<>" + std::wstring(248, L'a') + kSmile,
                    L"<>" + std::wstring(248, L'a') + kSmile},
        // What fitted keeps its form: the whole escaped text.
        FittingCase{"EscapedTextThatFits", std::wstring(250, L'a') + L"<", std::wstring(250, L'a') + L"&#60;"}));

TEST(ItemText, DescriptionAndTagsThatFitLoseNothing)
{
    // With the line and the product they fill their fields to the last place.
    const std::wstring description = L"&'" + std::wstring(1023 - 2 - kLine.size(), L'd');
    const std::wstring tags = L"&'" + std::wstring(255 - 2 - kProductTags.size(), L't');
    Item item(L"", description, tags);
    Prepare(item);
    EXPECT_EQ(item.description(), description + kLine);
    EXPECT_EQ(item.tags(), tags + kProductTags);
}

TEST(ItemText, ACutOfTextsThatDoNotFitEndsOnACharacter)
{
    // Only a text whose needed escapes overrun the field is cut: never inside a reference or a
    // surrogate pair.
    Item needed(std::wstring(51, L'&') + L"amp;" + std::wstring(200, L'a'), L"", L"");
    Prepare(needed);
    EXPECT_EQ(needed.title(), std::wstring(51, L'&') + L"amp;" + std::wstring(196, L'a'));

    Item full(std::wstring(253, L'a') + L"<" + kSmile, L"", L"");   // no terminator
    Prepare(full);
    EXPECT_EQ(full.title(), std::wstring(253, L'a') + L"<");
}

// Escaping only what the decoding needs gives the same text as escaping everything, for any
// mix of characters, entities and references: compared with references and their characters
// taken alike.
TEST(ItemText, FittedEscapingDecodesAsTheFullEscaping)
{
    const wchar_t* pieces[] = {L"&", L"amp;", L"lt;", L"#38;", L"apos;", L"#187;", L"auml;", L"&nbsp;",
                               L"<", L">", L"\"", L"'", L"a", L";", L"#", L"&#60;"};
    auto alike = [](std::wstring text) {
        for (const auto& r : {std::make_pair(L"&#60;", L"<"), std::make_pair(L"&#62;", L">"),
                              std::make_pair(L"&#34;", L"\"")})
            for (size_t at = text.find(r.first); at != std::wstring::npos; at = text.find(r.first, at))
                text.replace(at, 5, r.second);
        return text;
    };
    unsigned seed = 12345;
    int compared = 0;
    int overflowing = 0;
    for (int run = 0; run < 300; ++run) {
        std::wstring title;
        while (title.size() < 180) {
            seed = seed * 1103515245u + 12345u;
            title += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
        }
        title += std::wstring(215 - title.size(), L'z');
        CString expected(title.c_str());
        EscapeXmlText(expected);
        const bool escapedOverflows = expected.GetLength() > 255;
        DecodeHtmlEntities(expected);

        Item item(title, L"", L"");
        CKvCommunityBase::NormaliseItemFields(item.item());
        CKvCommunityBase::DecodeItemEntities(item.item());
        size_t needed = title.size();
        for (size_t at = 0; at < title.size(); ++at)
            needed += StartsDecodedEntity(title.c_str() + at) ? 4 : 0;
        if (needed > 255)
            continue;   // its needed escapes do not fit: cut, as the case above shows
        ASSERT_EQ(alike(item.title()), alike(std::wstring(expected))) << run;
        ++compared;
        overflowing += escapedOverflows ? 1 : 0;
    }
    EXPECT_GT(compared, 200);
    EXPECT_GT(overflowing, 100);   // the fitted form, not only the whole escaped text
}

TEST(ItemText, TagsWithoutChangesAreNotWrittenBack)
{
    // An unclosed quote alone counts as no change: the tags stay as the host wrote them.
    Item item(L"", L"", L"a\"b");
    CKvCommunityBase::NormaliseItemFields(item.item());
    EXPECT_EQ(item.tags(), L"a\"b");
    Item spaced(L"", L"", L"a \"b");
    CKvCommunityBase::NormaliseItemFields(spaced.item());
    EXPECT_EQ(spaced.tags(), L"a,,b");
}

} // namespace
