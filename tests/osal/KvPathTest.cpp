/*
 * Checks how a path text is split into root, directory, file title and extension, and how the
 * setters rebuild the text from those parts. One table of split cases feeds both the exact
 * comparison and the last test, which crosses many start texts with a list of changes.
 * ExpectConsistent carries the rule they share: the four parts joined give the full path, and
 * splitting that path again gives the same parts. Changes that are refused must leave the path as
 * it was.
 */
#include <gtest/gtest.h>

#include "osal/KvPath.h"
#include "osal_test_res.h"

#include <functional>
#include <string>
#include <vector>

using KvOSAL::KvPath;
using KvOSAL::KvString;

namespace {

// The four pieces in the order they are joined. Separators belong to the directory and the dot
// belongs to the extension, so C:\dir\file.txt becomes C:, \dir\, file and .txt, and plain
// concatenation restores it.
struct Parts
{
    std::wstring root, directory, fileTitle, extension;
    bool operator==(const Parts& o) const
    {
        return root == o.root && directory == o.directory && fileTitle == o.fileTitle && extension == o.extension;
    }
};

// gtest picks this operator up when a comparison of Parts fails. The bars show on which side of a
// boundary a character landed, which the joined path would hide.
std::ostream& operator<<(std::ostream& os, const Parts& p)
{
    auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    return os << "[" << narrow(p.root) << "|" << narrow(p.directory) << "|" << narrow(p.fileTitle) << "|"
              << narrow(p.extension) << "]";
}

// GetParts fills four strings passed by reference. EXPECT_TRUE records a failure and goes on;
// ASSERT_TRUE would not compile in a function that returns a value.
Parts PartsOf(const KvPath& path)
{
    KvString root, directory, fileTitle, extension;
    EXPECT_TRUE(path.GetParts(root, directory, fileTitle, extension));
    return {std::wstring(root), std::wstring(directory), std::wstring(fileTitle), std::wstring(extension)};
}

// Text for failure messages only; a character outside ASCII becomes a question mark.
std::string Narrow(const wchar_t* w)
{
    std::string s;
    for (; *w; ++w)
        s += *w < 128 ? static_cast<char>(*w) : '?';
    return s;
}

// The full path is its parts joined, and splitting it again gives the same parts.
void ExpectConsistent(const KvPath& path, const std::string& what)
{
    const Parts parts = PartsOf(path);
    EXPECT_EQ(parts.root + parts.directory + parts.fileTitle + parts.extension, std::wstring(path.FullPath()))
        << what;
    // A misplaced boundary can survive joining: title a.b with no extension still gives a.b.
    // Splitting the joined text from scratch would give a and .b, so the error shows here.
    const KvPath again(path.FullPath());
    EXPECT_EQ(parts, PartsOf(again)) << what;
    EXPECT_STREQ(path.FullPath(), again.FullPath()) << what;
}

// Longer than the 260 characters of MAX_PATH, so a single piece already exceeds a classic Windows
// path buffer.
const std::wstring kLong300(300, L'L');

// full differs from text where splitting completes it: a bare C: and a share without a final
// separator both gain one.
struct SplitCase
{
    std::wstring text;
    Parts parts;
    std::wstring full;
};

// The table is built on the first call, when kLong300 already exists. A drive or share with
// nothing behind it gets a directory of one separator, while a server without a share and a bare
// URL host stay as they are. The extension starts at the last dot after the last separator, so
// C:/a.b/c has none. A name that begins with its only dot, such as .cfg, is all extension in a
// local path but all title in a URL.
const std::vector<SplitCase>& SplitCases()
{
    static const std::vector<SplitCase> cases = {
        // local
        {L"C:\\dir\\file.txt", {L"C:", L"\\dir\\", L"file", L".txt"}, L"C:\\dir\\file.txt"},
        {L"file.tar.gz", {L"", L"", L"file.tar", L".gz"}, L"file.tar.gz"},
        {L"C:", {L"C:", L"\\", L"", L""}, L"C:\\"},
        {L"C:\\x\\", {L"C:", L"\\x\\", L"", L""}, L"C:\\x\\"},
        // Relative to the drive's current folder: it stays so.
        {L"C:file.txt", {L"C:", L"", L"file", L".txt"}, L"C:file.txt"},
        {L"C:sub\\file.txt", {L"C:", L"sub\\", L"file", L".txt"}, L"C:sub\\file.txt"},
        {L"C:/a.b/c", {L"C:", L"/a.b/", L"c", L""}, L"C:/a.b/c"},
        {L"dir\\sub/.cfg", {L"", L"dir\\sub/", L"", L".cfg"}, L"dir\\sub/.cfg"},
        {L"\\a.txt", {L"", L"\\", L"a", L".txt"}, L"\\a.txt"},
        {L"name.", {L"", L"", L"name", L"."}, L"name."},
        {L"C:\\" + kLong300 + L"\\" + kLong300 + L"." + kLong300,
         {L"C:", L"\\" + kLong300 + L"\\", kLong300, L"." + kLong300},
         L"C:\\" + kLong300 + L"\\" + kLong300 + L"." + kLong300},
        // UNC
        {L"\\\\srv", {L"\\\\srv", L"", L"", L""}, L"\\\\srv"},
        {L"\\\\srv\\share", {L"\\\\srv\\share", L"\\", L"", L""}, L"\\\\srv\\share\\"},
        {L"\\\\srv\\share\\", {L"\\\\srv\\share", L"\\", L"", L""}, L"\\\\srv\\share\\"},
        {L"\\\\srv\\share\\dir\\f.txt", {L"\\\\srv\\share", L"\\dir\\", L"f", L".txt"}, L"\\\\srv\\share\\dir\\f.txt"},
        {L"\\\\srv\\share\\f", {L"\\\\srv\\share", L"\\", L"f", L""}, L"\\\\srv\\share\\f"},
        {L"\\\\srv\\share\\" + kLong300 + L".txt", {L"\\\\srv\\share", L"\\", kLong300, L".txt"},
         L"\\\\srv\\share\\" + kLong300 + L".txt"},
        // The long form of UNC: its root ends after the share too.
        {L"\\\\?\\UNC\\srv\\share", {L"\\\\?\\UNC\\srv\\share", L"\\", L"", L""}, L"\\\\?\\UNC\\srv\\share\\"},
        {L"\\\\?\\UNC\\srv\\share\\dir\\f.txt", {L"\\\\?\\UNC\\srv\\share", L"\\dir\\", L"f", L".txt"},
         L"\\\\?\\UNC\\srv\\share\\dir\\f.txt"},
        {L"\\\\?\\UNC\\srv", {L"\\\\?\\UNC\\srv", L"", L"", L""}, L"\\\\?\\UNC\\srv"},
        // URL
        {L"ftp://srv", {L"ftp://srv", L"", L"", L""}, L"ftp://srv"},
        {L"ftp://srv/", {L"ftp://srv", L"/", L"", L""}, L"ftp://srv/"},
        {L"ftp://srv/a/b/c.html", {L"ftp://srv", L"/a/b/", L"c", L".html"}, L"ftp://srv/a/b/c.html"},
        {L"ftp://srv/a.php?x=1.2", {L"ftp://srv", L"/", L"a.php?x=1", L".2"}, L"ftp://srv/a.php?x=1.2"},
        {L"http://www.host.com/dir/.cfg", {L"http://www.host.com", L"/dir/", L".cfg", L""},
         L"http://www.host.com/dir/.cfg"},
        {L"http://h.com/a.b/c", {L"http://h.com", L"/a.b/", L"c", L""}, L"http://h.com/a.b/c"},
        {L"file:c:\\x\\a.txt", {L"file:c:", L"\\x\\", L"a", L".txt"}, L"file:c:\\x\\a.txt"},
        // nothing
        {L"", {L"", L"", L"", L""}, L""},
    };
    return cases;
}

TEST(KvPath, SplitsLocalUncAndUrlForms)
{
    for (const auto& c : SplitCases()) {
        const std::string what = Narrow(c.text.c_str());
        KvPath path;
        // The text enters through SetPath here; ExpectConsistent sends the result through the
        // constructor as well.
        path.SetPath(KvString(c.text.c_str()));
        EXPECT_EQ(c.parts, PartsOf(path)) << what;
        EXPECT_EQ(c.full, std::wstring(path.FullPath())) << what;
        EXPECT_EQ(c.full.empty(), path.IsEmpty()) << what;
        ExpectConsistent(path, what);
    }
}

TEST(KvPath, Queries)
{
    const KvPath path(L"C:\\dir\\file.txt");
    EXPECT_STREQ(L"C:", path.Drive());
    EXPECT_STREQ(L".txt", path.Extension());
    EXPECT_STREQ(L"C:\\dir\\file.txt", path.FullPath());
    EXPECT_STREQ(L"C:\\dir\\", path.GetDirectory());
    EXPECT_STREQ(L"file.txt", path.GetFileName());
    EXPECT_TRUE(path.HasExtension());
    EXPECT_TRUE(path.HasFileTitle());
    EXPECT_FALSE(path.HasNoRoot());
    EXPECT_FALSE(path.IsEmpty());

    // A text that ends in a separator is all directory, which leaves title, extension and file
    // name empty.
    const KvPath folder(L"dir\\");
    EXPECT_FALSE(folder.HasExtension());
    EXPECT_FALSE(folder.HasFileTitle());
    EXPECT_TRUE(folder.HasNoRoot());
    EXPECT_STREQ(L"", folder.GetFileName());
    EXPECT_TRUE(KvPath().IsEmpty());
}

TEST(KvPath, CopiesAndResourceIds)
{
    KvPath a(L"C:\\x\\a.txt");
    KvPath b;
    b = a;
    EXPECT_EQ(PartsOf(a), PartsOf(b));
    EXPECT_STREQ(L"C:\\x\\a.txt", b.FullPath());
    KvPath& base = b;
    base = KvPath(L"\\\\srv\\share\\f");
    EXPECT_STREQ(L"\\\\srv\\share\\f", b.FullPath());

    KvPath fromId;
    // A small integer passed as a pointer names a string resource, and its text becomes the path.
    // The null pointer further down is no such id and empties the path instead.
    fromId.SetPath(MAKEINTRESOURCEW(IDS_TEST_FIVE));
    EXPECT_STREQ(L"resource five", fromId.FullPath());
    fromId.SetPath(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromId.IsEmpty());
    fromId.SetPath(L"C:\\y\\b.log");
    // The argument points into the object being changed, so the text would be lost if SetPath
    // cleared its parts before reading it.
    fromId.SetPath(fromId.FullPath());     // its own part as the new text
    EXPECT_STREQ(L"C:\\y\\b.log", fromId.FullPath());
}

// One change applied to a fresh path. result is what the change itself returns, and expected is
// the full path afterwards, which equals start in the rows where result is false.
struct ChangeCase
{
    const wchar_t* start;
    const char* what;
    std::function<bool(KvPath&)> change;
    bool result;
    const wchar_t* expected;
};

TEST(KvPath, ChangesRebuildThePath)
{
    const std::wstring tooDeep = L"sub\\" + std::wstring(250, L'd') + L"\\";
    const ChangeCase cases[] = {
        {L"C:\\x\\a.txt", "extension", [](KvPath& p) { return p.SetExtension(L"bak"); }, true, L"C:\\x\\a.bak"},
        {L"C:\\x\\a.txt", "dotted extension", [](KvPath& p) { return p.SetExtension(L".log  "); }, true, L"C:\\x\\a.log"},
        {L"C:\\x\\a.txt", "no extension", [](KvPath& p) { return p.SetExtension(L""); }, true, L"C:\\x\\a"},
        {L"C:\\x\\a .txt", "title trimmed", [](KvPath& p) { return p.SetExtension(L""); }, true, L"C:\\x\\a"},
        {L"\\a.txt", "top folder kept", [](KvPath& p) { return p.SetExtension(L"bak"); }, true, L"\\a.bak"},
        {L"C:\\x\\a.txt", "name", [](KvPath& p) { return p.SetFileName(L"new"); }, true, L"C:\\x\\new"},
        {L"C:file.txt", "drive-relative extension", [](KvPath& p) { return p.SetExtension(L"bak"); }, true, L"C:file.bak"},
        {L"C:file.txt", "drive-relative name", [](KvPath& p) { return p.SetFileName(L"b.log"); }, true, L"C:b.log"},
        {L"\\\\?\\UNC\\srv\\share\\a.txt", "long unc extension", [](KvPath& p) { return p.SetExtension(L"bak"); },
         true, L"\\\\?\\UNC\\srv\\share\\a.bak"},
        {L"C:\\x\\a.txt", "dotted name", [](KvPath& p) { return p.SetFileName(L"b.tar.gz"); }, true, L"C:\\x\\b.tar.gz"},
        {L"C:\\x\\a.txt", "make", [](KvPath& p) { return p.MakePath(L"C", L"data", L"f", L""); }, true, L"C:\\data\\f"},
        {L"", "make, root with separator", [](KvPath& p) { return p.MakePath(L"C:\\", L"\\data\\ ", L"f ", L""); },
         true, L"C:\\data\\f"},
        {L"", "make, doubled separators", [](KvPath& p) { return p.MakePath(L"C", L"data\\\\", L"f", L""); },
         true, L"C:\\data\\f"},
        {L"", "make, no folder", [](KvPath& p) { return p.MakePath(L"D", L"", L"f", L"txt"); }, true, L"D:\\f.txt"},
        {L"", "make, unc", [](KvPath& p) { return p.MakePath(L"\\\\srv\\share\\", L"dir", L"f", L"txt"); },
         true, L"\\\\srv\\share\\dir\\f.txt"},
        {L"", "make, url", [](KvPath& p) { return p.MakePath(L"http://h", L"/a/", L"b", L"html"); },
         true, L"http://h/a/b.html"},
        {L"", "make, relative", [](KvPath& p) { return p.MakePath(L"", L"rel", L"f", L""); }, true, L"rel\\f"},
        {L"C:\\x\\a.txt", "dir", [](KvPath& p) { return p.SetDir(L"y"); }, true, L"C:\\y\\a.txt"},
        {L"C:\\x\\a.txt", "folder", [](KvPath& p) { return p.SetDirectory(L"D:\\out"); }, true, L"D:\\out\\a.txt"},
        {L"C:\\x\\a.txt", "folder with separator", [](KvPath& p) { return p.SetDirectory(L"D:\\out\\"); }, true,
         L"D:\\out\\a.txt"},
        {L"C:\\x\\a.txt", "unc folder", [](KvPath& p) { return p.SetDirectory(L"\\\\srv\\share\\in"); }, true,
         L"\\\\srv\\share\\in\\a.txt"},
        {L"C:\\x\\a.txt", "no folder", [](KvPath& p) { return p.SetDirectory(L""); }, true, L"a.txt"},
        {L"C:\\x\\a.txt", "relative", [](KvPath& p) { return p.AppendRelative(KvString(L"sub\\")); }, true,
         L"C:\\x\\sub\\a.txt"},
        {L"C:\\a\\b\\f.txt", "relative up", [](KvPath& p) { return p.AppendRelative(KvString(L"..\\c\\")); }, true,
         L"C:\\a\\c\\f.txt"},
        {L"C:\\a\\b\\f.txt", "relative path", [](KvPath& p) { return p.AppendRelative(KvPath(L"\\c\\d\\")); }, true,
         L"C:\\a\\b\\c\\d\\f.txt"},
        {L"C:\\x\\a.txt", "relative without separator", [](KvPath& p) { return p.AppendRelative(KvString(L"bitmaps\\default")); },
         true, L"C:\\x\\bitmaps\\default\\a.txt"},
        {L"C:\\x\\a.txt", "relative with a file", [](KvPath& p) { return p.AppendRelative(KvPath(L"sub\\f.txt")); },
         false, L"C:\\x\\a.txt"},
        {L"C:\\x\\a.txt", "relative with a root", [](KvPath& p) { return p.AppendRelative(KvPath(L"C:\\y\\")); },
         false, L"C:\\x\\a.txt"},
        {L"C:\\x\\a.txt", "relative folder with a root", [](KvPath& p) { return p.AppendRelative(KvString(L"D:\\y")); },
         false, L"C:\\x\\a.txt"},
        {L"C:\\x\\a.txt", "relative, too deep", [&](KvPath& p) { return p.AppendRelative(KvString(tooDeep.c_str())); },
         false, L"C:\\x\\a.txt"},
    };
    for (const auto& c : cases) {
        KvPath path(c.start);
        EXPECT_EQ(c.result, c.change(path)) << c.what;
        EXPECT_STREQ(c.expected, path.FullPath()) << c.what;
        ExpectConsistent(path, c.what);
    }
    // The table compares whole paths, which look the same wherever the name is cut. This pins the
    // cut to the last dot: .gz, not .tar.gz.
    KvPath gz(L"C:\\x\\a.txt");
    gz.SetFileName(L"b.tar.gz");
    EXPECT_STREQ(L".gz", gz.Extension());
}

// Every change keeps the parts and the full path in agreement, in every form.
TEST(KvPath, EveryChangeKeepsPartsAndFullPathInAgreement)
{
    std::vector<std::wstring> starts;
    for (const auto& c : SplitCases())
        starts.push_back(c.text);
    // Forms whose exact split no table fixes, such as a server with a trailing separator, blanks
    // inside names or a mail URL. For these only the agreement between parts and full path is
    // checked.
    for (const wchar_t* extra : {L"\\\\srv\\", L"\\\\?\\C:\\x\\y.z", L"C:\\dir with blank \\f g.t x ",
                                 L"..\\up\\f", L"http://h.com", L"mailto:someone@host.com", L"C:\\x\\a.txt\\"})
        starts.push_back(extra);

    // The lambdas drop the results of the changes, because a change may be refused for some start
    // texts and the agreement has to hold then as well.
    const std::vector<std::pair<const char*, std::function<void(KvPath&)>>> changes = {
        {"none", [](KvPath&) {}},
        {"extension", [](KvPath& p) { p.SetExtension(L"e"); }},
        {"no extension", [](KvPath& p) { p.SetExtension(L""); }},
        {"name", [](KvPath& p) { p.SetFileName(L"n.e"); }},
        {"dir", [](KvPath& p) { p.SetDir(L"d"); }},
        {"folder", [](KvPath& p) { p.SetDirectory(L"E:\\f"); }},
        {"relative", [](KvPath& p) { p.AppendRelative(KvString(L"s\\")); }},
        {"same parts", [](KvPath& p) {
             // Feeds a path its own parts. The text may come out different; only the agreement is
             // required.
             KvString r, d, t, e;
             p.GetParts(r, d, t, e);
             p.MakePath(r, d, t, e);
         }},
    };
    for (const auto& start : starts) {
        for (const auto& change : changes) {
            // Each pair starts from a new path, so no change builds on the result of another.
            KvPath path(start.c_str());
            change.second(path);
            ExpectConsistent(path, Narrow(start.c_str()) + " / " + change.first);
        }
    }
}

} // namespace
