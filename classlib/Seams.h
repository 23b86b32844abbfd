#pragma once
// Process-wide seams for what tests must not do for real: show a message box, open a browser,
// read the clock. Production code calls these; with no hook set they call the platform.
#include <windows.h>
#include <functional>

namespace KvSeams {

using MessageBoxHook = std::function<int(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)>;
using OpenUrlHook    = std::function<BOOL(LPCWSTR url)>;
using TickCountHook  = std::function<DWORD()>;
using LocalTimeHook  = std::function<void(SYSTEMTIME* time)>;
using CalendarTimeHook = std::function<__int64()>;

void SetMessageBoxHook(MessageBoxHook hook);   // empty hook: the real MessageBoxW
void SetOpenUrlHook(OpenUrlHook hook);         // empty hook: ShellExecuteW "open"
void SetTickCountHook(TickCountHook hook);     // empty hook: ::GetTickCount
void SetLocalTimeHook(LocalTimeHook hook);     // empty hook: ::GetLocalTime
void SetCalendarTimeHook(CalendarTimeHook hook); // empty hook: the system clock

int   ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
BOOL  OpenUrl(LPCWSTR url);                    // TRUE when the shell accepted the URL
DWORD TickCount();
void  LocalTime(SYSTEMTIME* time);
__int64 CalendarTime();                        // whole seconds since 1970 (UTC)

} // namespace KvSeams
