#include "classlib/Seams.h"

#include <shellapi.h>

namespace KvSeams {
namespace {

// Function-local statics: usable from any global constructor, whatever the order.
MessageBoxHook& MessageBoxSlot() { static MessageBoxHook hook; return hook; }
OpenUrlHook&    OpenUrlSlot()    { static OpenUrlHook hook; return hook; }
TickCountHook&  TickCountSlot()  { static TickCountHook hook; return hook; }
LocalTimeHook&  LocalTimeSlot()  { static LocalTimeHook hook; return hook; }

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) { MessageBoxSlot() = std::move(hook); }
void SetOpenUrlHook(OpenUrlHook hook)       { OpenUrlSlot() = std::move(hook); }
void SetTickCountHook(TickCountHook hook)   { TickCountSlot() = std::move(hook); }
void SetLocalTimeHook(LocalTimeHook hook)   { LocalTimeSlot() = std::move(hook); }

int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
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
    ::GetLocalTime(time);
}

} // namespace KvSeams
