// A log file output that cannot create or write its file, or cannot store its enciphered log,
// says so once at LOG_ERR through the other outputs (the ring buffer and the host's log), names
// the path and the system's error, and says so once more when it can again; none of that goes
// into the failing file itself.
#include "FakeLogHost.h"
#include "logging/CKvLogger.h"
#include "logging/C_BasicLog_LogOut_File_Delayed.h"
#include "logging/C_LogOutByCallback.h"
#include "logging/LogFileTestSupport.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

using kvtest::FileExists;
using kvtest::LogTempFolder;
using kvtest::ReadBytes;

namespace {

// Under Wine on Linux, Z:\sys is sysfs, where not even root may create a file: the one folder
// at hand that refuses writing the way a read-only share or a protected folder does.
const std::wstring kReadOnlyFolder = L"Z:\\sys\\";

bool RefusesNewFiles(const std::wstring& folder)
{
    const CFileHandle file(::CreateFileW((folder + L"kvlog-probe.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return !file.IsValid() && ::GetLastError() == ERROR_ACCESS_DENIED;
}

std::wstring Text(const std::string& bytes)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

size_t Count(const std::wstring& text, const std::wstring& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class LogFileFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.level = 1;   // the host takes LOG_ERR and more severe lines only
        logger.AddOutput(&hostOutput);
    }
    void TearDown() override { logger.RemoveOutput(&hostOutput); }

    std::wstring Ring()
    {
        std::wstring text;
        logger.GetRingBuffer().Enumerate(
            [](const wchar_t* part, DWORD bytes, void* context) {
                static_cast<std::wstring*>(context)->append(part, bytes / sizeof(wchar_t));
                return TRUE;
            },
            &text);
        return text;
    }
    std::wstring HostLog() const
    {
        std::wstring text;
        for (const std::wstring& line : host.lines)
            text += line + L"\n";
        return text;
    }
    // The note's count in the ring and in the host's log, which must agree.
    size_t Notes(const std::wstring& part)
    {
        const size_t ring = Count(Ring(), part);
        EXPECT_EQ(ring, Count(HostLog(), part)) << part.c_str();
        return ring;
    }
    // The host's line that holds the part, with its prefix.
    std::wstring NoteLine(const std::wstring& part) const
    {
        for (const std::wstring& line : host.lines)
            if (line.find(part) != std::wstring::npos)
                return line;
        return std::wstring();
    }
    // The writer thread notes what it found; the next line logged says it.
    static void AwaitFailing(const C_BasicLog_LogOut_File& out, bool failing)
    {
        const ULONGLONG deadline = ::GetTickCount64() + 60000;
        while (out.IsFileFailing() != failing && ::GetTickCount64() < deadline)
            ::Sleep(5);
        ASSERT_EQ(out.IsFileFailing(), failing);
    }
    static void Log(const wchar_t* text) { BasicLog_Write(g_pBasicLog, LOG_ERR, L"%s", text); }

    CKvLogger logger;   // the process's log, with its ring buffer
    FakeLogHost host;
    C_LogOutByCallback hostOutput{&host};
    LogTempFolder m_dir;
    LogTempFolder m_cache;
    const ScopedSeam m_working{C_BasicLog_LogOut_File::SetWorkingFolder, m_cache.Folder().c_str()};
    std::atomic<DWORD> m_ticks{1000};
    const ScopedSeam m_clock{KvSeams::SetTickCountHook, [this] { return m_ticks.load(); }};
};

struct FailureCase
{
    const wchar_t* file;
    bool delayed;
    bool readOnly;   // else a folder that is missing at first and made later
};

TEST_F(LogFileFailure, SaysOnceThatItCannotWriteAndOnceThatItCanAgain)
{
    ASSERT_TRUE(RefusesNewFiles(kReadOnlyFolder));
    const FailureCase cases[] = {
        {L"plain.log", false, false}, {L"plain.log", true, false}, {L"plain.log", false, true},
        {L"plain.log", true, true},   {L"kept.CRP", false, false}, {L"kept.CRP", true, false},
        {L"kept.CRP", false, true},   {L"kept.CRP", true, true},   {L"packed.txt", false, false},
        {L"packed.txt", true, true},
    };
    int round = 0;
    for (const FailureCase& c : cases) {
        // Names of their own: the ring keeps what the earlier cases logged.
        const std::wstring name = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++round) + c.file;
        const std::wstring folder =
            c.readOnly ? kReadOnlyFolder : m_dir.Path((L"missing" + std::to_wstring(round) + L"\\").c_str());
        const std::wstring path = folder + name;
        SCOPED_TRACE(testing::Message() << std::string(path.begin(), path.end()) << (c.delayed ? " delayed" : ""));
        const bool enciphered = path.substr(path.size() - 4) != L".log";
        // A packed log is stored as "<title>.ZIP", whatever its extension.
        const std::wstring stored = path.substr(path.size() - 4) == L".txt" ? path.substr(0, path.size() - 4) + L".ZIP" : path;
        const std::wstring failed = L"LOG-ERR: log file " + stored + (enciphered ? L" cannot be stored: " : L" cannot be written: ");
        const std::wstring error = c.readOnly ? L"(error 5)" : L"(error 3)";
        const std::wstring again = L"LOG-ERR: log file " + stored + (enciphered ? L" can be stored again" : L" can be written again");
        host.lines.clear();

        std::unique_ptr<C_BasicLog_LogOut_File> out(
            c.delayed ? new C_BasicLog_LogOut_File_Delayed(path.c_str(), LOG_ERR, 0, 0)
                      : new C_BasicLog_LogOut_File(path.c_str(), LOG_ERR, 0, 0));
        const std::wstring working(out->GetWorkingPath());
        logger.AddOutput(out.get());
        Log(L"line one");
        ASSERT_NO_FATAL_FAILURE(AwaitFailing(*out, true));
        Log(L"line two");
        Log(L"line three");
        EXPECT_EQ(Notes(failed), 1u);
        // The system's text of the error stands between the path and its number.
        const std::wstring note = NoteLine(failed);
        EXPECT_NE(note.find(L"LOG_ERR "), std::wstring::npos) << note.c_str();
        EXPECT_NE(note.find(error + (enciphered ? L"; the log is kept as plain text in " + working + L" until it can be"
                                                : L"; its lines are lost until it can be")),
                  std::wstring::npos)
            << note.c_str();

        if (!c.readOnly) {
            ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
            m_ticks += CLogFileHealth::kStoreCheckMs;
            Log(L"line four");
            ASSERT_NO_FATAL_FAILURE(AwaitFailing(*out, false));
            Log(L"line five");
            EXPECT_EQ(Notes(again), 1u);
        }
        logger.RemoveOutput(out.get());
        out.reset();
        EXPECT_EQ(Notes(failed), 1u);   // also the end of an enciphered log that stays unstored
        EXPECT_EQ(Notes(again), c.readOnly ? 0u : 1u);

        if (c.readOnly) {
            // An enciphered log keeps its text in the working copy, as before.
            EXPECT_EQ(FileExists(working), enciphered);
            if (enciphered)
                EXPECT_NE(Text(ReadBytes(working)).find(L"line three"), std::wstring::npos);
            ::DeleteFileW(working.c_str());
            continue;
        }
        std::wstring text;
        if (enciphered) {
            EXPECT_FALSE(FileExists(working));
            EXPECT_TRUE(FileExists(stored));
            const std::wstring crp = name.substr(0, name.size() - 4) + L".CRP";
            text = kvtest::StoredLogs(folder, m_cache.Path(L"scratch.bin"))[crp];
            EXPECT_NE(text.find(L"line one"), std::wstring::npos);   // the working copy had them all
        } else {
            text = Text(ReadBytes(path));
            EXPECT_EQ(text.find(L"line one"), std::wstring::npos);   // lost while the folder was missing
        }
        EXPECT_NE(text.find(L"line five"), std::wstring::npos);
        EXPECT_EQ(text.find(L"LOG-ERR: log file"), std::wstring::npos);   // its notes went elsewhere
    }
}

} // namespace
