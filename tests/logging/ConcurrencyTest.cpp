// Writers on several threads: every line arrives whole, numbered in the order the ring got it.
#include "logging/basic_log.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

TEST(LogConcurrency, LinesStayWholeAndNumbersFollowTheRingOrder)
{
    C_BasicLog_LogOut_RingBuffer ring(4 << 20);   // holds every line: no wrap
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    C_BasicLog_Log log(&multiplier);
    g_nBasicLogLineNo = 0;

    constexpr int kThreads = 6, kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                BasicLog_Write(&log, LOG_INFO, i % 7 ? L"thread %d line %d" : L"thread %d line %d\nsecond", t, i);
        });
    for (auto& thread : threads)
        thread.join();

    std::wstring text;
    ring.Enumerate([](const wchar_t* part, DWORD bytes, void* context) -> BOOL {
        static_cast<std::wstring*>(context)->append(part, bytes / sizeof(wchar_t));
        return TRUE;
    }, &text);

    size_t lines = 0;
    long previous = -1;
    bool pendingSecond = false;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(L"\r\n", start);
        ASSERT_NE(end, std::wstring::npos);
        const std::wstring line = text.substr(start, end - start);
        start = end + 2;
        ++lines;
        ASSERT_TRUE(line.size() > 10 && iswdigit(line[0])) << "line " << lines;
        const long number = std::stol(line.substr(0, 10));
        const std::wstring message = line.substr(line.rfind(L'\t') + 1);
        if (pendingSecond) {
            // The second line of a message follows its first at once, with the same number.
            ASSERT_EQ(number, previous);
            ASSERT_EQ(message, L"second");
            pendingSecond = false;
            continue;
        }
        ASSERT_EQ(number, previous + 1) << "line " << lines;
        previous = number;
        int thread = -1, index = -1;
        ASSERT_EQ(swscanf(message.c_str(), L"thread %d line %d", &thread, &index), 2) << message;
        pendingSecond = index % 7 == 0;
    }
    const size_t messages = kThreads * kLines;
    EXPECT_EQ(previous + 1, static_cast<long>(messages));
    EXPECT_EQ(lines, messages + kThreads * ((kLines + 6) / 7));
}
