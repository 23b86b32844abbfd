#pragma once
// Plays the user who closes a window: a thread waits for a visible top-level window with the
// title (of any process on the desktop, or only of the one given) and posts it WM_CLOSE once.
#include <windows.h>

#include <atomic>
#include <thread>

// Closes the window with the title as a user would, once it is visible; gives up after the time.
class WindowCloser
{
public:
    WindowCloser(const wchar_t* title, DWORD timeoutMs, DWORD processId = 0)
        : m_thread([this, title, timeoutMs, processId] {
              for (DWORD waited = 0; waited < timeoutMs && !m_stop; waited += 20) {
                  const HWND window = Find(title, processId);
                  if (window && ::IsWindowVisible(window)) {
                      ::GetWindowRect(window, &m_rect);
                      m_closed = true;
                      ::PostMessageW(window, WM_CLOSE, 0, 0);
                      return;
                  }
                  ::Sleep(20);
              }
          })
    {
    }
    ~WindowCloser()
    {
        m_stop = true;
        m_thread.join();
    }
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;

    bool Closed() const { return m_closed; }

    static HWND Find(const wchar_t* title, DWORD processId)
    {
        HWND window = nullptr;
        while ((window = ::FindWindowExW(nullptr, window, nullptr, title)) != nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (processId == 0 || owner == processId)
                return window;
        }
        return nullptr;
    }
    const RECT& Rect() const { return m_rect; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    RECT m_rect = {};
    std::thread m_thread;
};
