#include "classlib/Seams.h"

#include "classlib/CKvUserWait.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace KvSeams {
namespace {

// Function-local statics: usable from any global constructor, whatever the order.
MessageBoxHook& MessageBoxSlot() { static MessageBoxHook hook; return hook; }
OpenUrlHook&    OpenUrlSlot()    { static OpenUrlHook hook; return hook; }
TickCountHook&  TickCountSlot()  { static TickCountHook hook; return hook; }
LocalTimeHook&  LocalTimeSlot()  { static LocalTimeHook hook; return hook; }
CalendarTimeHook& CalendarTimeSlot() { static CalendarTimeHook hook; return hook; }
AllocationHook& AllocationSlot() { static AllocationHook hook; return hook; }
// Read on every string allocation: the hook is looked at only while one is set.
std::atomic<bool> g_allocationHooked{false};

// Local time from the system clock and a cached offset to local time: ::GetLocalTime converts
// through the time-zone rules on every call, which costs as much as a log line. The offset is
// looked up again whenever the clock enters another minute, so a change of daylight-saving
// time shows from the next minute on.
void CachedLocalTime(SYSTEMTIME* time)
{
    constexpr ULONGLONG kMinute = 600000000ULL;   // FILETIME units
    // Minute of the system clock in the high half, offset in minutes (signed) in the low half.
    static std::atomic<ULONGLONG> cache{0};

    FILETIME utc;
    ::GetSystemTimeAsFileTime(&utc);
    const ULONGLONG now = (static_cast<ULONGLONG>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    const ULONGLONG minute = now / kMinute;

    ULONGLONG entry = cache.load(std::memory_order_relaxed);
    if ((entry >> 32) != minute) {
        FILETIME local;
        if (!::FileTimeToLocalFileTime(&utc, &local)) {
            ::GetLocalTime(time);
            return;
        }
        const ULONGLONG localNow = (static_cast<ULONGLONG>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
        const LONG offset = static_cast<LONG>((static_cast<LONGLONG>(localNow) - static_cast<LONGLONG>(now)) /
                                              static_cast<LONGLONG>(kMinute));
        entry = (minute << 32) | static_cast<DWORD>(offset);
        cache.store(entry, std::memory_order_relaxed);
    }
    const LONGLONG offset = static_cast<LONG>(static_cast<DWORD>(entry));
    const ULONGLONG localNow = now + static_cast<ULONGLONG>(offset * static_cast<LONGLONG>(kMinute));
    FILETIME local;
    local.dwLowDateTime = static_cast<DWORD>(localNow);
    local.dwHighDateTime = static_cast<DWORD>(localNow >> 32);
    if (!::FileTimeToSystemTime(&local, time))
        ::GetLocalTime(time);
}

// The system clock moves in ticks: while ::GetTickCount (cheap) has not moved, the previous
// answer is given again. A sequence number guards the answer against a writer on another thread.
void TickCachedLocalTime(SYSTEMTIME* time)
{
    static_assert(sizeof(SYSTEMTIME) == 2 * sizeof(ULONGLONG), "SYSTEMTIME is kept as two words");
    static std::atomic<unsigned> sequence{0};   // odd while a writer stores
    static std::atomic<DWORD> cachedTick{0};
    static std::atomic<ULONGLONG> cachedTime[2] = {{0}, {0}};

    const DWORD tick = ::GetTickCount();
    unsigned seen = sequence.load(std::memory_order_acquire);
    if (!(seen & 1) && seen != 0 && cachedTick.load(std::memory_order_relaxed) == tick) {
        ULONGLONG words[2] = {cachedTime[0].load(std::memory_order_relaxed),
                              cachedTime[1].load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) == seen) {
            memcpy(time, words, sizeof(words));
            return;
        }
    }

    CachedLocalTime(time);
    seen = sequence.load(std::memory_order_relaxed);
    if (!(seen & 1) && sequence.compare_exchange_strong(seen, seen + 1, std::memory_order_acquire)) {
        std::atomic_thread_fence(std::memory_order_release);
        ULONGLONG words[2];
        memcpy(words, time, sizeof(words));
        cachedTick.store(tick, std::memory_order_relaxed);
        cachedTime[0].store(words[0], std::memory_order_relaxed);
        cachedTime[1].store(words[1], std::memory_order_relaxed);
        sequence.store(seen + 2, std::memory_order_release);
    }
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)       { return std::exchange(MessageBoxSlot(), std::move(hook)); }
OpenUrlHook SetOpenUrlHook(OpenUrlHook hook)                { return std::exchange(OpenUrlSlot(), std::move(hook)); }
TickCountHook SetTickCountHook(TickCountHook hook)          { return std::exchange(TickCountSlot(), std::move(hook)); }
LocalTimeHook SetLocalTimeHook(LocalTimeHook hook)          { return std::exchange(LocalTimeSlot(), std::move(hook)); }
CalendarTimeHook SetCalendarTimeHook(CalendarTimeHook hook) { return std::exchange(CalendarTimeSlot(), std::move(hook)); }

AllocationHook SetAllocationHook(AllocationHook hook)
{
    g_allocationHooked.store(false);
    AllocationHook previous = std::exchange(AllocationSlot(), std::move(hook));
    g_allocationHooked.store(static_cast<bool>(AllocationSlot()));
    return previous;
}

int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const CKvUserWait user;   // every box of the module waits for the user
    if (const auto& hook = MessageBoxSlot())
        return hook(owner, text, caption, type);
    return ::MessageBoxW(owner, text, caption, type);
}

BOOL OpenUrl(LPCWSTR url)
{
    if (const auto& hook = OpenUrlSlot())
        return hook(url);
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

DWORD TickCount()
{
    if (const auto& hook = TickCountSlot())
        return hook();
    return ::GetTickCount();
}

void LocalTime(SYSTEMTIME* time)
{
    if (const auto& hook = LocalTimeSlot())
        return hook(time);
    TickCachedLocalTime(time);
}

__int64 CalendarTime()
{
    if (const auto& hook = CalendarTimeSlot())
        return hook();
    // What time() gives, from the system clock directly: the runtime's time() looks the time
    // zone up on every call, which costs more than a transfer's chunk.
    constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;   // 1970-01-01 in FILETIME units
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const ULONGLONG units = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<__int64>((units - kUnixEpoch) / 10000000ULL);
}

BOOL AllocationAllowed(size_t bytes)
{
    if (!g_allocationHooked.load(std::memory_order_relaxed))
        return TRUE;
    const auto& hook = AllocationSlot();
    return hook ? hook(bytes) : TRUE;
}

} // namespace KvSeams
