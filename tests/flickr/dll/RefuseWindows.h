#pragma once
// Keeps windows from opening on the test's thread while the plug-in is loaded: a message box or
// dialog would wait for a click. Either every window is refused, or only dialogs and message
// boxes (the hidden windows of COM and the transfers are then let through).
#include <windows.h>

#include <cwchar>

class RefuseWindows
{
public:
    enum Kind { AllWindows, DialogsOnly };

    explicit RefuseWindows(Kind kind = AllWindows)
        : m_hook(::SetWindowsHookExW(WH_CBT, &Refuse, nullptr, ::GetCurrentThreadId()))
    {
        s_kind = kind;
    }
    ~RefuseWindows()
    {
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
    }
    RefuseWindows(const RefuseWindows&) = delete;
    RefuseWindows& operator=(const RefuseWindows&) = delete;

    static int Refused() { return s_refused; }

private:
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND &&
            (s_kind == AllWindows || IsDialogClass(reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass))) {
            ++s_refused;
            return 1;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static bool IsDialogClass(LPCWSTR name)
    {
        constexpr ULONG_PTR kDialogAtom = 32770;
        if (IS_INTRESOURCE(name))
            return reinterpret_cast<ULONG_PTR>(name) == kDialogAtom;
        return name && wcscmp(name, L"#32770") == 0;
    }

    HHOOK m_hook;
    static inline Kind s_kind = AllWindows;
    static inline int s_refused = 0;
};
