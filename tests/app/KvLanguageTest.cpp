#include <gtest/gtest.h>

#include "app/KvLanguage.h"

#include <cwctype>
#include <set>
#include <string>

namespace {

struct LookupCase {
    LANGID id;
    const wchar_t* code;
    const wchar_t* primaryLower;
    const wchar_t* countryUpper;
};

TEST(KvLanguage, LooksUpCodeLanguageAndCountry)
{
    const LookupCase cases[] = {
        {0x0407, L"de-de", L"de", L"DE"},
        {0x0419, L"ru", L"ru", L"RU"},      // no region: the language stands for the country
        {0x0414, L"no-no", L"no", L"NO"},
        {0x0814, L"no-no", L"no", L"NO"},
        {0x080A, L"es-mx", L"es", L"MX"},
        {0x041C, L"sq-al", L"sq", L"AL"},
        {0x0818, L"ro-mo", L"ro", L"MO"},
        {0x0436, L"af", L"af", L"AF"},      // first row
        {0x0435, L"zu", L"zu", L"ZU"},      // last row
        {0x0000, L"", L"", L""},           // the end row's id is no language
        {0x1234, L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_STREQ(c.code, GetLanguageCode(c.id));
        EXPECT_STREQ(c.primaryLower, GetLanguagePrimary(c.id, TRUE));
        EXPECT_STREQ(c.countryUpper, GetLanguageCountry(c.id, TRUE));
    }
}

TEST(KvLanguage, CaseFlagsChooseUpperOrLower)
{
    EXPECT_STREQ(L"DE", GetLanguagePrimary(0x0C07, FALSE));
    EXPECT_STREQ(L"at", GetLanguageCountry(0x0C07, FALSE));
    EXPECT_STREQ(L"ZH", GetLanguagePrimary(0x0404, FALSE));
    EXPECT_STREQ(L"tw", GetLanguageCountry(0x0404, FALSE));
}

TEST(KvLanguage, TableHasItsRowsAndEndRow)
{
    const KvLanguageEntry* table = GetLanguageTable();
    size_t rows = 0;
    std::set<DWORD> ids;
    for (const KvLanguageEntry* row = table; row->name[0]; ++row, ++rows) {
        SCOPED_TRACE(row->name);
        EXPECT_TRUE(ids.insert(row->id).second) << "duplicate id";
        const std::wstring code = row->code;
        EXPECT_FALSE(code.empty());
        EXPECT_LE(code.size(), 5u);
        for (wchar_t ch : code)
            EXPECT_TRUE((ch >= L'a' && ch <= L'z') || ch == L'-') << "code " << code.c_str();
        EXPECT_LT(std::wstring(row->name).size(), 40u);
    }
    EXPECT_EQ(134u, rows);
    EXPECT_STREQ(L"", table[rows].code);
    EXPECT_STREQ(L"Afrikaans", table[0].name);
    EXPECT_STREQ(L"Zulu", table[rows - 1].name);
}

TEST(KvLanguage, KeepsSharedAndOddCodes)
{
    struct Row { const wchar_t* name; const wchar_t* code; DWORD id; };
    const Row rows[] = {
        {L"Azeri-Latin", L"az-az", 0x042C},
        {L"Azeri-Cyrillic", L"az-az", 0x082C},
        {L"Norwegian-Bokm\u00e5l", L"no-no", 0x0414},
        {L"Serbian-Latin", L"sr-sp", 0x081A},
        {L"Spanish-Traditional", L"es-es", 0x040A},
        {L"Spanish-Mexico", L"es-mx", 0x080A},
        {L"Gaelic-Ireland", L"gd-ie", 0x083C},
        {L"Sorbian", L"sb", 0x042E},
        {L"Sutu", L"sx", 0x0430},
        {L"English-Phillippines", L"en-ph", 0x3409},
    };
    for (const auto& expected : rows) {
        const KvLanguageEntry* row = GetLanguageTable();
        while (row->name[0] && row->id != expected.id)
            ++row;
        SCOPED_TRACE(expected.name);
        ASSERT_NE(L'\0', row->name[0]);
        EXPECT_STREQ(expected.name, row->name);
        EXPECT_STREQ(expected.code, row->code);
    }
}

} // namespace
