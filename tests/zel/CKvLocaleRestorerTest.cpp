// Setting the runtime locale back at the end of a scope.
#include "zel/CKvLocaleRestorer.h"

#include <gtest/gtest.h>
#include <clocale>
#include <string>

TEST(CKvLocaleRestorer, RestoresTheSavedLocale)
{
    // _wsetlocale returns a pointer into storage of the runtime that a later call may overwrite,
    // so the name is copied before the locale changes.
    const std::wstring before = _wsetlocale(LC_ALL, nullptr);
    {
        const CKvLocaleRestorer restorer(LC_ALL);
        ASSERT_NE(_wsetlocale(LC_ALL, L"German_Germany.1252"), nullptr);
        EXPECT_STRNE(_wsetlocale(LC_ALL, nullptr), before.c_str());
    }
    EXPECT_STREQ(_wsetlocale(LC_ALL, nullptr), before.c_str());
}

TEST(CKvLocaleRestorer, RestoresWhenAnExceptionLeaves)
{
    const std::wstring before = _wsetlocale(LC_NUMERIC, nullptr);
    try {
        // Unwinding destroys the restorer before the handler is entered, so the check below
        // already sees the locale it put back.
        const CKvLocaleRestorer restorer(LC_NUMERIC);
        _wsetlocale(LC_NUMERIC, L"German_Germany.1252");
        throw 1;
    } catch (int) {
    }
    EXPECT_STREQ(_wsetlocale(LC_NUMERIC, nullptr), before.c_str());
}
