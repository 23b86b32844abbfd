/*
 * Exercises the file and file search classes on real files in a temporary folder. The first test
 * is a chain of scopes over one file, each starting from the length the previous one left, so
 * their order matters. Failures show in two ways: Open and GetStatus return FALSE, with details in
 * an optional error object for Open, while the path constructor, Seek, Remove and the like throw
 * an exception that the handler must Delete.
 */
#include "ClasslibFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CFile, WritesReadsSeeksAndResizes)
{
    // Declared first, so it is destroyed after the files below have closed their handles.
    kvtest::TempFolder folder;
    const CString path = folder.File(L"data.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary));
        file.Write("hello world", 11);
        // An empty write must neither move the position nor grow the file; both stay at 11.
        file.Write("", 0);
        EXPECT_EQ(11u, file.GetPosition());
        EXPECT_EQ(11u, file.GetLength());
        EXPECT_STREQ(path, file.GetFilePath());
        EXPECT_STREQ(L"data.bin", file.GetFileName());
        EXPECT_STREQ(L"data", file.GetFileTitle());
        file.Flush();
        file.Close();
        // Close resets the member, so a closed object can be told from an open one.
        EXPECT_EQ(CFile::hFileNull, file.m_hFile);
    }
    {
        CFile file(path, CFile::modeReadWrite | CFile::shareDenyNone);
        // Read stores raw bytes without a terminator. The zeroed array supplies it after the 11
        // bytes, which the string comparison needs.
        char buffer[32] = {};
        EXPECT_EQ(11u, file.Read(buffer, sizeof(buffer)));
        EXPECT_STREQ("hello world", buffer);
        EXPECT_EQ(0u, file.Read(buffer, sizeof(buffer)));   // at the end
        EXPECT_EQ(6u, file.Seek(6, CFile::begin));
        EXPECT_EQ(5u, file.Read(buffer, 5));
        EXPECT_EQ(0, memcmp(buffer, "world", 5));
        // Reading five bytes from 6 ended at 11, so two back is 9.
        EXPECT_EQ(9u, file.Seek(-2, CFile::current));
        EXPECT_EQ(11u, file.SeekToEnd());
        file.SeekToBegin();
        EXPECT_EQ(0u, file.GetPosition());
        file.SetLength(5);
        EXPECT_EQ(5u, file.GetLength());
        // The value is 2 to the power of 32; a length kept in 32 bits would come back as 0.
        file.SetLength(0x100000000ULL);   // beyond 4 GiB: sparse on most file systems
        EXPECT_EQ(0x100000000ULL, file.GetLength());
        // Back to five bytes, which the status check and the next scope expect.
        file.SetLength(5);

        CFileStatus status;
        ASSERT_TRUE(file.GetStatus(status));
        EXPECT_EQ(5u, status.m_size);
        EXPECT_STREQ(path, status.m_szFullName);
        EXPECT_GT(status.m_mtime.GetTime(), 0);

        try {
            file.Seek(-100, CFile::begin);
            // Reached only if Seek did not throw, so a silent success fails the test.
            ADD_FAILURE() << "a seek before the start must throw";
        } catch (CFileException* e) {
            EXPECT_EQ(CFileException::badSeek, e->m_cause);
            e->Delete();
        }
    }
    {
        // modeNoTruncate turns modeCreate into "create if missing", so the five bytes survive.
        CFile file(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(5u, file.GetLength());   // kept
    }
    {
        // Without modeNoTruncate the same open empties an existing file.
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(0u, file.GetLength());   // truncated
    }
}

TEST(CFile, ReportsAMissingFile)
{
    kvtest::TempFolder folder;
    const CString missing = folder.File(L"missing.txt");
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(missing, CFile::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.m_lOsError);
    EXPECT_STREQ(missing, error.m_strFileName);
    // Without an error object the failure is still a return value, not an exception.
    EXPECT_FALSE(file.Open(folder.File(L"no\\such\\folder.txt"), CFile::modeRead));

    try {
        // A constructor cannot return FALSE, so here the same failure is thrown.
        CFile thrown(missing, CFile::modeRead);
        ADD_FAILURE() << "opening a missing file must throw";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        e->Delete();
    }

    CFileStatus status;
    // After a failed query the size and the time read as zero.
    EXPECT_FALSE(CFile::GetStatus(missing, status));
    EXPECT_EQ(0u, status.m_size);
    EXPECT_EQ(0, status.m_mtime.GetTime());

    try {
        CFile::Remove(missing);
        // The handler below takes the base class, so only the throw is checked, not its cause.
        ADD_FAILURE() << "removing a missing file must throw";
    } catch (CException* e) {
        e->Delete();
    }
}

TEST(CFile, SharingIsEnforced)
{
    kvtest::TempFolder folder;
    const CString path = folder.File(L"locked.txt");
    // Stays open to the end of the test; its share mode is what blocks the second open.
    CFile writer(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    CFile other;
    CFileException error;
    // The second file denies nothing itself, but it asks for write access, which the first opener
    // refuses to others.
    EXPECT_FALSE(other.Open(path, CFile::modeWrite | CFile::shareDenyNone, &error));
    EXPECT_EQ(CFileException::sharingViolation, error.m_cause);
}

TEST(CFile, StaticStatusRenameAndRemove)
{
    kvtest::TempFolder folder;
    folder.Write(L"a.txt", "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(folder.File(L"a.txt"), status));
    EXPECT_EQ(5u, status.m_size);
    EXPECT_STREQ(folder.File(L"a.txt"), status.m_szFullName);
    EXPECT_EQ(0, status.m_attribute & CFile::directory);
    EXPECT_GT(status.m_mtime.GetTime(), 0);

    // The query works on folders too, and the directory bit tells them apart.
    ASSERT_TRUE(CFile::GetStatus(folder.Path(), status));
    EXPECT_NE(0, status.m_attribute & CFile::directory);

    CFile::Rename(folder.File(L"a.txt"), folder.File(L"b.txt"));
    // GetStatus doubles as an existence test: after the rename the old name is gone and the new
    // one answers.
    EXPECT_FALSE(CFile::GetStatus(folder.File(L"a.txt"), status));
    EXPECT_TRUE(CFile::GetStatus(folder.File(L"b.txt"), status));
    CFile::Remove(folder.File(L"b.txt"));
    EXPECT_FALSE(CFile::GetStatus(folder.File(L"b.txt"), status));
}

TEST(CFileFind, WalksAFolder)
{
    kvtest::TempFolder folder;
    folder.Write(L"one.txt", "1");
    folder.Write(L"two.dat", "22");
    ::CreateDirectoryW(folder.File(L"sub"), nullptr);

    CFileFind finder;
    // Sets, because the order in which a file system lists its entries is not fixed.
    std::set<std::wstring> files, dirs;
    int dots = 0;
    BOOL more = finder.FindFile(folder.File(L"*.*"));
    ASSERT_TRUE(more);
    while (more) {
        // FindFile only starts the search; this call loads an entry and tells whether another
        // follows. The body must therefore still run when it returns FALSE, or the last entry
        // would be lost.
        more = finder.FindNextFile();
        // "." and ".." are listed too; they are counted and kept out of the folder set.
        if (finder.IsDots()) {
            ++dots;
            continue;
        }
        EXPECT_STREQ(folder.File(finder.GetFileName()), finder.GetFilePath());
        if (finder.IsDirectory()) {
            dirs.insert(std::wstring(finder.GetFileName()));
        } else {
            files.insert(std::wstring(finder.GetFileName()));
            // The files were written with one and two bytes, so the size also proves that name and
            // data belong to the same entry.
            EXPECT_EQ(finder.GetFileName() == L"one.txt" ? 1u : 2u, finder.GetLength());
            CTime written;
            EXPECT_TRUE(finder.GetLastWriteTime(written));
        }
    }
    EXPECT_EQ(2, dots);
    EXPECT_EQ((std::set<std::wstring>{L"one.txt", L"two.dat"}), files);
    EXPECT_EQ((std::set<std::wstring>{L"sub"}), dirs);
    EXPECT_STREQ(folder.Path(), finder.GetRoot());
    // Asking again past the end keeps returning FALSE.
    EXPECT_FALSE(finder.FindNextFile());

    // The same object starts a new search without a Close in between.
    ASSERT_TRUE(finder.FindFile(folder.File(L"*.txt")));
    EXPECT_FALSE(finder.FindNextFile());   // the only match is also the last
    EXPECT_STREQ(L"one.txt", finder.GetFileName());
    EXPECT_STREQ(L"one", finder.GetFileTitle());

    // A search without a match must not go on showing the name from the previous one.
    EXPECT_FALSE(finder.FindFile(folder.File(L"*.none")));
    EXPECT_TRUE(finder.GetFileName().IsEmpty());
    finder.Close();
}

} // namespace
