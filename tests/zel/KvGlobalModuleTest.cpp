// Module paths and version resources. The test program carries a version resource of its own
// and stands in for the host executable.
#include "zel/KvGlobal.h"

#include "support/CStringPrinter.h"

#include <gtest/gtest.h>

namespace {

CString ModuleBeside(LPCWSTR fileName)
{
    CString path = GetExeFilePath();
    return path.Left(path.ReverseFind(L'\\') + 1) + fileName;
}

// A file that exists but is no program.
class PlainFile
{
public:
    PlainFile()
    {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        wchar_t name[MAX_PATH];
        ::GetTempFileNameW(folder, L"kvv", 0, name);
        m_path = name;
    }
    ~PlainFile() { ::DeleteFileW(m_path); }
    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

} // namespace

TEST(ModulePaths, ExeAndModuleFilePaths)
{
    const CString exe = GetExeFilePath();
    EXPECT_EQ(exe.Right(13).CompareNoCase(L"\\test_zel.exe"), 0) << testing::PrintToString(exe);
    EXPECT_EQ(GetModuleFilePath(nullptr), exe);

    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    EXPECT_EQ(GetModuleFilePath(kernel).Right(13).CompareNoCase(L"\\kernel32.dll"), 0);
    EXPECT_EQ(GetModuleFilePath(reinterpret_cast<HMODULE>(0x10)), L"");
}

TEST(VersionResource, StringsOfTheFirstTranslation)
{
    const CString exe = GetExeFilePath();
    EXPECT_EQ(GetFileLanguage(exe), 0x407);
    EXPECT_EQ(GetVersionInfoString(exe, L"CompanyName"), L"KORVA");
    EXPECT_EQ(GetVersionInfoString(exe, L"ProductVersion"), L"2, 1, 0, 33");
    EXPECT_EQ(GetProductVersion(exe), L"2.1.0.33");
    EXPECT_EQ(GetProductName(exe), L"KORVA Photo Studio");
    EXPECT_EQ(GetVersionInfoString(exe, L"NoSuchValue"), L"");
    EXPECT_EQ(GetVersionInfoString(exe, L""), L"");
    EXPECT_EQ(GetVersionInfoString(exe, nullptr), L"");
}

TEST(VersionResource, EmptyPathStandsForTheHostExecutable)
{
    EXPECT_EQ(GetFileLanguage(CString()), 0x407);
    EXPECT_EQ(GetProductVersion(CString()), L"2.1.0.33");
    EXPECT_EQ(GetProductName(CString()), L"KORVA Photo Studio");
}

TEST(VersionResource, LongValueNameIsLookedUpWhole)
{
    // Longer than a fixed query buffer of 128 characters would hold with its prefix.
    const CString name = CString(L'N', 120);
    EXPECT_EQ(GetVersionInfoString(GetExeFilePath(), name), L"");
}

TEST(VersionResource, FilesWithoutUsableVersionInformation)
{
    const CString untranslated = ModuleBeside(L"kvhelpers_notrans.dll");
    ASSERT_NE(::GetFileAttributesW(untranslated), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileLanguage(untranslated), 0);
    EXPECT_EQ(GetProductVersion(untranslated), L"");
    EXPECT_EQ(GetProductName(untranslated), L"");

    const PlainFile plain;
    EXPECT_EQ(GetFileLanguage(plain.Path()), 0);
    EXPECT_EQ(GetProductVersion(plain.Path()), L"");
    EXPECT_EQ(GetProductName(L"C:\\no\\such\\file.dll"), L"");
}

// Read from the mapping the same as from the file, however the module is mapped.
TEST(VersionResource, AMappedModuleGivesTheVersionOfItsFile)
{
    struct Case {
        CString path;
        DWORD flags;
    } const cases[] = {
        {ModuleBeside(L"korvazel_res-EN.dll"), LOAD_LIBRARY_AS_DATAFILE},
        {ModuleBeside(L"korvazel_res-EN.dll"), LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE},
        {ModuleBeside(L"kvhelpers_notrans.dll"), LOAD_LIBRARY_AS_DATAFILE},
        {ModuleBeside(L"korvazel_u.dll"), LOAD_LIBRARY_AS_DATAFILE},
    };
    for (const Case& c : cases) {
        const CLibraryHandle module(::LoadLibraryExW(c.path, nullptr, c.flags));
        ASSERT_TRUE(module) << testing::PrintToString(c.path);
        EXPECT_EQ(GetModuleProductVersion(module), GetProductVersion(c.path)) << testing::PrintToString(c.path);
    }
    EXPECT_EQ(GetModuleProductVersion(nullptr), L"2.1.0.33");   // the host executable
    const CLibraryHandle resources(::LoadLibraryExW(ModuleBeside(L"korvazel_res-EN.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    EXPECT_EQ(GetModuleProductVersion(resources), L"1.0.0.1");
}
