// Log throughput: lines per second through the multiplier into the ring buffer, one thread and
// eight, and the cost of a call whose level is disabled; spdlog's ring-buffer sink side by side.
#include "logging/basic_log.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include <windows.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#ifdef KV_BENCH_SPDLOG
#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#endif

namespace {

double Seconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// Runs `body(thread, count)` on `threads` threads at once; returns the wall time in seconds.
double Run(int threads, long count, const std::function<void(int, long)>& body)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            body(t, count);
        });
    while (ready.load() < threads)
        std::this_thread::yield();
    const double start = Seconds();
    go = true;
    for (auto& w : workers)
        w.join();
    return Seconds() - start;
}

// Best of five runs: lines per second over all threads.
double LinesPerSecond(int threads, long perThread, const std::function<void(int, long)>& body)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const double seconds = Run(threads, perThread, body);
        const double rate = threads * static_cast<double>(perThread) / seconds;
        if (rate > best)
            best = rate;
    }
    return best;
}

double NanosecondsPerCall(long calls, const std::function<void(int, long)>& body)
{
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double seconds = Run(1, calls, body);
        if (seconds < best)
            best = seconds;
    }
    return best * 1e9 / calls;
}

} // namespace

int main()
{
    const long lines = 200000;
    const long disabledCalls = 20000000;

    C_BasicLog_LogOut_RingBuffer ring;   // 1,048,576 code units, level LOG_DEBUG3
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    C_BasicLog_Log log(&multiplier);

    auto ours = [&](int thread, long count) {
        for (long i = 0; i < count; ++i)
            BasicLog_Write(&log, LOG_INFO, L"request %ld of %s on thread %d took %ld ms", i, L"upload",
                           thread, 17L);
    };
    auto oursDisabled = [&](int thread, long count) {
        for (long i = 0; i < count; ++i)
            BasicLog_Write(&log, LOG_DEBUG4, L"request %ld of %s on thread %d took %ld ms", i, L"upload",
                           thread, 17L);
    };

    struct Row { const char* name; double one, eight, disabled; };
    std::vector<Row> rows;
    rows.push_back({"basic_log multiplier+ring", LinesPerSecond(1, lines, ours),
                    LinesPerSecond(8, lines / 8, ours), NanosecondsPerCall(disabledCalls, oursDisabled)});

#ifdef KV_BENCH_SPDLOG
    // The same 2 MiB of text at about 100 characters a line.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10000);
    spdlog::logger logger("bench", sink);
    logger.set_pattern("%v");
    logger.set_level(spdlog::level::info);
    auto theirs = [&](int thread, long count) {
        for (long i = 0; i < count; ++i)
            logger.info("request {} of {} on thread {} took {} ms", i, "upload", thread, 17);
    };
    auto theirsDisabled = [&](int thread, long count) {
        for (long i = 0; i < count; ++i)
            logger.trace("request {} of {} on thread {} took {} ms", i, "upload", thread, 17);
    };
    rows.push_back({"spdlog ringbuffer_sink_mt", LinesPerSecond(1, lines, theirs),
                    LinesPerSecond(8, lines / 8, theirs), NanosecondsPerCall(disabledCalls, theirsDisabled)});
#endif

    std::printf("%-28s %16s %16s %18s\n", "", "lines/s 1 thread", "lines/s 8 threads", "disabled call ns");
    for (const Row& row : rows)
        std::printf("%-28s %16.0f %16.0f %18.2f\n", row.name, row.one, row.eight, row.disabled);
#ifndef KV_BENCH_SPDLOG
    std::printf("(spdlog comparison not built: libspdlog-dev and libfmt-dev headers not found)\n");
#endif

    // One stored line, to show what was measured.
    std::wstring last;
    ring.Enumerate([](const wchar_t* part, DWORD bytes, void* context) -> BOOL {
        static_cast<std::wstring*>(context)->assign(part, bytes / sizeof(wchar_t));
        return TRUE;
    }, &last);
    const size_t end = last.rfind(L"\r\n");
    const size_t start = last.rfind(L"\r\n", end - 1);
    if (start != std::wstring::npos)
        std::printf("sample line: %ls\n", last.substr(start + 2, end - start - 2).c_str());
    return 0;
}
