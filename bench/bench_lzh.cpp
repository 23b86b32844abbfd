// LzhEncode over a 2 MiB ring of log lines in the library's line format: speed and ratio, best
// of five. The ring's bytes go to the file named on the command line, so that tools/bench-lzh.sh
// can run gzip -6 and gzip -1 over the same bytes in the same run.
#include "logging/LzhEncode.h"
#include "logging/C_BasicLog_LogOut_Multiplier.h"
#include "logging/C_BasicLog_LogOut_RingBuffer.h"
#include "logging/basic_log.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<unsigned char> g_ring;
size_t g_at = 0;
size_t g_out = 0;

int ReadRing(unsigned char* buffer, int count)
{
    const size_t n = std::min(static_cast<size_t>(count), g_ring.size() - g_at);
    std::copy(g_ring.begin() + g_at, g_ring.begin() + g_at + n, buffer);
    g_at += n;
    return static_cast<int>(n);
}

int CountOutput(const unsigned char*, int count)
{
    g_out += static_cast<size_t>(count);
    return count;
}

void FillRing()
{
    C_BasicLog_LogOut_RingBuffer ring;
    C_BasicLog_LogOut_Multiplier multiplier;
    multiplier.Add(&ring);
    C_BasicLog_Log log(&multiplier);
    for (long i = 0; !ring.HasWrapped(); ++i)
        BasicLog_Write(&log, i % 9 ? LOG_INFO : LOG_DEBUG, L"transfer %ld: %s %ld of %ld bytes, %s", i,
                       i % 3 ? L"sent" : L"received", i * 37 % 100000, 100000L,
                       i % 11 ? L"going on" : L"answer <rsp stat=\"ok\"><photoid>1234</photoid></rsp>");
    ring.Enumerate([](const wchar_t* part, DWORD bytes, void*) -> BOOL {
        const auto* raw = reinterpret_cast<const unsigned char*>(part);
        g_ring.insert(g_ring.end(), raw, raw + bytes);
        return TRUE;
    }, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    FillRing();
    if (argc > 1) {
        FILE* file = std::fopen(argv[1], "wb");
        if (!file || std::fwrite(g_ring.data(), 1, g_ring.size(), file) != g_ring.size())
            return 1;
        std::fclose(file);
    }
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        g_at = g_out = 0;
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        LzhEncode(ReadRing, CountOutput, std::malloc, std::free);
        ::QueryPerformanceCounter(&end);
        best = std::min(best, static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    std::printf("%-12s %8zu -> %8zu bytes  ratio %5.2f %%  %7.1f MB/s\n", "LzhEncode", g_ring.size(), g_out,
                100.0 * g_out / g_ring.size(), g_ring.size() / best / 1e6);
    return 0;
}
