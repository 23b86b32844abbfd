// Copy, append and format throughput of KvOSAL::KvString against std::wstring and CString, on one
// thread and on eight. Each thread works on strings of its own; the string pools are shared.
//
//   tools/wine-run.sh build/bin/bench_string.exe [scale]
#include "classlib/CString.h"
#include "classlib/Format.h"
#include "osal/KvString.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using KvOSAL::KvString;

namespace {

volatile long long g_sink;

const wchar_t kPath[] = L"C:\\Users\\someone\\AppData\\Roaming\\KORVA\\ZEL\\korvazel.cfg";   // 52
const wchar_t* const kPieces[] = { L"\\folder", L"\\sub-folder", L"\\file", L".ext", L"\\x" };
const int kAppendCount = 24;     // about 150 characters: through the 64 and 128 classes into 256

// ---- one operation per string type ---------------------------------------------------------

// KvString and CString share MFC's interface.
template <typename S>
struct MfcStyleOps
{
    using Str = S;
    static Str Make(const wchar_t* s) { return Str(s); }
    static int Length(const Str& s) { return s.GetLength(); }
    static void Append(Str& s, const wchar_t* piece) { s += piece; }
    static Str Format(const wchar_t* dir, const wchar_t* name, int n)
    {
        Str s;
        s.Format(L"%s\\%s_%04d.log", dir, name, n);
        return s;
    }
};
using KvOps = MfcStyleOps<KvString>;
using CStringOps = MfcStyleOps<CString>;

struct StdOps
{
    using Str = std::wstring;
    static Str Make(const wchar_t* s) { return Str(s); }
    static int Length(const Str& s) { return static_cast<int>(s.size()); }
    static void Append(Str& s, const wchar_t* piece) { s += piece; }
    static Str Format(const wchar_t* dir, const wchar_t* name, int n)
    {
        return KvFormatting::ToString(L"%s\\%s_%04d.log", dir, name, n);
    }
};

// ---- the three loops ---------------------------------------------------------------------------

template <typename Ops>
long long CopyLoop(int iterations)
{
    const typename Ops::Str source = Ops::Make(kPath);
    long long sum = 0;
    for (int i = 0; i < iterations; ++i) {
        const typename Ops::Str copy(source);
        sum += Ops::Length(copy);
    }
    return sum;
}

template <typename Ops>
long long AppendLoop(int iterations)
{
    long long sum = 0;
    for (int i = 0; i < iterations; ++i) {
        typename Ops::Str s;
        for (int k = 0; k < kAppendCount; ++k)
            Ops::Append(s, kPieces[k % 5]);
        sum += Ops::Length(s);
    }
    return sum;
}

template <typename Ops>
long long FormatLoop(int iterations)
{
    long long sum = 0;
    for (int i = 0; i < iterations; ++i)
        sum += Ops::Length(Ops::Format(L"C:\\Users\\someone\\AppData\\Local\\Temp", L"korvazel", i & 1023));
    return sum;
}

// Arithmetic only: how far the machine itself scales to eight threads at the time of the run.
long long ComputeLoop(int iterations)
{
    unsigned long long x = static_cast<unsigned long long>(iterations);
    for (int i = 0; i < iterations; ++i)
        for (int k = 0; k < 50; ++k)
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<long long>(x & 0xff);
}

double Seconds()
{
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; ::QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency.QuadPart;
}

// Millions of operations per second over all threads; the best of three runs.
double Measure(long long (*loop)(int), int iterationsPerThread, int threads)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::thread> workers;
        std::vector<long long> sums(threads);
        const double start = Seconds();
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] { sums[t] = loop(iterationsPerThread); });
        for (auto& w : workers)
            w.join();
        const double elapsed = Seconds() - start;
        for (long long s : sums)
            g_sink += s;
        const double rate = static_cast<double>(iterationsPerThread) * threads / elapsed / 1e6;
        if (rate > best)
            best = rate;
    }
    return best;
}

struct Row
{
    const char* operation;
    long long (*kv)(int);
    long long (*std)(int);
    long long (*cstring)(int);
    int iterations;
};

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const Row rows[] = {
        { "copy",   CopyLoop<KvOps>,   CopyLoop<StdOps>,   CopyLoop<CStringOps>,   2000000 },
        { "append", AppendLoop<KvOps>, AppendLoop<StdOps>, AppendLoop<CStringOps>, 50000 },
        { "format", FormatLoop<KvOps>, FormatLoop<StdOps>, FormatLoop<CStringOps>, 150000 },
    };
    const double cpu1 = Measure(ComputeLoop, static_cast<int>(1000000 * scale), 1);
    const double cpu8 = Measure(ComputeLoop, static_cast<int>(1000000 * scale), 8);
    std::printf("machine: arithmetic alone scales %.2f from 1 to 8 threads\n", cpu8 / cpu1);
    std::printf("Mops/s (best of 3); ratio = KvString / std::wstring; scaling = 8 threads / 1 thread\n");
    std::printf("%-7s %7s %12s %12s %12s %8s\n", "op", "threads", "KvString", "std::wstring", "CString", "ratio");
    for (const Row& row : rows) {
        const int iterations = static_cast<int>(row.iterations * scale);
        double kv[2], st[2], cs[2];
        const int threadCounts[2] = { 1, 8 };
        for (int i = 0; i < 2; ++i) {
            kv[i] = Measure(row.kv, iterations, threadCounts[i]);
            st[i] = Measure(row.std, iterations, threadCounts[i]);
            cs[i] = Measure(row.cstring, iterations, threadCounts[i]);
            std::printf("%-7s %7d %12.2f %12.2f %12.2f %8.2f\n", row.operation, threadCounts[i], kv[i], st[i], cs[i],
                        kv[i] / st[i]);
        }
        std::printf("%-7s scaling %12.2f %12.2f %12.2f\n", row.operation, kv[1] / kv[0], st[1] / st[0], cs[1] / cs[0]);
    }
    return 0;
}
