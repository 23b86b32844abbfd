#pragma once
// Plays the user who closes a window: a thread waits for a visible top-level window with the
// title (of this process or another one on the same desktop) and posts it WM_CLOSE once.
#include <windows.h>

#include <atomic>
#include <thread>

// Closes the window with the title as a user would, once it is visible; gives up after the time.
class WindowCloser
{
public:
    WindowCloser(const wchar_t* title, DWORD timeoutMs)
        : m_thread([this, title, timeoutMs] {
              for (DWORD waited = 0; waited < timeoutMs && !m_stop; waited += 20) {
                  const HWND window = ::FindWindowW(nullptr, title);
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
    const RECT& Rect() const { return m_rect; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    RECT m_rect = {};
    std::thread m_thread;
};
