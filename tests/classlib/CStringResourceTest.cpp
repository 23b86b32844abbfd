#include "ClasslibFixtures.h"

#include <gtest/gtest.h>

namespace {

struct LoadCase {
    UINT id;
    BOOL loaded;
    int length;
    const wchar_t* start;
};

TEST(CStringResources, LoadStringOfAnyLength)
{
    kvtest::StringResources resources;
    ASSERT_NE(nullptr, resources.Module());
    const LoadCase cases[] = {
        {1, TRUE, 5, L"first"},
        {15, TRUE, 23, L"last of the first block"},
        {17, TRUE, 255, L"0123456789abcdef0123"},
        {40, TRUE, 1000, L"ABCDEFGHIJABCDEFGHIJ"},
        {2, FALSE, 4, L"kept"},       // a gap in a block that exists
        {9999, FALSE, 4, L"kept"},    // a block that does not exist
    };
    for (const auto& c : cases) {
        CString s(L"kept");
        EXPECT_EQ(c.loaded, s.LoadString(c.id)) << c.id;
        EXPECT_EQ(c.length, s.GetLength()) << c.id;
        EXPECT_EQ(0, wcsncmp(c.start, s, wcslen(c.start))) << c.id;
    }
    EXPECT_STREQ(L"first", CString(MAKEINTRESOURCEW(1)));
    CString assigned;
    assigned = MAKEINTRESOURCEW(15);
    EXPECT_STREQ(L"last of the first block", assigned);
    EXPECT_STREQ(L"", CString(MAKEINTRESOURCEW(2)));
}

TEST(CStringResources, FormatFromResource)
{
    kvtest::StringResources resources;
    CString s;
    s.Format(16u, L"box", 3);
    EXPECT_STREQ(L"box has 3 items", s);
    s.Format(16u, CString(L"crate"), 4);
    EXPECT_STREQ(L"crate has 4 items", s);
    s.Format(41u, L"text", 3);   // the resource wants a number first
    EXPECT_STREQ(L"", s);
    // A translated width or precision of ten digits: refused like a wrong conversion, without
    // trying to allocate the gigabytes it asks for.
    s = L"stale";
    EXPECT_NO_THROW(s.Format(42u, 5));
    EXPECT_STREQ(L"", s);
    s = L"stale";
    EXPECT_NO_THROW(s.Format(43u, L"text"));
    EXPECT_STREQ(L"", s);
    s.Format(44u, 42);
    EXPECT_STREQ(L"[      42]", s);
    try {
        s.Format(2u, 1);
        ADD_FAILURE() << "a missing format resource must throw";
    } catch (CException* e) {
        e->Delete();
    }
}

} // namespace
