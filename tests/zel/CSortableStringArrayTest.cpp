// Ordinal sorting of a string array.
#include "zel/CSortableStringArray.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Copies the items into the array, sorts and copies them back. Both ways pass the length along, so
// a text is not cut at an embedded null character.
std::vector<std::wstring> Sorted(std::vector<std::wstring> items)
{
    CSortableStringArray array;
    for (const std::wstring& item : items)
        array.Add(CString(item.c_str(), static_cast<int>(item.size())));
    array.Sort();
    std::vector<std::wstring> sorted;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        sorted.emplace_back(static_cast<LPCWSTR>(array[i]), array[i].GetLength());
    return sorted;
}

} // namespace

TEST(CSortableStringArray, OrdinalByUnsignedCodeUnits)
{
    // Code units decide: "B" (0x42) comes before "a" (0x61), and a prefix before the longer text.
    // U+FF01 comes last; as a signed 16-bit number it would be negative and come first.
    EXPECT_EQ(Sorted({ L"b", L"a", L"ab", L"B", L"\u00e4", L"A", L"\uff01", L"" }),
              (std::vector<std::wstring>{ L"", L"A", L"B", L"a", L"ab", L"b", L"\u00e4", L"\uff01" }));
}

// "api_key" and "api_key2" first differ where the delimiter starts: "(" is 0x28 and "2" is 0x32,
// so the shorter name leads.
TEST(CSortableStringArray, SignedRequestParameters)
{
    // Entries as the request signing builds them: name, delimiter, value.
    EXPECT_EQ(Sorted({ L"perms(#DELIMITER#)write", L"method(#DELIMITER#)flickr.auth.getFrob",
                       L"api_key(#DELIMITER#)k", L"api_key2(#DELIMITER#)x" }),
              (std::vector<std::wstring>{ L"api_key(#DELIMITER#)k", L"api_key2(#DELIMITER#)x",
                                          L"method(#DELIMITER#)flickr.auth.getFrob", L"perms(#DELIMITER#)write" }));
}

TEST(CSortableStringArray, EmptySingleAndEqualEntries)
{
    EXPECT_TRUE(Sorted({}).empty());
    EXPECT_EQ(Sorted({ L"x" }), std::vector<std::wstring>{ L"x" });
    // Equal entries are all kept.
    EXPECT_EQ(Sorted({ L"b", L"a", L"b", L"a" }), (std::vector<std::wstring>{ L"a", L"a", L"b", L"b" }));
}
