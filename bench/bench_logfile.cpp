// Log file throughput: lines per second through the log object into the direct file output,
// the delayed file output and the ring buffer alone, one thread and eight. The delayed
// output's figure counts until its destruction has put every line on disk.
//   bench_logfile [folder for the files]
#include "logging/basic_log.h"
#include "logging/C_BasicLog_LogOut_File.h"
#include "logging/C_BasicLog_LogOut_File_Delayed.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include "BenchClock.h"

#include <windows.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Lines per second for `lines` lines split over `threads` threads into a fresh output.
double Rate(int threads, long lines, const std::function<C_BasicLog_LogOut*()>& make)
{
    const double start = BenchSeconds();
    {
        std::unique_ptr<C_BasicLog_LogOut> output(make());
        C_BasicLog_Log log(output.get());
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&log, t, threads, lines] {
                for (long n = 0; n < lines / threads; ++n)
                    BasicLog_Write(&log, LOG_ERR, L"thread %d line %ld of the benchmark", t, n);
            });
        for (auto& w : workers)
            w.join();
        log.ReplaceOutput(nullptr);
    }
    return static_cast<double>(lines / threads * threads) / (BenchSeconds() - start);
}

} // namespace

int main(int argc, char** argv)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = argc > 1 ? std::wstring(argv[1], argv[1] + strlen(argv[1])) : std::wstring(temp);
    if (folder.back() != L'\\')
        folder += L'\\';
    const std::wstring path = folder + L"bench_logfile.log";

    struct Subject {
        const char* name;
        long lines;
        std::function<C_BasicLog_LogOut*()> make;
    };
    const Subject subjects[] = {
        {"ring buffer alone", 1000000, [] {
             auto* ring = new C_BasicLog_LogOut_RingBuffer();
             ring->SetLevel(LOG_ERR);
             return ring;
         }},
        {"direct file output", 20000, [&] {
             ::DeleteFileW(path.c_str());
             return new C_BasicLog_LogOut_File(path.c_str(), LOG_ERR, 0, 0);
         }},
        // At level 3 each buffer holds 256 KiB and the writer swaps every 100 ms: a ceiling
        // of about 5 MB of text a second, by design.
        {"delayed, level 3", 100000, [&] {
             ::DeleteFileW(path.c_str());
             return new C_BasicLog_LogOut_File_Delayed(path.c_str(), LOG_ERR, 0, 0);
         }},
        {"delayed, level 7", 1000000, [&] {
             ::DeleteFileW(path.c_str());
             return new C_BasicLog_LogOut_File_Delayed(path.c_str(), LOG_DEBUG, 0, 0);
         }},
    };
    printf("%-22s %14s %14s   (lines/s, best of 3)\n", "output", "1 thread", "8 threads");
    for (const Subject& s : subjects) {
        double one = 0, eight = 0;
        for (int round = 0; round < 3; ++round) {
            one = std::max(one, Rate(1, s.lines, s.make));
            eight = std::max(eight, Rate(8, s.lines, s.make));
        }
        printf("%-22s %14.0f %14.0f\n", s.name, one, eight);
    }
    ::DeleteFileW(path.c_str());
    return 0;
}
