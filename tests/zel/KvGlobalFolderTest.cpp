// Folders, file-name cleaning and path splitting, in a temporary folder of their own.
#include "zel/KvGlobal.h"

#include "support/CStringPrinter.h"
#include "support/ScopedCurrentDirectory.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shellapi.h>

namespace {

bool FolderExists(const CString& path)
{
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void RemoveTree(const CString& folder)
{
    // Double-terminated list for the shell's delete.
    std::wstring from(static_cast<LPCWSTR>(folder), folder.GetLength());
    while (!from.empty() && from.back() == L'\\')
        from.pop_back();
    from.push_back(0);
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&operation);
}

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        root.Format(L"%skvfolders%lu\\", temp, ::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryW(root, nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    void TearDown() override { RemoveTree(root); }

    CString root;   // ends with "\\"
};

} // namespace

TEST(IsDriveRoot, LetterColonAndOptionalBackslashOfARealDrive)
{
    EXPECT_TRUE(IsDriveRoot(L"C:"));
    EXPECT_TRUE(IsDriveRoot(L"C:\\"));
    EXPECT_TRUE(IsDriveRoot(L"c:"));
    EXPECT_FALSE(IsDriveRoot(L"1:"));
    EXPECT_FALSE(IsDriveRoot(L"C:/"));
    EXPECT_FALSE(IsDriveRoot(L"C"));
    EXPECT_FALSE(IsDriveRoot(L"C:\\x"));
    EXPECT_FALSE(IsDriveRoot(L"\\\\"));
    EXPECT_FALSE(IsDriveRoot(L""));
    EXPECT_FALSE(IsDriveRoot(nullptr));
}

TEST_F(TempFolderTest, IsDirectoryOfFoldersFilesAndWildcards)
{
    const CString folder = root + L"folder";
    ASSERT_TRUE(::CreateDirectoryW(folder, nullptr));
    const CString file = root + L"file.txt";
    ::CloseHandle(::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    EXPECT_TRUE(IsDirectory(folder));
    EXPECT_TRUE(IsDirectory(folder + L"\\"));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_FALSE(IsDirectory(root + L"missing"));
    // A wildcard must not answer for the folder it happens to match.
    EXPECT_FALSE(IsDirectory(root + L"fold*"));
    EXPECT_FALSE(IsDirectory(root + L"f?lder"));
    EXPECT_FALSE(IsDirectory(root + L"*"));
    EXPECT_FALSE(IsDirectory(root + L"fold<"));
    EXPECT_FALSE(IsDirectory(root + L"folde\""));
}

TEST_F(TempFolderTest, IsDirectoryOfShortPaths)
{
    EXPECT_TRUE(IsDirectory(L"C:"));
    EXPECT_TRUE(IsDirectory(L"C:\\"));
    EXPECT_FALSE(IsDirectory(L""));
    EXPECT_FALSE(IsDirectory(nullptr));
    EXPECT_EQ(IsDirectory(L"C:\\windows"), IsDirectory(L"C:\\windows\\"));
    EXPECT_TRUE(IsDirectory(L"C:\\windows"));

    // Shorter than four characters: FALSE even for an existing folder of the current directory.
    ASSERT_TRUE(::CreateDirectoryW(root + L"abc", nullptr));
    const kvtest::ScopedCurrentDirectory here(static_cast<LPCWSTR>(root));
    ASSERT_TRUE(here.Changed());
    EXPECT_TRUE(FolderExists(L"abc"));
    EXPECT_FALSE(IsDirectory(L"abc"));
}

TEST_F(TempFolderTest, CreateDirectoryRecursiveMakesEveryLevel)
{
    const CString deep = root + L"a\\b\\c";
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(FolderExists(root + L"a\\b"));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_TRUE(CreateDirectoryRecursive(deep + L"\\"));   // already there
    EXPECT_FALSE(CreateDirectoryRecursive(nullptr));

    const CString file = root + L"file";
    ::CloseHandle(::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_FALSE(CreateDirectoryRecursive(file + L"\\below"));
}

TEST_F(TempFolderTest, CreateSubFolderJoinsWithSingleSeparators)
{
    const CString base = root + L"x";
    EXPECT_EQ(CreateSubFolder(base, L"y\\"), base + L"\\y\\");
    EXPECT_TRUE(FolderExists(base + L"\\y"));
    EXPECT_EQ(CreateSubFolder(base + L"\\", L"z"), base + L"\\z\\");
    EXPECT_EQ(CreateSubFolder(nullptr, L"y"), L"");
    EXPECT_EQ(CreateSubFolder(base, nullptr), L"");

    const CString file = root + L"file";
    ::CloseHandle(::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_EQ(CreateSubFolder(file, L"y"), L"");
}

TEST(GetSpecialFolderPath, KnownAndUnknownFolders)
{
    const CString appData = GetSpecialFolderPath(CSIDL_APPDATA);
    EXPECT_GT(appData.GetLength(), 3);
    EXPECT_EQ(appData.Right(1), L"\\");
    EXPECT_TRUE(FolderExists(appData));
    EXPECT_EQ(GetSpecialFolderPath(0x7FFF), L"\\");
}

TEST(DataFolders, MakerAndProductFoldersAreCreated)
{
    for (const BOOL common : { FALSE, TRUE }) {
        SCOPED_TRACE(common);
        const CString base = GetSpecialFolderPath(common ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA);
        const CString maker = GetMakerDataFolder(common);
        EXPECT_EQ(maker, base + L"KORVA\\");
        EXPECT_TRUE(FolderExists(maker));

        // The host's product name with blanks as "_", less the maker's prefix.
        const CString product = GetProductDataFolder(L"", common);
        EXPECT_EQ(product, maker + L"Photo_Studio\\");
        EXPECT_TRUE(FolderExists(product));
        EXPECT_EQ(GetProductDataFolder(nullptr, common), product);

        const CString named = GetProductDataFolder(L"KORVA_Kv Test KORVA_Data", common);
        EXPECT_EQ(named, maker + L"Kv Test Data\\");
        EXPECT_TRUE(FolderExists(named));
        ::RemoveDirectoryW(named);
        ::RemoveDirectoryW(product);
    }
}

namespace {

struct ValidPathCase { const wchar_t* path; const wchar_t* valid; };

const ValidPathCase kValidPathCases[] = {
    { L"C:\\a:b|c?.txt ", L"C:\\a;b!c.txt" },
    { L"a<b>|c*d", L"a(b)!c-d" },
    { L"x:y", L"x:y" },
    { L"?:abc", L";:bc" },
    { L".", L"" },
    { L" ", L"" },
    { L"name. .txt.", L"name. .txt" },
    { L"dir.\\x", L"dir\\x" },
    { L"dir \\x. ", L"dir\\x." },
    { L"say \"hi\"/bye", L"say 'hi'-bye" },
    { L"tab\there\x7f\x01", L"tabhere" },
    { L"\u00e4\u00ff\u0100\u20ac", L"\u00e4\u00ff\u0100\u20ac" },
    // Too short to hold a drive letter's colon after the "?" went.
    { L"?:", L";" },
    { L"\x01:", L";" },
    { L"", L"" },
    // Never a reference to the folder itself or its parent.
    { L"...", L"" },
    { L"..", L"" },
    { L"C:\\data\\...\\x.txt", L"C:\\data\\x.txt" },
    { L"..\\..\\x", L"x" },
    { L"a\\. .\\b", L"a\\b" },
    { L"a\\.hidden\\b", L"a\\.hidden\\b" },
    { L"\\\\srv\\share\\..\\x", L"\\\\srv\\share\\x" },
    // The long-path prefix stays as it is, and the drive behind it keeps its colon.
    { L"\\\\?\\C:\\x", L"\\\\?\\C:\\x" },
    { L"\\\\?\\C:\\a|b\\..\\c", L"\\\\?\\C:\\a!b\\c" },
    { L"\\\\?\\UNC\\srv\\share\\f.txt", L"\\\\?\\UNC\\srv\\share\\f.txt" },
};

} // namespace

TEST(MakeValidPath, DropsReplacesAndKeepsTheDriveColon)
{
    for (const ValidPathCase& c : kValidPathCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        CString path(c.path);
        MakeValidPath(path);
        EXPECT_EQ(path, c.valid);
    }
}

TEST(MakeValidPath, ALongerPathIsRefusedRatherThanCut)
{
    CString path = L"C:\\" + CString(L'n', 300);
    MakeValidPath(path);
    EXPECT_EQ(path, L"");

    // Long before its cleaning, short enough after it: kept whole.
    path = L"C:\\" + CString(L'n', 250) + CString(L'?', 100) + L".txt";
    MakeValidPath(path);
    EXPECT_EQ(path, L"C:\\" + CString(L'n', 250) + L".txt");

    const CString longest = L"C:\\" + CString(L'n', MAX_PATH - 4);
    path = longest;
    MakeValidPath(path);
    EXPECT_EQ(path, longest);

    // With the long-path prefix the system's own limit holds.
    const CString prefixed = L"\\\\?\\C:\\" + CString(L'n', 200) + L"\\" + CString(L'n', 200);
    path = prefixed;
    MakeValidPath(path);
    EXPECT_EQ(path, prefixed);
}

TEST(PathParts, FileNameAndFolderOfAPath)
{
    EXPECT_EQ(GetFileNameOfPath(L"C:\\Data\\a.txt", TRUE), L"a.txt");
    EXPECT_EQ(GetFileNameOfPath(L"C:\\Data\\a.txt", FALSE), L"a");
    EXPECT_EQ(GetFileNameOfPath(L"C:\\Data\\a.tar.gz", FALSE), L"a.tar");
    EXPECT_EQ(GetFileNameOfPath(L"C:\\Data\\", TRUE), L"");
    EXPECT_EQ(GetFileNameOfPath(nullptr, TRUE), L"");
    EXPECT_EQ(GetDirOfPath(L"C:\\Data\\a.txt", TRUE), L"C:\\Data\\");
    EXPECT_EQ(GetDirOfPath(L"C:\\Data\\a.txt", FALSE), L"C:");
    EXPECT_EQ(GetDirOfPath(L"\\\\srv\\share\\dir\\f.txt", TRUE), L"\\\\srv\\share\\dir\\");
    EXPECT_EQ(GetDirOfPath(L"\\\\srv\\share\\dir\\f.txt", FALSE), L"\\\\srv\\share");
    EXPECT_EQ(GetDirOfPath(L"", TRUE), L"");
}

TEST(GetFileNameFromUrl, NameOfTheObjectOrOfAParameter)
{
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost/dir/file.jpg?size=2", nullptr), L"file.jpg");
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost:8080/a/b/c.tar.gz", nullptr), L"c.tar.gz");
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost/dir/", nullptr), L"");
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost", nullptr), L"");
    EXPECT_EQ(GetFileNameFromUrl(L"", nullptr), L"");
    // A parameter's text keeps its "=", as GetUrlParameter gives it.
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost/get?name=pic.png", L"name"), L"=pic.png");
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost/get/x.bin?name=pic.png", L"other"), L"x.bin");

    const CString longTitle(L't', 300);
    EXPECT_EQ(GetFileNameFromUrl(L"http://localhost/d/" + longTitle + L".jpg", nullptr),
              CString(L't', 255) + L".jpg");
}
