#include <gtest/gtest.h>

#include "classlib/CString.h"
#include "osal/CStringPath.h"

#include <string>

using KvOSAL::KvPath;
using KvOSAL::KvString;

namespace {

TEST(CStringPath, PartsAsCString)
{
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* fileName;
        const wchar_t* fileTitle;
        const wchar_t* drive;
    } cases[] = {
        {L"C:\\x\\report.final.txt", L"C:\\x\\", L"report.final.txt", L"report.final", L"C:"},
        {L"C:\\x\\", L"C:\\x\\", L"", L"", L"C:"},
        {L"C:\\x\\name .txt", L"C:\\x\\", L"name .txt", L"name", L"C:"},
        {L"\\\\srv\\share\\dir\\f.txt", L"\\\\srv\\share\\dir\\", L"f.txt", L"f", L"\\\\srv\\share"},
        {L"ftp://srv/a/b/c.html", L"ftp://srv/a/b/", L"c.html", L"c", L"ftp://srv"},
        {L"korvazel.cfg", L"", L"korvazel.cfg", L"korvazel", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        const CStringPath path{CString(c.path)};
        EXPECT_EQ(CString(c.folder), path.GetFolderString()) << c.path;
        EXPECT_EQ(CString(c.fileName), path.GetFileNameString()) << c.path;
        EXPECT_EQ(CString(c.fileTitle), path.GetFileTitle()) << c.path;
        EXPECT_EQ(CString(c.drive), path.GetDrive()) << c.path;
        EXPECT_STREQ(path.FullPath(), path.c_str()) << c.path;
    }
}

TEST(CStringPath, AssignsFromCStringThroughThePathSlot)
{
    CStringPath path(L"C:\\old\\a.txt");
    const CString text(L"D:\\new\\b.log");
    EXPECT_EQ(&path, &(path = text));
    EXPECT_STREQ(L"D:\\new\\b.log", path.c_str());
    EXPECT_STREQ(L".log", path.Extension());

    KvPath& base = path;
    base = KvPath(L"\\\\srv\\share");
    EXPECT_STREQ(L"\\\\srv\\share\\", path.c_str());

    CStringPath copy(path);
    copy = CString(L"x.y");
    EXPECT_STREQ(L"x.y", copy.c_str());
    EXPECT_STREQ(L"\\\\srv\\share\\", path.c_str());
}

TEST(CStringPath, ChangesAndConvertsBack)
{
    // What start-up and the log outputs do: take a folder, swap a part, hand the text on.
    CStringPath path(CString(L"C:\\Program Files\\Host\\host.exe"));
    path.SetFileName(KvString(L"korvazel"));
    EXPECT_EQ(CString(L"C:\\Program Files\\Host\\korvazel"), CString(path.c_str()));
    path.SetExtension(KvString(L"LOG"));
    EXPECT_EQ(CString(L"korvazel.LOG"), path.GetFileNameString());
    EXPECT_TRUE(path.AppendRelative(KvString(L"bitmaps\\default\\")));
    EXPECT_EQ(CString(L"C:\\Program Files\\Host\\bitmaps\\default\\"), path.GetFolderString());
}

} // namespace
