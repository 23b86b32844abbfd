#pragma once
// How much time the tests give, so that no verdict rests on the machine's speed. A suite that
// runs a test process per core beside other work makes every step several times slower (a
// 1 MiB loopback answer took more than 1.5 s at load 30-45 on 15 cores), so each test decides
// by one mechanism with a margin that the load does not eat:
//   - work expected to end by itself (an answer that arrives, a large answer refused at its
//     bound) gets kAmpleTimeoutMs, and a refusal is shown to come from the bound (its log line,
//     the bytes read), not from a time;
//   - a test of the time-out uses a server that never completes and kStallTimeoutMs, and
//     checks only that the transfer ended by that time-out, once: ExpectEndedByOneTimeout.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

namespace kvtest {

constexpr DWORD kAmpleTimeoutMs = 60000;
constexpr DWORD kStallTimeoutMs = 4000;
// Work that ends at once (milliseconds alone) where a fault would hold it for a time-out of its
// own or forever: a refusal before parsing, a modal loop of a dialog already ended.
constexpr DWORD kAtOnceMs = 10000;
// How long a test waits for a step of another thread or process (a request seen by a server,
// a key taken from the queue, a file written) before it gives up: only a hang reaches it.
constexpr DWORD kStepWaitMs = 30000;

// Not before the time-out (less the tick count's steps and the deadline's own slack), and less
// than twice it: the transfer ended by its deadline, not forever later and not after a second
// wait of its length.
inline void ExpectEndedByOneTimeout(ULONGLONG tookMs, DWORD timeoutMs)
{
    EXPECT_GE(tookMs, timeoutMs - 100u) << "ended before its time-out";
    EXPECT_LT(tookMs, 2ull * timeoutMs) << "waited past its time-out";
}

// Takes and dispatches every message waiting for this thread.
inline void PumpMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Polls the condition every 10 ms (sooner when a message arrives; taking messages is the
// condition's business) until it holds or the wait ends; whether it held.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD waitMs = kStepWaitMs)
{
    const ULONGLONG end = ::GetTickCount64() + waitMs;
    for (;;) {
        if (condition())
            return true;
        if (::GetTickCount64() >= end)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace kvtest
