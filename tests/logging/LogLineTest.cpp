// Golden lines of the log object: prefix columns, distance column, line splitting, depth.
#include "RecordingOutput.h"

#include <string>
#include <vector>

using Texts = std::vector<std::wstring>;

using LogLineTest = LogFixture;

TEST_F(LogLineTest, EachPrefixFlagAddsItsColumn)
{
    const std::wstring time = L"19.12.2026 09:47:37.123 ###### ";
    struct Case { UINT flags; std::wstring prefix; };
    const Case cases[] = {
        {0x0, L"\t"},
        {0x1, L"0000000000 \t"},
        {0x2, L"LOG_INFO    \t"},
        {0x4, time + L" \t"},
        {0x8, Ids() + L"\t"},
        {0x5, L"0000000000 " + time + L" \t"},
        {0xF, L"0000000000 LOG_INFO    " + time + L" " + Ids() + L"\t"},
    };
    for (const Case& c : cases) {
        RecordingOutput output(LOG_DEBUG4, c.flags);
        C_BasicLog_Log fresh(&output);
        g_nBasicLogLineNo = 0;
        BasicLog_Write(&fresh, LOG_INFO, L"value %d, %s", 42, L"text");
        ASSERT_EQ(output.Texts(), Texts{c.prefix + L"value 42, text"}) << "flags " << c.flags;
    }
}

TEST_F(LogLineTest, RunningNumberCountsMessagesNotLines)
{
    out.flags = BASICLOG_PREFIX_LINENO;
    g_nBasicLogLineNo = 4294967290u;
    BasicLog_Write(&log, LOG_ERR, L"one\ntwo");
    BasicLog_Write(&log, LOG_ERR, L"three");
    EXPECT_EQ(out.Texts(), (Texts{L"4294967290 \tone", L"4294967290 \ttwo", L"4294967291 \tthree"}));
    EXPECT_EQ(g_nBasicLogLineNo, 4294967292u);
}

TEST_F(LogLineTest, LevelNamesArePaddedAndUnknownBeyondTheTable)
{
    const std::pair<int, std::wstring> cases[] = {
        {LOG_EMERG, L"LOG_EMERG   "}, {LOG_ALERT, L"LOG_ALERT   "}, {LOG_CRIT, L"LOG_CRIT    "},
        {LOG_ERR, L"LOG_ERR     "}, {LOG_WARNING, L"LOG_WARNING "}, {LOG_NOTICE, L"LOG_NOTICE  "},
        {LOG_INFO, L"LOG_INFO    "}, {LOG_DEBUG, L"LOG_DEBUG   "}, {LOG_DEBUG2, L"LOG_DEBUG2  "},
        {LOG_DEBUG3, L"LOG_DEBUG3  "}, {LOG_DEBUG4, L"LOG_DEBUG4  "}, {11, L"UNKNOWN     "},
        {-1, L"UNKNOWN     "}, {LOG_ALL_LINES, L"UNKNOWN     "},
    };
    out.flags = BASICLOG_PREFIX_LEVEL;
    out.level = LOG_ALL_LINES;
    log.LevelsChanged();
    for (const auto& c : cases) {
        out.lines.clear();
        BasicLog_Write(&log, c.first, L"x");
        ASSERT_EQ(out.Texts(), Texts{c.second + L"\tx"}) << c.first;
    }
}

TEST_F(LogLineTest, DistanceColumnForms)
{
    out.flags = BASICLOG_PREFIX_TIME;
    struct Step { LONGLONG advance; std::wstring column; };
    const Step steps[] = {
        {0, L"###### "},       // the first line: no previous line
        {0, L"       "},       // same millisecond
        {15, L"+0.015 "},
        {1500, L"+1.500 "},
        {9999, L"+9.999 "},
        {10000, L"###### "},
        {-15, L"-0.015 "},     // the clock set back
        {-10000, L"###### "},
    };
    for (const Step& step : steps) {
        Advance(step.advance);
        out.lines.clear();
        BasicLog_Write(&log, LOG_INFO, L"m");
        ASSERT_EQ(out.lines.size(), 1u);
        ASSERT_EQ(out.lines[0].text.substr(24, 7), step.column) << step.advance;
        ASSERT_EQ(out.lines[0].text.substr(31), L" \tm");
    }
}

TEST_F(LogLineTest, FollowingLinesOfAMessageBlankTheDistanceOnly)
{
    out.flags = BASICLOG_PREFIX_ALL;
    BasicLog_Write(&log, LOG_WARNING, L"first\nsecond");
    const std::wstring head = L"0000000000 LOG_WARNING 19.12.2026 09:47:37.123 ";
    EXPECT_EQ(out.Texts(), (Texts{head + L"######  " + Ids() + L"\tfirst",
                                  head + L"        " + Ids() + L"\tsecond"}));
}

TEST_F(LogLineTest, LineBreaks)
{
    struct Case { const wchar_t* message; Texts lines; };
    const Case cases[] = {
        {L"a\r\nb", {L"\ta ", L"\tb"}},
        {L"a\rb", {L"\ta b"}},
        {L"", {L"\t"}},
        {L"end\n", {L"\tend", L"\t"}},
        {L"\n\n", {L"\t", L"\t", L"\t"}},
    };
    for (const Case& c : cases) {
        out.lines.clear();
        BasicLog_Write(&log, LOG_INFO, L"%s", c.message);
        ASSERT_EQ(out.Texts(), c.lines) << testing::PrintToString(std::wstring(c.message));
    }
}

TEST_F(LogLineTest, DepthAddsTabsAndStopsAtTheOutputsLimit)
{
    out.maxDepth = 3;
    log.IncDepth();
    log.IncDepth();
    BasicLog_Write(&log, LOG_INFO, L"two");
    log.IncDepth();
    BasicLog_Write(&log, LOG_INFO, L"dropped");
    log.DecDepth();
    BasicLog_Write(&log, LOG_INFO, L"back");
    EXPECT_EQ(out.Texts(), (Texts{L"\t\t\ttwo", L"\t\t\tback"}));

    for (int i = 0; i < 5; ++i)
        log.DecDepth();
    EXPECT_EQ(log.GetDepth(), 0u);
}

TEST_F(LogLineTest, PrefixOfADeepNestingIsCut)
{
    out.maxDepth = 0xFFFFFFFF;
    out.flags = BASICLOG_PREFIX_ALL;
    for (int i = 0; i < 1000; ++i)
        log.IncDepth();
    BasicLog_Write(&log, LOG_INFO, L"deep");
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].text.size(), C_BasicLog_Log::kPrefixChars - 1 + 4);
    EXPECT_EQ(out.lines[0].text.substr(out.lines[0].text.size() - 5), L"\tdeep");
}

TEST_F(LogLineTest, LongMessagesAreCutToTheirBuffers)
{
    out.flags = BASICLOG_PREFIX_LINENO;   // 12 characters of prefix
    const std::wstring huge(40000, L'x');
    BasicLog_Write(&log, LOG_INFO, L"%s", huge.c_str());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].text.size(), C_BasicLog_Log::kBufferChars - 1);
}

TEST_F(LogLineTest, WhatIsDropped)
{
    out.flags = BASICLOG_PREFIX_LINENO;
    out.level = LOG_ERR;
    BasicLog_Write(&log, LOG_WARNING, L"less severe than the output");
    out.disabled = TRUE;
    BasicLog_Write(&log, LOG_ERR, L"disabled output");
    out.disabled = FALSE;
    out.maxDepth = 0;
    BasicLog_Write(&log, LOG_ERR, L"depth at the limit");
    out.maxDepth = 255;
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(g_nBasicLogLineNo, 0u);

    EXPECT_EQ(log.DetachOutput(), &out);
    BasicLog_Write(&log, LOG_EMERG, L"no output");
    EXPECT_FALSE(log.IsLevelEnabled(LOG_EMERG));
    EXPECT_EQ(log.ReplaceOutput(&out), nullptr);
    EXPECT_TRUE(log.IsLevelEnabled(LOG_ERR));
    EXPECT_FALSE(log.IsLevelEnabled(LOG_WARNING));
    EXPECT_TRUE(out.lines.empty());
}

TEST_F(LogLineTest, NullLogObjectDoesNothing)
{
    BasicLog_Write(nullptr, LOG_EMERG, L"x");
    EXPECT_FALSE(BasicLog_IsLevelEnabled(nullptr, LOG_EMERG));
    BasicLog_HexDump(nullptr, LOG_EMERG, L"t", nullptr, 0);
    BasicLog_IncDepth(nullptr);
    BasicLog_DecDepth(nullptr);
    g_pBasicLog = nullptr;
    LOG_WRITE(L"nothing");
    LOG_WRITE_XML(static_cast<IUnknown*>(nullptr));
    EXPECT_TRUE(out.lines.empty());
}

TEST_F(LogLineTest, AnOutputMayWriteBackIntoTheLog)
{
    // An output that logs about its own work re-enters the log on the same thread.
    struct EchoOutput : RecordingOutput {
        C_BasicLog_Log* target = nullptr;
        void Write(int level, LPCWSTR line) override
        {
            RecordingOutput::Write(level, line);
            if (lines.size() == 1)
                BasicLog_Write(target, level, L"echo");
        }
    } echo;
    C_BasicLog_Log echoing(&echo);
    echo.target = &echoing;
    BasicLog_Write(&echoing, LOG_INFO, L"one\ntwo");
    EXPECT_EQ(echo.Texts(), (Texts{L"\tone", L"\techo", L"\ttwo"}));
}
