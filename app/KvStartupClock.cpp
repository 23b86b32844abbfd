#include "app/KvStartupClock.h"

namespace KvStartupClock {
namespace {

// Plain static data: valid before any global constructor runs. Marks come from the loading
// thread only.
struct Entry {
    LPCWSTR name;
    LONGLONG ticks;
};
Entry g_marks[kMaxMarks];
int g_count = 0;

} // namespace

void Mark(LPCWSTR step) noexcept
{
    if (g_count >= kMaxMarks)
        return;
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    g_marks[g_count++] = {step, now.QuadPart};
}

int Count() noexcept
{
    return g_count;
}

LPCWSTR Name(int index) noexcept
{
    return index >= 0 && index < g_count ? g_marks[index].name : nullptr;
}

LONGLONG Ticks(int index) noexcept
{
    return index >= 0 && index < g_count ? g_marks[index].ticks : 0;
}

} // namespace KvStartupClock
