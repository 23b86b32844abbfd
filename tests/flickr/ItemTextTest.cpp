// The preparation of an upload item's texts: the "Created with" line, escaping, the rewritten
// tag list, entity decoding, and fields that fill their capacity or lack a terminator.
#include "flickr/KvCommunityBase.h"
#include "support/CStringPrinter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <ostream>
#include <memory>
#include <string>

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

TEST(ItemText, EscapingThatOverrunsTheFieldIsCut)
{
    Item item(std::wstring(250, L'&'), L"", L"");
    CKvCommunityBase::NormaliseItemFields(item.item());
    const std::wstring title = item.title();
    EXPECT_EQ(title.size(), 255u);
    EXPECT_EQ(title.compare(0, 10, L"&#38;&#38;"), 0) << title;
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
