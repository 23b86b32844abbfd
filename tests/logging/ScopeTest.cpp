// Nesting scopes with their deferred entry, and the keep string of WriteV.
#include "RecordingOutput.h"
#include "classlib/CString.h"

using Texts = std::vector<std::wstring>;
using ScopeTest = LogFixture;

namespace {

void WriteKept(C_BasicLog_Log& log, int level, CString* keep, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    log.WriteV(level, format, args, keep);
    va_end(args);
}

} // namespace

TEST_F(ScopeTest, DeferredEntryIsWrittenWithTheExitAtTheExitLevel)
{
    out.level = LOG_ERR;
    out.flags = BASICLOG_PREFIX_LINENO | BASICLOG_PREFIX_LEVEL;
    {
        C_BasicLog_Scope scope(LOG_DEBUG, &log, L"Upload(%s)", L"photo.jpg");
        EXPECT_TRUE(out.lines.empty());
        EXPECT_EQ(log.GetDepth(), 1u);
        BasicLog_Write(&log, LOG_ERR, L"inside");
        scope.SetExit(LOG_ERR, L"failed: 0x%08lx", 0x80004005UL);
    }
    EXPECT_EQ(log.GetDepth(), 0u);
    // The kept entry took number 0 when it was formatted.
    EXPECT_EQ(out.Texts(), (Texts{L"0000000001 LOG_ERR     \t\tinside",
                                  L"0000000002 LOG_ERR     \tUpload(photo.jpg)",
                                  L"0000000003 LOG_ERR     \tfailed: 0x80004005"}));
}

TEST_F(ScopeTest, EntryWrittenAtOnceGivesOnlyTheExitLine)
{
    {
        C_BasicLog_Scope scope(LOG_INFO, &log, L"entry");
        scope.SetExit(LOG_WARNING, L"exit %d", 2);
    }
    EXPECT_EQ(out.Texts(), (Texts{L"\tentry", L"\texit 2"}));
    EXPECT_EQ(out.lines[1].level, LOG_WARNING);
}

TEST_F(ScopeTest, WithoutExitNothingMoreIsWritten)
{
    out.level = LOG_ERR;
    {
        C_BasicLog_Scope outer(LOG_ERR, &log, L"outer");
        C_BasicLog_Scope inner(LOG_DEBUG, &log, L"inner, kept but never needed");
        BasicLog_Write(&log, LOG_ERR, L"two deep");
    }
    EXPECT_EQ(out.Texts(), (Texts{L"\touter", L"\t\t\ttwo deep"}));
    EXPECT_EQ(log.GetDepth(), 0u);
}

TEST_F(ScopeTest, NullLogObjectWritesNowhereEvenWithAGlobalLog)
{
    // A scope without a log must not fall back to the process's log.
    g_pBasicLog = &log;
    {
        C_BasicLog_Scope scope(LOG_ERR, nullptr, L"nothing %d", 1);
        EXPECT_EQ(log.GetDepth(), 0u);
        scope.SetExit(LOG_ERR, L"nothing either");
    }
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(log.GetDepth(), 0u);
    EXPECT_EQ(g_nBasicLogLineNo, 0u);
}

TEST_F(ScopeTest, DisabledLevelWithKeepFillsItAndStillTakesNumberAndClock)
{
    out.level = LOG_ERR;
    out.flags = BASICLOG_PREFIX_LINENO | BASICLOG_PREFIX_TIME;
    CString keep;
    WriteKept(log, LOG_DEBUG, &keep, L"kept %d\nline", 7);
    EXPECT_EQ(keep, CString(L"kept 7\nline"));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(g_nBasicLogLineNo, 1u);

    // The kept line reset the distance clock: the next line is not the first one.
    Advance(20);
    BasicLog_Write(&log, LOG_ERR, L"next");
    EXPECT_EQ(out.Texts(), Texts{L"0000000001 19.12.2026 09:47:37.143 +0.020  \tnext"});

    // An enabled level writes and leaves the keep string alone.
    CString untouched(L"before");
    WriteKept(log, LOG_ERR, &untouched, L"written");
    EXPECT_EQ(untouched, CString(L"before"));
    EXPECT_EQ(out.lines.size(), 2u);
}

TEST_F(ScopeTest, DepthLimitDropsAlsoWithKeep)
{
    out.level = LOG_ERR;
    out.maxDepth = 1;
    log.IncDepth();
    CString keep(L"unchanged");
    WriteKept(log, LOG_DEBUG, &keep, L"dropped");
    EXPECT_EQ(keep, CString(L"unchanged"));
    EXPECT_EQ(g_nBasicLogLineNo, 0u);
}

TEST_F(ScopeTest, LongKeptEntryIsCutToTheBuffer)
{
    out.level = LOG_ERR;
    const std::wstring huge(40000, L'k');
    CString keep;
    WriteKept(log, LOG_DEBUG, &keep, L"%s", huge.c_str());
    EXPECT_EQ(static_cast<size_t>(keep.GetLength()), C_BasicLog_Log::kBufferChars - 1);
}
