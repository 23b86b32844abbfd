/*
 * Follows a registry key handle through opening, creating, detaching and a new owner, on a real
 * key under HKEY_CURRENT_USER that is deleted before and after.
 */
#include <gtest/gtest.h>

#include <string>

#include "classlib/CRegKey.h"

namespace {

std::wstring TestKeyPath()
{
    // The process id keeps test processes running at the same time off each other's key.
    return L"Software\\KorvaTests\\RegKey-" + std::to_wstring(::GetCurrentProcessId());
}

TEST(CRegKeyTest, OpensCreatesAndHandsOver)
{
    const std::wstring path = TestKeyPath();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    {
        CRegKey key;
        EXPECT_EQ(key.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(static_cast<HKEY>(key), nullptr);

        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
        const HKEY created = key;
        ASSERT_NE(created, nullptr);
        // A failed open keeps the key held so far.
        EXPECT_NE(key.Open(HKEY_CURRENT_USER, (path + L"\\missing").c_str()), ERROR_SUCCESS);
        EXPECT_EQ(static_cast<HKEY>(key), created);

        // Detach gives the handle up without closing it, so it needs the new owner below.
        const HKEY taken = key.Detach();
        EXPECT_EQ(taken, created);
        EXPECT_EQ(static_cast<HKEY>(key), nullptr);
        EXPECT_EQ(key.Close(), ERROR_SUCCESS);   // nothing held: nothing to close
        CRegKey owner(taken);
        // A successful Open replaces the held handle, unlike the failed one above.
        EXPECT_EQ(owner.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ), ERROR_SUCCESS);
        EXPECT_NE(static_cast<HKEY>(owner), taken);
    }
    EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
}

} // namespace
