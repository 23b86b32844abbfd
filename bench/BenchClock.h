#pragma once
// Wall time from the performance counter, for the benchmarks.
#include <windows.h>

inline double BenchSeconds()
{
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
