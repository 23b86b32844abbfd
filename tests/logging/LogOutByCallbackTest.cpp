#include <gtest/gtest.h>

#include "FakeLogHost.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/C_LogOutByCallback.h"
#include "logging/CKvLogger.h"

#include <algorithm>
#include <string>

namespace {

struct LevelCase {
    UINT32 hostLevel;
    HRESULT result;
    int expected;
};

TEST(LogOutByCallback, AsksTheHostForItsLevelEveryTime)
{
    const LevelCase cases[] = {
        {1, S_OK, LOG_ERR}, {2, S_OK, LOG_DEBUG}, {3, S_OK, LOG_ALL_LINES},
        {0, S_OK, 0}, {4, S_OK, 0}, {0xFFFFFFFF, S_OK, 0}, {3, E_FAIL, 0}, {1, S_FALSE, LOG_ERR},
    };
    FakeLogHost host;
    C_LogOutByCallback output(&host);
    for (const LevelCase& c : cases) {
        host.level = c.hostLevel;
        host.levelResult = c.result;
        EXPECT_EQ(output.GetLevel(), c.expected) << c.hostLevel << " 0x" << std::hex << c.result;
        EXPECT_EQ(output.IsDisabled(), c.expected == 0) << c.hostLevel;
    }
    EXPECT_EQ(host.levelQuestions, 2 * static_cast<int>(std::size(cases)));
    output.SetLevel(LOG_DEBUG4);   // the host decides, not the module
    host.level = 1;
    host.levelResult = S_OK;
    EXPECT_EQ(output.GetLevel(), LOG_ERR);
    EXPECT_EQ(output.GetMaxDepth(), 50u);
    EXPECT_EQ(output.GetPrefixFlags(), 10u);
}

struct WriteCase {
    UINT32 hostLevel;
    HRESULT result;
    int lineLevel;
    bool reaches;
};

TEST(LogOutByCallback, PassesOnlyLinesWithinTheHostLevel)
{
    const WriteCase cases[] = {
        {1, S_OK, LOG_ERR, true}, {1, S_OK, LOG_CRIT, true}, {1, S_OK, LOG_WARNING, false},
        {2, S_OK, LOG_DEBUG, true}, {2, S_OK, LOG_DEBUG2, false},
        {3, S_OK, LOG_DEBUG4, true}, {3, S_OK, LOG_ALL_LINES, true},
        {0, S_OK, LOG_EMERG, false}, {4, S_OK, LOG_EMERG, false}, {3, E_FAIL, LOG_EMERG, false},
    };
    for (const WriteCase& c : cases) {
        FakeLogHost host;
        host.level = c.hostLevel;
        host.levelResult = c.result;
        C_LogOutByCallback output(&host);
        output.Write(c.lineLevel, L"line");
        EXPECT_EQ(host.lines.size(), c.reaches ? 1u : 0u) << "host " << c.hostLevel << " line " << c.lineLevel;
    }
}

TEST(LogOutByCallback, HoldsTheSinkUntilItGoes)
{
    FakeLogHost host;
    {
        C_LogOutByCallback output(&host);
        EXPECT_EQ(host.references, 2u);
    }
    EXPECT_EQ(host.references, 1u);

    FakeLogHost withoutSink(false);
    C_LogOutByCallback disabled(&withoutSink);
    EXPECT_EQ(withoutSink.references, 1u);
    EXPECT_TRUE(disabled.IsDisabled());
    disabled.Write(LOG_EMERG, L"line");
    EXPECT_TRUE(withoutSink.lines.empty());

    C_LogOutByCallback noHost(nullptr);
    EXPECT_TRUE(noHost.IsDisabled());
    noHost.Write(LOG_EMERG, L"line");
}

// The host's table as the host's compiler lays it out: the three IUnknown slots, then
// GetLevel, then Log.
using Slot = void (*)();

struct RawSink {
    const Slot* vtable;
    UINT32 level;
    int logged;
};

HRESULT STDMETHODCALLTYPE RawQueryInterface(RawSink* self, REFIID iid, void** object)
{
    *object = IsEqualIID(iid, IID_IKvLogCallback) ? self : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE RawAddRef(RawSink*) { return 2; }
ULONG STDMETHODCALLTYPE RawRelease(RawSink*) { return 1; }
HRESULT STDMETHODCALLTYPE RawGetLevel(RawSink* self, UINT32* level) { *level = self->level; return S_OK; }
HRESULT STDMETHODCALLTYPE RawLog(RawSink* self, LPCWSTR) { ++self->logged; return S_OK; }

TEST(LogOutByCallback, CallsTheSinkSlotsInTheHostsOrder)
{
    static const Slot table[] = {
        reinterpret_cast<Slot>(&RawQueryInterface), reinterpret_cast<Slot>(&RawAddRef),
        reinterpret_cast<Slot>(&RawRelease), reinterpret_cast<Slot>(&RawGetLevel),
        reinterpret_cast<Slot>(&RawLog),
    };
    RawSink sink{table, 2, 0};
    C_LogOutByCallback output(reinterpret_cast<IUnknown*>(&sink));
    EXPECT_EQ(output.GetLevel(), LOG_DEBUG);
    output.Write(LOG_INFO, L"line");
    EXPECT_EQ(sink.logged, 1);
}

TEST(LogOutByCallback, LinesReachTheHostWithTheCombinedPrefix)
{
    FakeLogHost host;
    C_BasicLog_LogOut_RingBuffer ring(4096);
    C_LogOutByCallback output(&host);
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    multiplier.Add(&output);
    C_BasicLog_Log log(&multiplier);

    BasicLog_Write(&log, LOG_ERR, L"upload %s", L"failed");
    ASSERT_EQ(host.lines.size(), 1u);
    const std::wstring& line = host.lines[0];
    // Running number, level name, time and ids: the ring buffer asks for all four.
    EXPECT_TRUE(iswdigit(line[0]) && line[10] == L' ') << testing::PrintToString(line);
    EXPECT_NE(line.find(L"LOG_ERR     "), std::wstring::npos);
    EXPECT_NE(line.find(L"[" + std::to_wstring(::GetCurrentProcessId()) + L":0x"), std::wstring::npos);
    EXPECT_EQ(line.substr(line.size() - 14), L"\tupload failed");
    EXPECT_EQ(line.find(L'\r'), std::wstring::npos);

    host.level = 1;
    BasicLog_Write(&log, LOG_WARNING, L"warning");
    host.levelResult = E_FAIL;
    BasicLog_Write(&log, LOG_EMERG, L"emergency");
    EXPECT_EQ(host.lines.size(), 1u);

    // The ring's depth limit applies to the pair; the host output's own 50 only when alone.
    host.levelResult = S_OK;
    for (int i = 0; i < 60; ++i)
        log.IncDepth();
    BasicLog_Write(&log, LOG_ERR, L"deep");
    EXPECT_EQ(host.lines.size(), 2u);
    C_BasicLog_Log alone(&output);
    for (int i = 0; i < 50; ++i)
        alone.IncDepth();
    BasicLog_Write(&alone, LOG_ERR, L"too deep");
    EXPECT_EQ(host.lines.size(), 2u);
}

TEST(LogOutByCallback, OneOutputPerProcess)
{
    CKvLogger logger;
    FakeLogHost first;
    FakeLogHost second;
    EXPECT_TRUE(C_LogOutByCallback::AttachToLogger(logger, &first));
    EXPECT_FALSE(C_LogOutByCallback::AttachToLogger(logger, &second));
    EXPECT_EQ(second.references, 1u);

    BasicLog_Write(g_pBasicLog, LOG_ERR, L"once");
    EXPECT_EQ(first.lines.size(), 1u);
    EXPECT_TRUE(second.lines.empty());

    C_LogOutByCallback::DetachFromLogger(logger);
    EXPECT_EQ(g_pLogOutByCallback, nullptr);
    EXPECT_EQ(first.references, 1u);
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"after");
    EXPECT_EQ(first.lines.size(), 1u);

    EXPECT_TRUE(C_LogOutByCallback::AttachToLogger(logger, &second));
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"new host");
    EXPECT_EQ(second.lines.size(), 1u);
    C_LogOutByCallback::DetachFromLogger(logger);
}

TEST(LogOutByCallback, NothingReachesTheHostAfterTheLoggerShutsDown)
{
    CKvLogger logger;
    FakeLogHost host;
    C_LogOutByCallback::AttachToLogger(logger, &host);
    logger.Init(L"", LOG_ERR, TRUE, 10485760, 20971520);
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"running");
    logger.Shutdown();
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"stopped");
    const auto count = [&](const wchar_t* text) {
        return std::count_if(host.lines.begin(), host.lines.end(),
                             [&](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
    };
    EXPECT_EQ(count(L"\trunning"), 1);
    EXPECT_EQ(count(L"\tstopped"), 0);
    C_LogOutByCallback::DetachFromLogger(logger);
}

} // namespace
