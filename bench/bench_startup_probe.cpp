// The plug-in's code linked whole, with one more export: the marks its start-up took.
#include "app/KvStartupClock.h"

// The index-th mark; returns the number of marks (name and ticks set when the index is valid).
extern "C" __declspec(dllexport) int KvBench_StartupMark(int index, LPCWSTR* name, LONGLONG* ticks)
{
    *name = KvStartupClock::Name(index);
    *ticks = KvStartupClock::Ticks(index);
    return KvStartupClock::Count();
}
