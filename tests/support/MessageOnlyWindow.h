#pragma once
// Test support: a message-only window of a class of its own with the given procedure; NULL when
// there is no display to make one.
#include <windows.h>

inline HWND CreateMessageOnlyWindow(LPCWSTR className, WNDPROC procedure)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    ::RegisterClassW(&windowClass);
    return ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                             nullptr);
}
