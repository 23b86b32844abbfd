#include "classlib/KvDetachedThread.h"
#include "logging/C_BasicLog_LogOut_File.h"
#include "logging/C_BasicLog_LogOut_File_Delayed.h"
#include "logging/CInfoZip.h"
#include "logging/DebugOutputCapture.h"
#include "logging/LogFileTestSupport.h"
#include "logging/PasswordFileCipher.h"
#include "logging/basic_log.h"
#include "support/ScopedCurrentDirectory.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using kvtest::FileExists;
using kvtest::LogTempFolder;
using kvtest::Occurrences;
using kvtest::StoredLogs;
using kvtest::ReadBytes;
using kvtest::WriteBytes;

namespace {

const std::string kBom("\xFF\xFE", 2);

std::string Utf16(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::wstring Text(const std::string& bytes)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Working copies go to the test's folder, not the shared Internet cache.
class LogFileOutputTest : public ::testing::Test
{
protected:
    std::wstring Stored(const wchar_t* name) const { return m_dir.Path(name); }
    // The working copy "<title>-<tag>.LOG" of an output, in the cache folder.
    void ExpectWorkingCopyOf(const wchar_t* title, const C_BasicLog_LogOut_File& out) const
    {
        const std::wstring working(out.GetWorkingPath());
        EXPECT_EQ(m_cache.Path(title) + L"-", working.substr(0, m_cache.Path(title).size() + 1));
        EXPECT_EQ(m_cache.Path(title).size() + 1 + 16 + 4, working.size()) << working.c_str();
        EXPECT_EQ(L".LOG", working.substr(working.size() - 4));
    }
    static std::wstring WorkingText(const C_BasicLog_LogOut_File& out)
    {
        return Text(ReadBytes(std::wstring(out.GetWorkingPath())).substr(2));
    }
    // The plain text of a ".CRP" file deciphered with the default password.
    std::wstring Deciphered(const wchar_t* name) const
    {
        EXPECT_EQ(KvCrp::kOk, DecryptFileWithPassword("KVLOG", m_dir.Path(name).c_str(),
                                                      m_cache.Path(L"deciphered.bin").c_str()));
        const std::string bytes = ReadBytes(m_cache.Path(L"deciphered.bin"));
        ::DeleteFileW(m_cache.Path(L"deciphered.bin").c_str());
        return Text(bytes.substr(0, 2) == kBom ? bytes.substr(2) : bytes);
    }
    void StoreEnciphered(const wchar_t* name, const std::wstring& text) const
    {
        WriteBytes(m_cache.Path(L"plain.tmp"), kBom + Utf16(text));
        ASSERT_EQ(KvCrp::kOk, EncryptFileWithPassword("KVLOG", m_cache.Path(L"plain.tmp").c_str(),
                                                      m_dir.Path(name).c_str()));
        ::DeleteFileW(m_cache.Path(L"plain.tmp").c_str());
    }

    LogTempFolder m_dir;     // where the configured files live
    LogTempFolder m_cache;   // stands in for the Internet cache folder
    const ScopedSeam m_working{C_BasicLog_LogOut_File::SetWorkingFolder, m_cache.Folder().c_str()};
};

} // namespace

TEST_F(LogFileOutputTest, LowerCaseLogIsPlainAndKeepsItsLevel)
{
    {
        C_BasicLog_LogOut_File out(Stored(L"app.log").c_str(), LOG_ERR, 0, 0);
        EXPECT_EQ(C_BasicLog_LogOut_File::kPlain, out.GetMode());
        EXPECT_EQ(Stored(L"app.log"), std::wstring(out.GetWorkingPath()));
        EXPECT_FALSE(FileExists(Stored(L"app.log")));   // headers only at 255
        out.Write(LOG_ERR, L"first");
        out.Write(LOG_WARNING, L"too detailed");
        out.Write(LOG_EMERG, L"second");
        out.Write(LOG_EMERG, nullptr);
        EXPECT_EQ(FALSE, out.IsDisabled());
        EXPECT_EQ(255u, out.GetMaxDepth());
        EXPECT_EQ(15u, out.GetPrefixFlags());
    }
    EXPECT_EQ(kBom + Utf16(L"first\r\nsecond\r\n"), ReadBytes(Stored(L"app.log")));
}

TEST_F(LogFileOutputTest, HeaderLinesAtLevel255Only)
{
    { C_BasicLog_LogOut_File out(Stored(L"all.LOG").c_str(), 255, 0, 0); }
    const std::wstring hyphens(57, L'-');
    EXPECT_EQ(kBom + Utf16(L"\r\n\r\n" + hyphens + L"\r\n   START OF NEW LOGGING INSTANCE\r\n" + hyphens + L"\r\n\r\n"),
              ReadBytes(Stored(L"all.LOG")));
    { C_BasicLog_LogOut_File out(Stored(L"some.LOG").c_str(), 254, 0, 0); }
    EXPECT_FALSE(FileExists(Stored(L"some.LOG")));
}

TEST_F(LogFileOutputTest, EncipheredLogIsDecipheredIntoTheWorkingCopyAndBack)
{
    StoreEnciphered(L"app.CRP", L"old line\r\n");
    std::wstring working;
    {
        C_BasicLog_LogOut_File out(Stored(L"app.CRP").c_str(), LOG_ERR, 0, 0);
        EXPECT_EQ(C_BasicLog_LogOut_File::kEnciphered, out.GetMode());
        ExpectWorkingCopyOf(L"app", out);
        working = out.GetWorkingPath();
        EXPECT_FALSE(FileExists(Stored(L"app.CRP")));
        EXPECT_EQ(L"old line\r\n", WorkingText(out));
        out.Write(LOG_ERR, L"new line");
    }
    EXPECT_FALSE(FileExists(working));
    EXPECT_EQ(L"old line\r\nnew line\r\n", Deciphered(L"app.CRP"));
}

TEST_F(LogFileOutputTest, OtherExtensionPacksIntoTheZipAndFindsItAgain)
{
    std::wstring working;
    {
        C_BasicLog_LogOut_File out(Stored(L"app.txt").c_str(), LOG_ERR, 0, 0);
        EXPECT_EQ(C_BasicLog_LogOut_File::kZip, out.GetMode());
        ExpectWorkingCopyOf(L"app", out);
        working = out.GetWorkingPath();
        EXPECT_EQ(Stored(L"app.CRP"), std::wstring(out.GetEncipheredPath()));
        out.Write(LOG_ERR, L"first run");
    }
    EXPECT_TRUE(FileExists(Stored(L"app.ZIP")));
    EXPECT_FALSE(FileExists(Stored(L"app.CRP")));
    EXPECT_FALSE(FileExists(working));
    EXPECT_FALSE(FileExists(Stored(L"app.txt")));
    {
        C_BasicLog_LogOut_File out(Stored(L"app.txt").c_str(), LOG_ERR, 0, 0);
        EXPECT_FALSE(FileExists(Stored(L"app.ZIP")));   // unpacked, deciphered, deleted
        EXPECT_FALSE(FileExists(Stored(L"app.CRP")));
        out.Write(LOG_ERR, L"second run");
    }
    // The stand-in library stores the entry as it is: the ".CRP" bytes follow its local header.
    const std::string archive = ReadBytes(Stored(L"app.ZIP"));
    ASSERT_GT(archive.size(), 30u + 7u);
    EXPECT_EQ("app.CRP", archive.substr(30, 7));
    CInfoZip zip;
    ASSERT_TRUE(zip.Unzip(Stored(L"app.ZIP").c_str(), m_dir.Folder().c_str()));
    EXPECT_EQ(L"first run\r\nsecond run\r\n", Deciphered(L"app.CRP"));
}

// Without the zip library the log stays enciphered beside the configured path, and the next
// start reads it from there.
TEST_F(LogFileOutputTest, WithoutTheZipLibraryTheCrpStaysAndIsReadBack)
{
    const ScopedSeam libraryFolder(CInfoZip::SetLibraryFolder, m_cache.Folder().c_str());   // no library there
    { C_BasicLog_LogOut_File out(Stored(L"nolib.txt").c_str(), LOG_ERR, 0, 0); out.Write(LOG_ERR, L"kept"); }
    EXPECT_FALSE(FileExists(Stored(L"nolib.ZIP")));
    EXPECT_TRUE(FileExists(Stored(L"nolib.CRP")));
    {
        C_BasicLog_LogOut_File out(Stored(L"nolib.txt").c_str(), LOG_ERR, 0, 0);
        EXPECT_EQ(L"kept\r\n", WorkingText(out));
    }
}

TEST_F(LogFileOutputTest, ZipExtensionIsTheArchiveItself)
{
    { C_BasicLog_LogOut_File out(Stored(L"pack.zip").c_str(), LOG_ERR, 0, 0); out.Write(LOG_ERR, L"x"); }
    EXPECT_TRUE(FileExists(Stored(L"pack.ZIP")));
    {
        C_BasicLog_LogOut_File out(Stored(L"pack.zip").c_str(), LOG_ERR, 0, 0);
        EXPECT_EQ(L"x\r\n", WorkingText(out));
    }
}

TEST_F(LogFileOutputTest, UndecipherableStoredLogIsKeptAside)
{
    WriteBytes(Stored(L"bad.CRP"), std::string(100, 'z'));
    {
        C_BasicLog_LogOut_File out(Stored(L"bad.CRP").c_str(), LOG_ERR, 0, 0);
        out.Write(LOG_ERR, L"fresh");
        const std::wstring text = WorkingText(out);
        EXPECT_NE(std::wstring::npos, text.find(L"could not be deciphered")) << text;
        EXPECT_NE(std::wstring::npos, text.find(L"fresh\r\n"));
    }
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(Stored(L"bad.unreadable-*.CRP").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    ::FindClose(search);
    EXPECT_EQ(std::string(100, 'z'), ReadBytes(m_dir.Folder() + found.cFileName));
    EXPECT_NE(std::wstring::npos, Deciphered(L"bad.CRP").find(L"fresh\r\n"));
}

// A run that ended without closing its log (killed) left its working copy, and a stored file is
// there as well: the working copy goes on, the stored file is kept beside, and the log says so.
TEST_F(LogFileOutputTest, StoredLogBesideAnUnfinishedWorkingCopyIsKeptBeside)
{
    std::wstring working;
    { C_BasicLog_LogOut_File probe(Stored(L"left.CRP").c_str(), LOG_ERR, 0, 0); working = probe.GetWorkingPath(); }
    StoreEnciphered(L"left.CRP", L"stored\r\n");
    WriteBytes(working, kBom + Utf16(L"unfinished\r\n"));
    {
        C_BasicLog_LogOut_File out(Stored(L"left.CRP").c_str(), LOG_ERR, 0, 0);
        out.Write(LOG_ERR, L"next");
    }
    const auto logs = StoredLogs(m_dir.Folder(), m_cache.Path(L"scratch.bin"));
    ASSERT_EQ(2u, logs.size());
    const std::wstring text = logs.at(L"left.CRP");
    EXPECT_EQ(0u, text.find(L"unfinished\r\nLOG-WARN: stored log " + Stored(L"left.CRP") +
                            L" was found beside an unfinished working copy, kept as " + Stored(L"left.kept-"))) << text;
    EXPECT_NE(std::wstring::npos, text.find(L"\r\nnext\r\n"));
    for (const auto& log : logs)
        if (log.first != L"left.CRP")
            EXPECT_EQ(L"stored\r\n", log.second) << testing::PrintToString(log.first);
}

// The stored file's folder is gone when the log is closed: the working copy stays.
TEST_F(LogFileOutputTest, FailedEncipheringKeepsTheWorkingFile)
{
    const std::wstring folder = m_dir.Path(L"gone\\");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring working;
    {
        C_BasicLog_LogOut_File out((folder + L"keep.CRP").c_str(), LOG_ERR, 0, 0);
        working = out.GetWorkingPath();
        out.Write(LOG_ERR, L"kept");
        ASSERT_TRUE(::RemoveDirectoryW(folder.c_str()));
    }
    EXPECT_EQ(kBom + Utf16(L"kept\r\n"), ReadBytes(working));
    ::DeleteFileW(working.c_str());
}

// The file cipher takes at most 128 bytes of password: a longer one falls back to the default
// password, and the log says so; no plain text stays behind.
TEST_F(LogFileOutputTest, OverlongPasswordFallsBackToTheDefaultAndSaysSo)
{
    struct Case { const wchar_t* name; size_t length; bool refused; };
    for (const Case c : {Case{L"long.CRP", 129, true}, Case{L"zipped.txt", 300, true}, Case{L"fits.CRP", 128, false}}) {
        const std::wstring password(c.length, L'P');
        std::wstring working;
        {
            C_BasicLog_LogOut_File out(Stored(c.name).c_str(), LOG_ERR, 0, 0, password.c_str());
            working = out.GetWorkingPath();
            out.Write(LOG_ERR, L"kept");
        }
        EXPECT_FALSE(FileExists(working)) << c.length;
        std::wstring crp(c.name);
        crp.replace(crp.size() - 3, 3, L"CRP");
        if (crp != c.name) {
            std::wstring archive(c.name);
            archive.replace(archive.size() - 3, 3, L"ZIP");
            CInfoZip zip;
            ASSERT_TRUE(zip.Unzip(Stored(archive.c_str()).c_str(), m_dir.Folder().c_str()));
        }
        const std::wstring target = m_cache.Path(L"plain.bin");
        const std::wstring source = m_dir.Path(crp.c_str());
        const std::string used = c.refused ? "KVLOG" : std::string(password.begin(), password.end());
        ASSERT_EQ(KvCrp::kOk, DecryptFileWithPassword(used.c_str(), source.c_str(), target.c_str())) << c.length;
        const std::wstring text = Text(ReadBytes(m_cache.Path(L"plain.bin")).substr(2));
        ::DeleteFileW(m_cache.Path(L"plain.bin").c_str());
        EXPECT_EQ(c.refused, text.find(L"LOG-ERR: log password refused") == 0) << text;
        EXPECT_NE(std::wstring::npos, text.find(L"kept\r\n")) << c.length;
    }
}

// Two outputs of one stored log at once, as two host processes would have: the second logs
// into a file of its own beside the first and says so first; the history and every line stay.
TEST_F(LogFileOutputTest, SecondOutputOfALogWritesBesideItAndLosesNothing)
{
    struct Case { const wchar_t* name; const wchar_t* side; };
    for (const Case c : {Case{L"shared.CRP", L"shared-2.CRP"}, Case{L"shared.txt", L"shared-2.CRP"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        LogTempFolder dir;
        { C_BasicLog_LogOut_File earlier((dir.Folder() + c.name).c_str(), LOG_ERR, 0, 0); earlier.Write(LOG_ERR, L"history"); }
        auto first = std::make_unique<C_BasicLog_LogOut_File>((dir.Folder() + c.name).c_str(), LOG_ERR, 0, 0);
        first->Write(LOG_ERR, L"A1");
        auto second = std::make_unique<C_BasicLog_LogOut_File>((dir.Folder() + c.name).c_str(), LOG_ERR, 0, 0);
        EXPECT_NE(std::wstring(first->GetWorkingPath()), std::wstring(second->GetWorkingPath()));
        second->Write(LOG_ERR, L"B1");
        first->Write(LOG_ERR, L"A2");
        first.reset();
        second->Write(LOG_ERR, L"B2");
        { C_BasicLog_LogOut_File third((dir.Folder() + c.name).c_str(), LOG_ERR, 0, 0); third.Write(LOG_ERR, L"C1"); }
        second.reset();

        const auto logs = StoredLogs(dir.Folder(), m_cache.Path(L"scratch.bin"));
        for (const wchar_t* line : {L"history\r\n", L"A1\r\n", L"A2\r\n", L"B1\r\n", L"B2\r\n", L"C1\r\n"})
            EXPECT_EQ(1u, Occurrences(logs, line)) << testing::PrintToString(std::wstring(line));
        const std::wstring main = logs.count(L"shared.CRP") ? logs.at(L"shared.CRP") : L"";
        EXPECT_EQ(L"history\r\nA1\r\nA2\r\nC1\r\n", main);
        const std::wstring side = logs.count(c.side) ? logs.at(c.side) : L"";
        EXPECT_EQ(0u, side.find(L"LOG-WARN: log file " + dir.Folder() + c.name + L" is in use by another process; "
                                L"this process logs to " + dir.Folder() + L"shared-2.")) << side;
        EXPECT_NE(std::wstring::npos, side.find(L"\r\nB1\r\nB2\r\n")) << side;
    }
}

// Outputs of one log made and closed by eight threads at once, round after round: each claims
// the log or a numbered file of its own, and no line is lost or doubled.
TEST_F(LogFileOutputTest, OutputsOfOneLogMadeAtOnceLoseNoLine)
{
    constexpr int kThreads = 8, kRounds = 4, kLines = 20;
    const std::wstring path = Stored(L"busy.CRP");
    HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ::WaitForSingleObject(go, INFINITE);
            for (int round = 0; round < kRounds; ++round) {
                C_BasicLog_LogOut_File out(path.c_str(), LOG_ERR, 0, 0);
                for (int n = 0; n < kLines; ++n)
                    out.Write(LOG_ERR, (L"T" + std::to_wstring(t) + L" R" + std::to_wstring(round) + L" #" + std::to_wstring(n)).c_str());
            }
        });
    ::SetEvent(go);
    for (std::thread& thread : threads)
        thread.join();
    ::CloseHandle(go);
    const auto logs = StoredLogs(m_dir.Folder(), m_cache.Path(L"scratch.bin"));
    EXPECT_GE(logs.size(), 2u);
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            for (int n = 0; n < kLines; ++n)
                EXPECT_EQ(1u, Occurrences(logs, L"T" + std::to_wstring(t) + L" R" + std::to_wstring(round) + L" #" +
                                                    std::to_wstring(n) + L"\r\n")) << t << " " << round << " " << n;
    for (const auto& log : logs)
        EXPECT_NE(L"?", log.second) << testing::PrintToString(log.first);
}

TEST_F(LogFileOutputTest, LogsOfOneTitleInTwoFoldersKeepApart)
{
    LogTempFolder other;
    {
        C_BasicLog_LogOut_File here(Stored(L"same.CRP").c_str(), LOG_ERR, 0, 0);
        C_BasicLog_LogOut_File there((other.Folder() + L"same.CRP").c_str(), LOG_ERR, 0, 0);
        EXPECT_NE(std::wstring(here.GetWorkingPath()), std::wstring(there.GetWorkingPath()));
        here.Write(LOG_ERR, L"here");
        there.Write(LOG_ERR, L"there");
    }
    EXPECT_EQ(L"here\r\n", Deciphered(L"same.CRP"));
    const auto logs = StoredLogs(other.Folder(), m_cache.Path(L"scratch.bin"));
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(L"there\r\n", logs.begin()->second);
}

// A relative path is taken from the current folder at construction; the host may change its
// current folder while it runs.
TEST_F(LogFileOutputTest, RelativePathIsMadeAbsoluteAtTheStart)
{
    for (const wchar_t* name : {L"rel.log", L"rel.CRP", L"rel.txt"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        LogTempFolder dir, elsewhere;
        for (const wchar_t* line : {L"first run", L"second run"}) {
            std::unique_ptr<C_BasicLog_LogOut_File> out;
            {
                const kvtest::ScopedCurrentDirectory start(dir.Folder());
                ASSERT_TRUE(start.Changed());
                out.reset(new C_BasicLog_LogOut_File(name, LOG_ERR, 0, 0));
                EXPECT_EQ(0u, std::wstring(out->GetWorkingPath()).find(std::wstring(name) == L"rel.log" ? dir.Folder() : m_cache.Folder()));
            }
            const kvtest::ScopedCurrentDirectory later(elsewhere.Folder());
            ASSERT_TRUE(later.Changed());
            out->Write(LOG_ERR, line);
            out.reset();
        }
        const std::wstring text = std::wstring(name) == L"rel.log"
                                      ? Text(ReadBytes(dir.Path(L"rel.log")).substr(2))
                                      : StoredLogs(dir.Folder(), m_cache.Path(L"scratch.bin"))[L"rel.CRP"];
        EXPECT_EQ(L"first run\r\nsecond run\r\n", text);
        EXPECT_FALSE(FileExists(elsewhere.Path(name)));
    }
}

namespace {

// "line 00000123 " plus padding to 40 code units, CR LF included.
std::wstring NumberedLine(int number)
{
    wchar_t line[64];
    swprintf(line, 64, L"line %08d ..........................", number);
    return std::wstring(line, 38) + L"\r\n";
}

} // namespace

TEST_F(LogFileOutputTest, LargeFileIsCutBackToItsLastCompleteLines)
{
    constexpr DWORD kMin = 10485760, kMax = 20971520;
    constexpr size_t kBytes = 25000000;
    std::wstring text;
    int lines = 0;
    while (2 + (text.size() + 40) * 2 <= kBytes)
        text += NumberedLine(lines++);
    text.append((kBytes - 2 - text.size() * 2) / 2, L'#');   // an unfinished last line
    WriteBytes(Stored(L"big.log"), kBom + Utf16(text));
    ASSERT_EQ(kBytes, ReadBytes(Stored(L"big.log")).size());
    {
        C_BasicLog_LogOut_File out(Stored(L"big.log").c_str(), LOG_ERR, kMin, kMax);
        out.Write(LOG_ERR, L"after");
    }
    const std::string result = ReadBytes(Stored(L"big.log"));
    // Line n starts at byte 2 + 80 n; the first kept is the first to start after the cut.
    const size_t cut = kBytes - kMin;
    const int first = static_cast<int>((cut - 2) / 80) + 1;
    std::wstring expected;
    for (int n = first; n < lines; ++n)
        expected += NumberedLine(n);
    expected.append((kBytes - 2 - lines * 80) / 2, L'#');
    expected += L"after\r\n";
    EXPECT_NE(kBom, result.substr(0, 2));
    EXPECT_EQ(expected.size() * 2, result.size());
    EXPECT_TRUE(Text(result) == expected);
}

TEST_F(LogFileOutputTest, CutBackBoundaries)
{
    struct Case { DWORD minimum, maximum; bool cut; };
    const Case cases[] = {
        {500, 500, false},   // minimum equal to maximum: never cut
        {501, 501, false},
        {600, 500, false},   // minimum above maximum
        {0, 0, false},
        {101, 500, true},    // odd: rounded to whole code units
        {100, 500, true},
        {80, 500, true},     // exactly the last line
        {50, 500, true},     // shorter than a line: nothing fits
        {0, 500, true},
    };
    for (const Case& c : cases) {
        std::wstring text;
        for (int n = 0; n < 20; ++n)
            text += NumberedLine(n);   // 1,600 bytes of lines
        WriteBytes(Stored(L"cut.log"), kBom + Utf16(text));
        { C_BasicLog_LogOut_File out(Stored(L"cut.log").c_str(), LOG_ERR, c.minimum, c.maximum); out.Write(LOG_ERR, L"z"); }
        const std::wstring result = Text(ReadBytes(Stored(L"cut.log")));
        if (!c.cut) {
            EXPECT_EQ(L"\xFEFF" + text + L"z\r\n", result) << c.minimum << "/" << c.maximum;
            continue;
        }
        const int first = 20 - static_cast<int>(c.minimum / 80);   // whole lines within the minimum
        std::wstring expected;
        for (int n = first; n < 20; ++n)
            expected += NumberedLine(n);
        EXPECT_EQ(expected + L"z\r\n", result) << c.minimum << "/" << c.maximum;
    }
}

TEST(DelayedLogOutputTest, BufferSizeFollowsTheLevel)
{
    struct Case { int level; DWORD bytes; };
    const Case cases[] = {{0, 262144}, {3, 262144}, {4, 262144}, {5, 524288}, {6, 1048576},
                          {7, 4194304}, {8, 4194304}, {9, 4194304}, {10, 262144}, {255, 262144}, {-1, 262144}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, C_BasicLog_LogOut_File_Delayed::BufferBytesForLevel(c.level)) << c.level;
    LogTempFolder dir;
    C_BasicLog_LogOut_File_Delayed out(dir.Path(L"seven.log").c_str(), 7, 0, 0);
    EXPECT_EQ(2097152u, out.GetBufferCapacity());
}

TEST(DelayedLogOutputTest, LinesReachTheFileWithinCyclesAndAllAtTheEnd)
{
    LogTempFolder dir;
    const std::wstring path = dir.Path(L"delayed.log");
    {
        C_BasicLog_LogOut_File_Delayed out(path.c_str(), LOG_ERR, 0, 0);
        out.Write(LOG_ERR, L"soon");
        out.Write(LOG_DEBUG, L"never");
        // By the writer's cycles, while the output lives.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return FileExists(path) && ReadBytes(path) == kBom + Utf16(L"soon\r\n"); }));
        EXPECT_EQ(kBom + Utf16(L"soon\r\n"), ReadBytes(path));
        out.Write(LOG_ERR, L"last");
    }
    EXPECT_EQ(kBom + Utf16(L"soon\r\nlast\r\n"), ReadBytes(path));
}

// A level-3 buffer holds 131,072 code units: lines for more than four buffers must wait for
// the writer to switch, and none is lost or reordered.
TEST(DelayedLogOutputTest, FullBufferWaitsForTheSwitch)
{
    LogTempFolder dir;
    const std::wstring path = dir.Path(L"full.log");
    std::wstring expected;
    {
        C_BasicLog_LogOut_File_Delayed out(path.c_str(), LOG_ERR, 0, 0);
        for (int n = 0; n < 15000; ++n) {
            const std::wstring line = NumberedLine(n);
            out.Write(LOG_ERR, line.substr(0, 38).c_str());
            expected += line;
        }
    }
    const std::wstring text = Text(ReadBytes(path));
    EXPECT_EQ(expected.size() + 1, text.size());
    EXPECT_TRUE(L"\xFEFF" + expected == text);
}

// A host's ExitProcess ends the writer thread before the module is detached: the lines held then
// reach the file at the end, and a full buffer does not wait for the writer. (The writer is
// ended while its buffers are empty: one ended in the middle of a write may leave that text twice.)
TEST(DelayedLogOutputTest, WriterEndedFromOutsideLeavesItsTextToTheOutput)
{
    for (const int lines : {3, 15000}) {   // held to the end; more than four buffers
        LogTempFolder dir;
        const std::wstring path = dir.Path(L"ended.log");
        std::wstring expected = L"\xFEFF";
        {
            kvtest::DebugOutputCapture debug;
            C_BasicLog_LogOut_File_Delayed out(path.c_str(), LOG_ERR, 0, 0);
            const std::string announced = debug.Text();
            const size_t at = announced.find("tid=0x");
            ASSERT_NE(std::string::npos, at) << announced;
            ::Sleep(200);
            HANDLE thread = ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, strtoul(announced.c_str() + at + 6, nullptr, 16));
            ASSERT_NE(nullptr, thread);
            EXPECT_TRUE(::TerminateThread(thread, 1));
            EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread, kvtest::kStepWaitMs));
            ::CloseHandle(thread);
            for (int n = 0; n < lines; ++n) {
                const std::wstring line = NumberedLine(n);
                out.Write(LOG_ERR, line.substr(0, 38).c_str());
                expected += line;
            }
        }
        const std::wstring text = Text(ReadBytes(path));
        EXPECT_EQ(expected.size(), text.size()) << lines;
        EXPECT_TRUE(expected == text) << lines;
    }
}

TEST(DelayedLogOutputTest, LineLongerThanTheBufferIsWrittenInOrder)
{
    LogTempFolder dir;
    const std::wstring path = dir.Path(L"long.log");
    const std::wstring longLine(200000, L'L');
    {
        C_BasicLog_LogOut_File_Delayed out(path.c_str(), LOG_ERR, 0, 0);
        out.Write(LOG_ERR, L"before");
        out.Write(LOG_ERR, longLine.c_str());
        out.Write(LOG_ERR, L"after");
    }
    EXPECT_TRUE(L"\xFEFF" L"before\r\n" + longLine + L"\r\nafter\r\n" == Text(ReadBytes(path)));
}

TEST(DelayedLogOutputTest, EncipheredModeStopsTheWriterBeforeEnciphering)
{
    LogTempFolder dir;
    std::wstring working;
    {
        const ScopedSeam folder(C_BasicLog_LogOut_File::SetWorkingFolder, dir.Folder().c_str());
        C_BasicLog_LogOut_File_Delayed out(dir.Path(L"d.CRP").c_str(), LOG_ERR, 0, 0);
        working = out.GetWorkingPath();
        out.Write(LOG_ERR, L"buffered");
    }
    EXPECT_FALSE(FileExists(working));
    EXPECT_EQ(KvCrp::kOk, DecryptFileWithPassword("KVLOG", dir.Path(L"d.CRP").c_str(), dir.Path(L"d.txt").c_str()));
    EXPECT_EQ(kBom + Utf16(L"buffered\r\n"), ReadBytes(dir.Path(L"d.txt")));
}

namespace {

struct WriterContext
{
    C_BasicLog_LogOut_File_Delayed* out;
    CRITICAL_SECTION* logLock;   // the log object's lock, around every output's Write
    int thread;
    int lines;
};

DWORD WINAPI WriteNumberedLines(void* argument)
{
    const WriterContext& context = *static_cast<WriterContext*>(argument);
    wchar_t line[32];
    for (int n = 0; n < context.lines; ++n) {
        swprintf(line, 32, L"T%d #%06d", context.thread, n);
        ::EnterCriticalSection(context.logLock);
        context.out->Write(LOG_ERR, line);
        ::LeaveCriticalSection(context.logLock);
    }
    return 0;
}

} // namespace

TEST(DelayedLogOutputTest, EightThreadsLoseNoLine)
{
    constexpr int kThreads = 8, kLines = 100000;
    LogTempFolder dir;
    const std::wstring path = dir.Path(L"threads.log");
    CRITICAL_SECTION logLock;
    ::InitializeCriticalSection(&logLock);
    {
        C_BasicLog_LogOut_File_Delayed out(path.c_str(), LOG_DEBUG, 0, 0);
        WriterContext contexts[kThreads];
        HANDLE threads[kThreads];
        for (int t = 0; t < kThreads; ++t) {
            contexts[t] = {&out, &logLock, t, kLines};
            threads[t] = ::CreateThread(nullptr, 0, WriteNumberedLines, &contexts[t], 0, nullptr);
            ASSERT_NE(nullptr, threads[t]);
        }
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(kThreads, threads, TRUE, 60000));
        for (HANDLE thread : threads)
            ::CloseHandle(thread);
    }
    ::DeleteCriticalSection(&logLock);

    const std::wstring text = Text(ReadBytes(path));
    ASSERT_FALSE(text.empty());
    int next[kThreads] = {};
    int malformed = 0;
    for (size_t at = 1; at < text.size();) {
        const size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) {
            ++malformed;
            break;
        }
        int thread = -1, number = -1;
        if (swscanf(text.substr(at, end - at).c_str(), L"T%d #%d", &thread, &number) != 2 || thread < 0 ||
            thread >= kThreads || number != next[thread])
            ++malformed;
        else
            ++next[thread];
        at = end + 2;
    }
    EXPECT_EQ(0, malformed);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kLines, next[t]) << "thread " << t;
}

TEST(DelayedLogOutputTest, StartingTheWriterIsAnnounced)
{
    LogTempFolder dir;
    kvtest::DebugOutputCapture debug;
    const std::wstring path = dir.Path(L"announced.log");
    C_BasicLog_LogOut_File_Delayed out(path.c_str(), LOG_ERR, 0, 0);
    const std::string text = debug.Text();
    EXPECT_NE(std::string::npos, text.find("*beginthread* tid=0x")) << text;
    EXPECT_NE(std::string::npos, text.find(") C_BasicLog_LogOut_File_Delayed(filename=" +
                                           std::string(path.begin(), path.end()) + ")\r\n")) << text;
}


// The file is a pipe that nobody reads, so the writer hangs in its write past the stop
// time-out: its buffers stay alive until it has finished, then go. Meanwhile it is a detached
// thread holding the module, which it lets go as it ends.
TEST(DelayedLogOutputTest, WriterThatOutlivesTheStopKeepsItsBuffers)
{
    const std::wstring name = L"\\\\.\\pipe\\" + kvtest::UniqueName(L"kvstuck") + L".log";
    HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                       0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    const LONG before = CDelayedLogBuffers::LiveCount();
    const LONG detachedBefore = DetachedThreadsRunning();
    const std::wstring line(100000, L'x');
    ULONGLONG waited = 0;
    {
        // 0 gives the default back
        const ScopedSeam stop(C_BasicLog_LogOut_File_Delayed::SetStopTimeout, kvtest::kStallTimeoutMs);
        auto out = std::make_unique<C_BasicLog_LogOut_File_Delayed>(name.c_str(), LOG_ERR, 0, 0);
        out->Write(LOG_ERR, line.c_str());
        EXPECT_TRUE(::ConnectNamedPipe(server, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED);
        const ULONGLONG start = ::GetTickCount64();
        out.reset();
        waited = ::GetTickCount64() - start;
    }
    kvtest::ExpectEndedByOneTimeout(waited, kvtest::kStallTimeoutMs);   // not the default's 10 s
    EXPECT_EQ(before + 1, CDelayedLogBuffers::LiveCount());   // still the writer's
    EXPECT_EQ(detachedBefore + 1, DetachedThreadsRunning());

    std::string received;
    char piece[65536];
    DWORD got = 0;
    while (received.size() < 2 + (line.size() + 2) * 2 && ::ReadFile(server, piece, sizeof(piece), &got, nullptr))
        received.append(piece, got);
    kvtest::WaitUntil([&] { return CDelayedLogBuffers::LiveCount() == before && DetachedThreadsRunning() == detachedBefore; });
    EXPECT_EQ(before, CDelayedLogBuffers::LiveCount());
    EXPECT_EQ(detachedBefore, DetachedThreadsRunning());
    EXPECT_EQ(Utf16(line + L"\r\n"), received.substr(received.size() - (line.size() + 2) * 2));
    ::CloseHandle(server);
}

TEST(LogFileWorkingFolderTest, DefaultIsTheInternetCacheFolder)
{
    C_BasicLog_LogOut_File::SetWorkingFolder(nullptr);
    wchar_t cache[MAX_PATH] = L"";
    ASSERT_EQ(S_OK, ::SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, cache));
    EXPECT_EQ(std::wstring(cache) + L"\\", std::wstring(C_BasicLog_LogOut_File::GetWorkingFolder()));
    {
        const ScopedSeam working(C_BasicLog_LogOut_File::SetWorkingFolder, L"C:\\somewhere");
        EXPECT_EQ(L"C:\\somewhere\\", std::wstring(C_BasicLog_LogOut_File::GetWorkingFolder()));
    }
    EXPECT_EQ(std::wstring(cache) + L"\\", std::wstring(C_BasicLog_LogOut_File::GetWorkingFolder()));
}
