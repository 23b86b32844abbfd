// Log throughput: lines per second through the multiplier into the ring buffer, one thread and
// eight, and the cost of a call whose level is disabled, also while secrets are held for masking;
// spdlog's ring-buffer sink side by side.
#include "logging/basic_log.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/C_BasicLog_Secret.h"

#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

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

// One logger under test: a line written at an enabled level, and one at a disabled level.
struct Subject
{
    const char* name;
    std::function<void(int, long)> write;
    std::function<void(int, long)> writeDisabled;
    double one = 0, eight = 0, disabled = 1e30;   // best lines/s, best ns per disabled call
};

// The subjects take turns round by round, so that a machine busy with other work slows both
// alike; each figure is the best of its rounds.
void Measure(std::vector<Subject>& subjects, int rounds, long lines, long disabledCalls)
{
    for (int round = 0; round < rounds; ++round) {
        for (Subject& s : subjects) {
            s.one = std::max(s.one, lines / Run(1, lines, s.write));
            s.eight = std::max(s.eight, 8 * (lines / 8) / Run(8, lines / 8, s.write));
            s.disabled = std::min(s.disabled, Run(1, disabledCalls, s.writeDisabled) * 1e9 / disabledCalls);
        }
    }
}

Subject SpdlogSubject(const char* name, spdlog::logger& logger, const char* pattern)
{
    logger.set_pattern(pattern);
    logger.set_level(spdlog::level::info);
    auto write = [&logger](int thread, long count) {
        for (long i = 0; i < count; ++i)
            logger.info("request {} of {} on thread {} took {} ms", i, "upload", thread, 17);
    };
    auto writeDisabled = [&logger](int thread, long count) {
        for (long i = 0; i < count; ++i)
            logger.trace("request {} of {} on thread {} took {} ms", i, "upload", thread, 17);
    };
    return {name, write, writeDisabled};
}

} // namespace

int main()
{
    const long lines = 200000;
    const long disabledCalls = 10000000;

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

    // The same while the values of three secrets are held, as the plug-in holds them after a
    // sign-in (token, shared secret, frob): every message is searched for them.
    auto holding = [](const std::function<void(int, long)>& write) {
        return [write](int thread, long count) {
            C_BasicLog_Secret token, secret, frob;
            token.Set(L"72157600000000000-0123456789abcdef");
            secret.Set(L"0123456789abcdef");
            frob.Set(L"72157600000000000-fedcba9876543210-000000");
            write(thread, count);
        };
    };

    std::vector<Subject> subjects;
    subjects.push_back({"basic_log multiplier+ring", ours, oursDisabled});

    // The same 2 MiB of text at about 100 characters a line: the message alone, and the same
    // line shape as basic_log's (date, time to the millisecond, level, process and thread id).
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10000);
    auto shapedSink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10000);
    spdlog::logger logger("bench", sink);
    spdlog::logger shaped("bench-shaped", shapedSink);
    subjects.push_back(SpdlogSubject("spdlog ringbuffer_sink_mt", logger, "%v"));
    subjects.push_back(SpdlogSubject("spdlog same line shape", shaped, "%d.%m.%Y %H:%M:%S.%e %-11l [%P:%t]\t%v"));

    subjects.push_back({"basic_log, 3 secrets held", holding(ours), holding(oursDisabled)});

    Measure(subjects, 7, lines, disabledCalls);

    std::printf("%-28s %16s %17s %17s\n", "", "lines/s 1 thread", "lines/s 8 threads", "disabled call ns");
    for (const Subject& s : subjects)
        std::printf("%-28s %16.0f %17.0f %17.2f\n", s.name, s.one, s.eight, s.disabled);
    for (size_t i = 1; i < subjects.size(); ++i)
        std::printf("basic_log / %-16s %16.2f %17.2f\n", subjects[i].name, subjects[0].one / subjects[i].one,
                    subjects[0].eight / subjects[i].eight);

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
    const std::vector<std::string> shapedLast = shapedSink->last_formatted(1);
    if (!shapedLast.empty())
        std::printf("spdlog same-shape line: %s", shapedLast.back().c_str());
    return 0;
}
