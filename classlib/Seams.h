#pragma once
// Process-wide seams for what tests must not do for real: show a message box, open a browser,
// read the clock, run out of memory. Production code calls these; with no hook set they call
// the platform.
#include <windows.h>
#include <functional>

namespace KvSeams {

using MessageBoxHook = std::function<int(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)>;
using OpenUrlHook    = std::function<BOOL(LPCWSTR url)>;
using TickCountHook  = std::function<DWORD()>;
using LocalTimeHook  = std::function<void(SYSTEMTIME* time)>;
using CalendarTimeHook = std::function<__int64()>;
// Sees the size of each string allocation; FALSE makes it fail as exhausted memory would.
using AllocationHook = std::function<BOOL(size_t bytes)>;

// Each answers with the hook it replaces, so that a scope can put that one back.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);       // empty hook: the real MessageBoxW
OpenUrlHook SetOpenUrlHook(OpenUrlHook hook);                // empty hook: ShellExecuteW "open"
TickCountHook SetTickCountHook(TickCountHook hook);          // empty hook: ::GetTickCount
LocalTimeHook SetLocalTimeHook(LocalTimeHook hook);          // empty hook: ::GetLocalTime
CalendarTimeHook SetCalendarTimeHook(CalendarTimeHook hook); // empty hook: the system clock
AllocationHook SetAllocationHook(AllocationHook hook);       // empty hook: every allocation is tried

int   ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL  OpenUrl(LPCWSTR url);                    // TRUE when the shell accepted the URL
DWORD TickCount();
void  LocalTime(SYSTEMTIME* time);
__int64 CalendarTime();                        // whole seconds since 1970 (UTC)
BOOL  AllocationAllowed(size_t bytes);

} // namespace KvSeams
