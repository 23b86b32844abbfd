// Times and distances rise with the line order, also when a writer read the clock before
// another writer that took the lock first.
#include "RecordingOutput.h"

#include <atomic>
#include <thread>

using TimeOrderTest = LogFixture;

TEST_F(TimeOrderTest, ALineOvertakenAfterItReadTheClockShowsNoEarlierTime)
{
    out.flags = BASICLOG_PREFIX_TIME;
    HANDLE slowHasRead = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE fastHasWritten = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> reads{0};
    const ScopedSeam slowFirstRead(KvSeams::SetLocalTimeHook, [&](SYSTEMTIME* time) {
        *time = clock;
        if (reads++ == 0) {   // the slow writer's read, before it takes the lock
            ::SetEvent(slowHasRead);
            ::WaitForSingleObject(fastHasWritten, INFINITE);
        }
    });

    std::thread slow([this] { BasicLog_Write(&log, LOG_INFO, L"slow"); });
    ::WaitForSingleObject(slowHasRead, INFINITE);
    Advance(5);
    BasicLog_Write(&log, LOG_INFO, L"fast");
    ::SetEvent(fastHasWritten);
    slow.join();
    ::CloseHandle(slowHasRead);
    ::CloseHandle(fastHasWritten);

    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0].text, L"19.12.2026 09:47:37.128 ######  \tfast");
    // Not 37.123 with a distance of -0.005.
    EXPECT_EQ(out.lines[1].text, L"19.12.2026 09:47:37.128         \tslow");
}

TEST_F(TimeOrderTest, AClockThatWentBackIsShownAsItIs)
{
    out.flags = BASICLOG_PREFIX_TIME;
    BasicLog_Write(&log, LOG_INFO, L"first");
    Advance(-20);
    BasicLog_Write(&log, LOG_INFO, L"after the clock was set back");
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[1].text, L"19.12.2026 09:47:37.103 -0.020  \tafter the clock was set back");
}
