// The ANSI copy of a UTF-16 text.
#include "zel/CWideToAnsi.h"

#include <gtest/gtest.h>
#include <string>

TEST(CWideToAnsi, ConvertsAndReassigns)
{
    CWideToAnsi text(L"plain text");
    EXPECT_STREQ(text, "plain text");
    // The length leaves out the terminator.
    EXPECT_EQ(text.GetLength(), 10);

    text = L"other";
    EXPECT_STREQ(text.GetText(), "other");
    EXPECT_EQ(text.GetLength(), 5);

    // Assigning null empties the text instead of keeping the old one.
    text = nullptr;
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text.GetLength(), 0);
}

TEST(CWideToAnsi, NullAndEmptyGiveEmptyText)
{
    const CWideToAnsi none;
    EXPECT_STREQ(none, "");
    const CWideToAnsi empty(L"");
    EXPECT_STREQ(empty, "");
}

TEST(CWideToAnsi, UsesTheAnsiCodePage)
{
    const std::wstring wide(L"\u00e4\u00df\u20ac");
    const CWideToAnsi text(wide.c_str());
    // The ANSI code page depends on the machine, so the expected bytes come from the platform and
    // not from a literal. The length counts bytes: in a UTF-8 code page these three characters
    // take 2 + 2 + 3 = 7.
    char expected[16] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, expected, sizeof(expected), nullptr, nullptr);
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(text.GetLength(), static_cast<int>(strlen(expected)));
}

TEST(CWideToAnsi, LongText)
{
    const std::wstring wide(100000, L'w');
    const CWideToAnsi text(wide.c_str());
    EXPECT_EQ(text.GetLength(), 100000);
    EXPECT_EQ(std::string(text), std::string(100000, 'w'));
}
