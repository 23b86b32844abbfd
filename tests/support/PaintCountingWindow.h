#pragma once
// Test support: a visible top-level window that counts its paint messages; it needs a display
// (Handle() is NULL without one).
#include <windows.h>

#include <atomic>

// A visible window of the calling thread that counts its paint messages; with neverValidate
// it answers them without validating (until validateAfterMs have passed, so that a call that
// the window holds still ends).
class PaintCountingWindow
{
public:
    PaintCountingWindow(bool neverValidate, DWORD validateAfterMs = INFINITE)
        : m_neverValidate(neverValidate), m_validateAfterMs(validateAfterMs), m_created(::GetTickCount64())
    {
        WNDCLASSW type = {};
        type.lpfnWndProc = Procedure;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = L"KvPaintCountingWindow";
        ::RegisterClassW(&type);
        m_window = ::CreateWindowExW(0, type.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                     nullptr, nullptr, type.hInstance, nullptr);
        if (m_window)
            ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PaintCountingWindow()
    {
        if (m_window)
            ::DestroyWindow(m_window);
    }
    HWND Handle() const { return m_window; }
    int Paints() const { return m_paints; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<PaintCountingWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT && self) {
            ++self->m_paints;
            if (self->m_neverValidate && (::GetTickCount64() - self->m_created) < self->m_validateAfterMs)
                return 0;   // the region stays invalid: WM_PAINT comes back at once
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    const bool m_neverValidate;
    const DWORD m_validateAfterMs;
    const ULONGLONG m_created;
    HWND m_window = nullptr;
    std::atomic<int> m_paints{0};
};
