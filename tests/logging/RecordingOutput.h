#pragma once
// Test support: a log output that records every line it keeps, and a log object on it with a
// clock the test sets.
#include "logging/basic_log.h"
#include "logging/C_BasicLog_LogOut.h"
#include "classlib/Format.h"
#include "classlib/Seams.h"
#include "support/ScopedSeam.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class RecordingOutput : public C_BasicLog_LogOut
{
public:
    struct Line { int level; std::wstring text; };

    explicit RecordingOutput(int level = LOG_DEBUG4, UINT flags = 0, DWORD maxDepth = 255)
        : level(level), flags(flags), maxDepth(maxDepth) {}

    BOOL IsDisabled() override { return disabled; }
    void Write(int lineLevel, LPCWSTR line) override
    {
        if (level >= lineLevel)
            lines.push_back({lineLevel, line ? line : L"(null)"});
    }
    DWORD GetMaxDepth() override { return maxDepth; }
    int GetLevel() override { return level; }
    void SetLevel(int newLevel) override { level = newLevel; }
    UINT GetPrefixFlags() override { return flags; }

    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const Line& line : lines)
            texts.push_back(line.text);
        return texts;
    }

    int level;
    UINT flags;
    DWORD maxDepth;
    BOOL disabled = FALSE;
    std::vector<Line> lines;
};

// A log object writing into a recording output, with the local clock under the test's control.
class LogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = {2026, 12, 6, 19, 9, 47, 37, 123};
        g_nBasicLogLineNo = 0;
    }
    void TearDown() override
    {
        if (g_pBasicLog == &log)
            g_pBasicLog = nullptr;
    }

    // The clock moved on by `ms` milliseconds.
    void Advance(LONGLONG ms)
    {
        FILETIME ft;
        ::SystemTimeToFileTime(&clock, &ft);
        ULARGE_INTEGER value;
        value.LowPart = ft.dwLowDateTime;
        value.HighPart = ft.dwHighDateTime;
        value.QuadPart += ms * 10000;
        ft.dwLowDateTime = value.LowPart;
        ft.dwHighDateTime = value.HighPart;
        ::FileTimeToSystemTime(&ft, &clock);
    }

    static std::wstring Ids()
    {
        return KvFormatting::ToString(L"[%lu:0x%08lx]", ::GetCurrentProcessId(), ::GetCurrentThreadId());
    }

    SYSTEMTIME clock = {};
    const ScopedSeam m_clock{KvSeams::SetLocalTimeHook, [this](SYSTEMTIME* time) { *time = clock; }};
    RecordingOutput out;
    C_BasicLog_Log log{&out};
};
