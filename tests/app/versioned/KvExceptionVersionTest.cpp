// Runs in a program with a version resource, so the detail lines show real versions.
#include <gtest/gtest.h>

#include "app/CKvException.h"
#include "app/CKvZELException.h"
#include "tests/app/ScopedResourceLibrary.h"

#include <string>

namespace {

std::wstring ErrorText(const CException& e)
{
    wchar_t buffer[1024];
    return e.GetErrorMessage(buffer, 1024, nullptr) ? buffer : L"<none>";
}

TEST(KvExceptionVersion, DetailLinesShowTheModuleVersions)
{
    ScopedResourceLibrary resources(L"kvexc_res_full.dll");
    ASSERT_TRUE(resources.Loaded());
    // The product version with its blanks removed and commas turned into dots.
    EXPECT_EQ(L"XML could not be read: x\r\n(Version 2.1.0.33, error 0x80004005, xmlhelper, line 12)",
              ErrorText(CKvZELException(L"xmlhelper", 12, E_FAIL, 71, L"x")));
    // The fixed file version, most significant word first.
    EXPECT_EQ(L"Default module failure\r\n[Version 3.4.5.6, code 7, KvMimeFilter, line 33]",
              ErrorText(CKvException(L"KvMimeFilter", 33, 7, 0)));
}

} // namespace
