#include <gtest/gtest.h>

#include "app/KvIniParser.h"
#include "AppTestSupport.h"

#include <string>

namespace {

using kvtest::BoxRecorder;
using kvtest::ProfileApp;
using kvtest::TempFolder;

std::string Overrides(const std::string& entries)
{
    return "[korvazel-overrides]\r\n" + entries;
}

class KvIniParserTest : public ::testing::Test {
protected:
    CString Get(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, BOOL writeBack = FALSE, int index = 0)
    {
        CString value;
        parser.GetString(value, section, key, defaultValue, writeBack, index);
        return value;
    }
    CString GetFile(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue)
    {
        CString value;
        parser.GetFileString(value, section, key, defaultValue);
        return value;
    }
    std::wstring Stored(LPCWSTR section, LPCWSTR name)
    {
        std::wstring value;
        return kvtest::ReadRegString(app.SectionPath(section), name, value) ? value : L"<none>";
    }
    void SetWriteBackSwitch(const wchar_t* text) { kvtest::WriteRegString(app.KeyPath(), nullptr, text); }

    ProfileApp app;
    TempFolder folder;
    KvIniParser parser;
};

TEST_F(KvIniParserTest, OverrideOfTheFirstListedFileWinsOverLaterFilesAndTheProfile)
{
    app.WriteProfileString(L"net", L"Timeout", L"profile");
    parser.AddFile(folder.Write(L"late.cfg", Overrides("net*Timeout=late\r\n")).c_str(), FALSE);
    parser.AddFile(folder.Write(L"early.cfg", Overrides("net*Timeout=early\r\n")).c_str(), TRUE);
    parser.AddFile(folder.Write(L"last.cfg", Overrides("net*Other=x\r\n")).c_str(), FALSE);

    EXPECT_EQ(Get(L"net", L"Timeout", L"default"), L"early");
    EXPECT_EQ(parser.GetInt(L"net", L"Other", 5), 0);            // "x" holds no number
    EXPECT_EQ(Get(L"net", L"Missing", L"default"), L"default");
    ASSERT_EQ(parser.GetFileCount(), 3);
    EXPECT_EQ(parser.GetFilePath(0), CString(folder.File(L"early.cfg").c_str()));
    EXPECT_EQ(parser.GetFilePath(1), CString(folder.File(L"late.cfg").c_str()));
}

TEST_F(KvIniParserTest, ExistenceIsFixedWhenTheFileIsAdded)
{
    app.WriteProfileString(L"net", L"Mode", L"profile");
    const std::wstring later = folder.File(L"later.cfg");
    parser.AddFile(later.c_str(), FALSE);
    const std::wstring gone = folder.Write(L"gone.cfg", Overrides("net*Mode=gone\r\n"));
    parser.AddFile(gone.c_str(), FALSE);
    EXPECT_FALSE(parser.GetFileExists(0));
    EXPECT_TRUE(parser.GetFileExists(1));

    folder.Write(L"later.cfg", Overrides("net*Mode=later\r\n"));
    ::DeleteFileW(gone.c_str());
    EXPECT_EQ(Get(L"net", L"Mode", L"default"), L"profile");      // later.cfg stays ignored
    EXPECT_FALSE(parser.GetFileExists(0));
    EXPECT_TRUE(parser.GetFileExists(1));                          // gone.cfg is still read, finds nothing
}

TEST_F(KvIniParserTest, WritesBackOnRequestButNeverAnOverride)
{
    parser.AddFile(folder.Write(L"a.cfg", Overrides("sec*Hidden=file\r\n")).c_str(), FALSE);

    EXPECT_EQ(Get(L"sec", L"Plain", L"default"), L"default");
    EXPECT_EQ(Stored(L"sec", L"Plain"), L"<none>");
    EXPECT_EQ(Get(L"sec", L"Plain", L"default", TRUE), L"default");
    EXPECT_EQ(Stored(L"sec", L"Plain"), L"default");
    app.WriteProfileString(L"sec", L"Kept", L"profile");
    EXPECT_EQ(Get(L"sec", L"Kept", L"default", TRUE), L"profile");
    EXPECT_EQ(Stored(L"sec", L"Kept"), L"profile");

    EXPECT_EQ(Get(L"sec", L"Hidden", L"default", TRUE), L"file");
    EXPECT_EQ(Stored(L"sec", L"Hidden"), L"<none>");
    EXPECT_EQ(parser.GetInt(L"sec", L"Count", 7, TRUE), 7);
    DWORD stored = 0;
    EXPECT_TRUE(kvtest::ReadRegDword(app.SectionPath(L"sec"), L"Count", stored));
    EXPECT_EQ(stored, 7u);
}

TEST_F(KvIniParserTest, ProfileSwitchWritesBackEveryReadWithoutOverride)
{
    parser.AddFile(folder.Write(L"a.cfg", Overrides("sec*Hidden=file\r\n")).c_str(), FALSE);
    SetWriteBackSwitch(L"");
    EXPECT_EQ(Get(L"sec", L"Off", L"d1"), L"d1");
    EXPECT_EQ(Stored(L"sec", L"Off"), L"<none>");                 // an empty text is no switch

    SetWriteBackSwitch(L"1");
    EXPECT_EQ(Get(L"sec", L"On", L"d2"), L"d2");
    EXPECT_EQ(Stored(L"sec", L"On"), L"d2");
    EXPECT_EQ(parser.GetInt(L"sec", L"Number", -3), -3);
    DWORD stored = 0;
    EXPECT_TRUE(kvtest::ReadRegDword(app.SectionPath(L"sec"), L"Number", stored));
    EXPECT_EQ(static_cast<int>(stored), -3);
    EXPECT_EQ(Get(L"sec", L"Hidden", L"d3"), L"file");
    EXPECT_EQ(Stored(L"sec", L"Hidden"), L"<none>");
}

TEST_F(KvIniParserTest, IntegerOverridesTakeTheLeadingNumber)
{
    parser.AddFile(folder.Write(L"a.cfg", Overrides("n*digits=42abc\r\nn*letter=a42\r\nn*empty=\r\n"
                                                    "n*negative=-17\r\nn*plus=+8 kB\r\n")).c_str(), FALSE);
    const struct { LPCWSTR key; int expected; } cases[] = {
        {L"digits", 42}, {L"letter", 0}, {L"empty", 0}, {L"negative", -17}, {L"plus", 8}, {L"absent", 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser.GetInt(L"n", c.key, 99), c.expected) << testing::PrintToString(std::wstring(c.key));
}

TEST_F(KvIniParserTest, PresentEmptyEntriesAreNotDefaults)
{
    parser.AddFile(folder.Write(L"a.cfg", Overrides("s*blank=\r\n") + "[install]\r\nlanguage=\r\n").c_str(), FALSE);
    app.WriteProfileString(L"s", L"blank", L"profile");
    EXPECT_EQ(Get(L"s", L"blank", L"default"), L"");
    EXPECT_EQ(GetFile(L"install", L"language", L"DE"), L"");
    EXPECT_EQ(GetFile(L"install", L"UserDataDir", L"fallback"), L"fallback");
}

TEST_F(KvIniParserTest, IndexedKeysAppendTheIndexFromOneOn)
{
    app.WriteProfileString(L"s", L"url", L"plain");
    app.WriteProfileString(L"s", L"url(1)", L"one");
    app.WriteProfileString(L"s", L"url(2)", L"two");
    parser.AddFile(folder.Write(L"a.cfg", Overrides("s*url(3)=three-file\r\n")).c_str(), FALSE);
    EXPECT_EQ(Get(L"s", L"url", L"d", FALSE, 0), L"plain");
    EXPECT_EQ(Get(L"s", L"url", L"d", FALSE, 1), L"one");
    EXPECT_EQ(Get(L"s", L"url", L"d", FALSE, 2), L"two");
    EXPECT_EQ(Get(L"s", L"url", L"d", FALSE, 3), L"three-file");
    EXPECT_EQ(Get(L"s", L"url", L"d", TRUE, 4), L"d");
    EXPECT_EQ(Stored(L"s", L"url(4)"), L"d");
}

TEST_F(KvIniParserTest, ListDefaultsPickTheItemOfTheIndex)
{
    const wchar_t list[] = L"\x0002" L"a" L"\x0002\x0002" L"b";
    EXPECT_EQ(Get(L"s", L"k", list, FALSE, 0), L"a");
    EXPECT_EQ(Get(L"s", L"k", list, FALSE, 1), L"b");
    EXPECT_EQ(Get(L"s", L"k", list, FALSE, 2), L"");
}

TEST_F(KvIniParserTest, AddFileIgnoresAPathListedInAnotherCase)
{
    const std::wstring path = folder.Write(L"Config.cfg", "");
    parser.AddFile(path.c_str(), FALSE);
    parser.AddFile(folder.File(L"other.cfg").c_str(), FALSE);
    CString upper(path.c_str());
    upper.MakeUpper();
    parser.AddFile(upper, TRUE);
    ASSERT_EQ(parser.GetFileCount(), 2);
    EXPECT_EQ(parser.GetFilePath(0), CString(path.c_str()));

    parser.AddFile(CString(), FALSE);
    ASSERT_EQ(parser.GetFileCount(), 3);
    EXPECT_FALSE(parser.GetFileExists(2));
}

TEST_F(KvIniParserTest, AddFileCreatesAMissingFileOnRequest)
{
    BoxRecorder boxes;
    const std::wstring created = folder.File(L"new.cfg");
    parser.AddFile(created.c_str(), FALSE, TRUE);
    EXPECT_TRUE(parser.GetFileExists(0));
    EXPECT_NE(::GetFileAttributesW(created.c_str()), INVALID_FILE_ATTRIBUTES);

    parser.AddFile(folder.File(L"no\\such\\folder\\x.cfg").c_str(), FALSE, TRUE);
    EXPECT_FALSE(parser.GetFileExists(1));
    ASSERT_EQ(boxes.boxes.size(), 1u);                            // the error box, nothing thrown
    EXPECT_EQ(boxes.boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
}

TEST_F(KvIniParserTest, FileStringsComeFromTheFilesAlone)
{
    app.WriteProfileString(L"install", L"language", L"EN");
    EXPECT_EQ(GetFile(L"install", L"language", L"DE"), L"DE");
    parser.AddFile(folder.Write(L"a.cfg", Overrides("install*language=FR\r\n")).c_str(), FALSE);
    EXPECT_EQ(GetFile(L"install", L"language", L"DE"), L"DE");
    parser.AddFile(folder.Write(L"b.cfg", "[install]\r\nlanguage=IT\r\n").c_str(), FALSE);
    parser.AddFile(folder.Write(L"c.cfg", "[install]\r\nlanguage=ES\r\n").c_str(), FALSE);
    EXPECT_EQ(GetFile(L"install", L"language", L"DE"), L"IT");
    EXPECT_EQ(Stored(L"install", L"language"), L"EN");
}

TEST_F(KvIniParserTest, ReadingLeavesTheSectionKeyBehind)
{
    EXPECT_FALSE(kvtest::RegKeyExists(app.SectionPath(L"fresh")));
    Get(L"fresh", L"k", L"d");
    EXPECT_TRUE(kvtest::RegKeyExists(app.SectionPath(L"fresh")));
}

TEST_F(KvIniParserTest, ProfileValuesOfTheWrongTypeOrSizeGiveTheDefault)
{
    const std::wstring key = app.SectionPath(L"bad");
    const DWORD number = 5;
    kvtest::WriteRegRaw(key, L"textAsDword", REG_DWORD, &number, sizeof(number));
    kvtest::WriteRegString(key, L"intAsText", L"12");
    const BYTE shortDword[2] = {1, 2};
    kvtest::WriteRegRaw(key, L"shortInt", REG_BINARY, shortDword, sizeof(shortDword));

    EXPECT_EQ(Get(L"bad", L"textAsDword", L"d"), L"d");
    EXPECT_EQ(parser.GetInt(L"bad", L"intAsText", 3), 3);
    EXPECT_EQ(parser.GetInt(L"bad", L"shortInt", 4), 4);
}

// A stored text without its terminator, or of an odd byte count, is no default: it is read up
// to its last whole character and its first terminator.
TEST_F(KvIniParserTest, UnterminatedOrOddSizedProfileTextsReadUpToTheirLastWholeCharacter)
{
    const std::wstring key = app.SectionPath(L"bad");
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    kvtest::WriteRegRaw(key, L"unterminated", REG_SZ, unterminated, sizeof(unterminated));
    const BYTE odd[3] = {'x', 0, 'y'};
    kvtest::WriteRegRaw(key, L"oddSize", REG_SZ, odd, sizeof(odd));
    const wchar_t inner[] = {L'a', 0, L'b'};
    kvtest::WriteRegRaw(key, L"innerTerminator", REG_SZ, inner, sizeof(inner));

    EXPECT_EQ(Get(L"bad", L"unterminated", L"d"), L"abc");
    EXPECT_EQ(Get(L"bad", L"oddSize", L"d"), L"x");
    EXPECT_EQ(Get(L"bad", L"innerTerminator", L"d"), L"a");
}

TEST_F(KvIniParserTest, LongOverridesAreCutToTheReaderRoom)
{
    parser.AddFile(folder.Write(L"a.cfg", Overrides("s*long=" + std::string(5000, 'x') + "\r\n")).c_str(), FALSE);
    EXPECT_EQ(Get(L"s", L"long", L"d").GetLength(), 4095);
}

struct TokenCase {
    LPCWSTR list;
    int index;
    LPCWSTR defaultValue;
    LPCWSTR delimiters;
    LPCWSTR expected;
};

TEST(KvIniParserListToken, SplitsAtRunsOfAnyDelimiter)
{
    const TokenCase cases[] = {
        {L"a;b;c", 1, nullptr, L";", L"b"},
        {L";;a;;b", 0, nullptr, L";", L"a"},
        {L";;a;;b", 1, nullptr, L";", L"b"},
        {L"a; b,c", 2, nullptr, L";, ", L"c"},
        {L"a;b", 2, L"none", L";", L"none"},
        {L"a;b", 2, nullptr, L";", L""},
        {L"", 0, L"none", L";", L"none"},
        {L";;;", 0, L"none", L";", L"none"},
        {L"abc", 0, nullptr, L"", L"abc"},
        {nullptr, 0, L"none", L";", L"none"},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(KvIniParser::GetListToken(c.list, c.index, c.defaultValue, c.delimiters), c.expected)
            << testing::PrintToString(std::wstring(c.list ? c.list : L"<null>")) << " #" << c.index;
    }
}

TEST(KvIniParserWithoutApplication, AnswersFromFilesAndDefaults)
{
    ASSERT_EQ(AfxGetApp(), nullptr);
    TempFolder folder;
    KvIniParser parser;
    parser.AddFile(folder.Write(L"a.cfg", Overrides("s*k=file\r\n")).c_str(), FALSE);
    CString value;
    parser.GetString(value, L"s", L"k", L"d", TRUE);
    EXPECT_EQ(value, L"file");
    parser.GetString(value, L"s", L"other", L"d", TRUE);
    EXPECT_EQ(value, L"d");
    EXPECT_EQ(parser.GetInt(L"s", L"n", 12, TRUE), 12);
}

} // namespace
