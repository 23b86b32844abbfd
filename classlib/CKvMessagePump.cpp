/*
 * Runs a bounded message loop for a thread that must wait without freezing its windows. Wait
 * sleeps until the event, a message or the time limit, and calls Pass for messages; DispatchQueued
 * makes a single Pass without sleeping. Both measure time with Left, and share m_paintsFrom, which
 * Pass sets to suspend painting and Wait reads to choose its wake-up.
 */
#include "classlib/CKvMessagePump.h"

#include <algorithm>

namespace {

constexpr int kMostPaintedWindows = 16;

} // namespace

CKvMessagePump::CKvMessagePump(DWORD boundMs, Queue queue, UINT first, UINT last)
    : m_start(::GetTickCount64()), m_boundMs(boundMs), m_queue(queue), m_first(first), m_last(last)
{
}

DWORD CKvMessagePump::Left() const
{
    if (m_boundMs == INFINITE)
        return INFINITE;
    const ULONGLONG spent = ::GetTickCount64() - m_start;
    // With a bound of 100, 30 ms spent leaves 70; 130 ms spent gives 0, where the unsigned
    // subtraction would wrap.
    return spent >= m_boundMs ? 0 : static_cast<DWORD>(m_boundMs - spent);
}

bool CKvMessagePump::Wait(HANDLE event)
{
    const DWORD count = event ? 1 : 0;
    for (;;) {
        const DWORD left = Left();
        // One last look without waiting, so an event signalled right at the bound still counts; a
        // bound of 0 is a plain poll.
        if (left == 0)
            return event && ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        const ULONGLONG now = ::GetTickCount64();
        const bool paints = now >= m_paintsFrom;
        DWORD mask = QS_SENDMESSAGE | (paints ? QS_PAINT : 0);
        if (m_queue == Queue::Posted)
            mask |= QS_ALLINPUT & ~QS_PAINT;
        // During a pause, sleep no longer than its end: with 80 ms left and 15 ms of pause, 15.
        // The time-out then just starts another turn with paints enabled.
        const DWORD timeout = paints ? left : std::min<DWORD>(left, static_cast<DWORD>(m_paintsFrom - now));
        const DWORD woken = ::MsgWaitForMultipleObjectsEx(count, event ? &event : nullptr, timeout, mask, 0);
        if (event && woken == WAIT_OBJECT_0)
            return true;
        if (woken == WAIT_FAILED)
            return false;
        // Messages are reported as the index after the handles: 1 with an event, 0 without.
        if (woken == WAIT_OBJECT_0 + count && !Pass())
            return event && ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    }
}

void CKvMessagePump::DispatchQueued()
{
    Pass();
}

bool CKvMessagePump::Pass()
{
    HWND painted[kMostPaintedWindows];
    int paintedCount = 0;
    const bool inRange = m_queue == Queue::Paint || (m_first == 0 && m_last == 0)
                         || (m_first <= WM_PAINT && WM_PAINT <= m_last);
    const bool paints = inRange && ::GetTickCount64() >= m_paintsFrom;
    MSG msg;
    // Sent messages are answered inside the peek itself.
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    while (Left() != 0) {
        bool got = false;
        // Paints are asked for first, since Windows otherwise hands them out after posted messages
        // and input.
        if (paints)
            got = ::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE) != FALSE;
        if (!got && m_queue == Queue::Posted)
            got = ::PeekMessageW(&msg, nullptr, m_first, m_last, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_INPUT
                                 | PM_QS_SENDMESSAGE) != FALSE;
        if (!got)
            return true;
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));   // the owner's loop ends
            return false;
        }
        if (msg.message == WM_PAINT) {
            HWND* const end = painted + paintedCount;
            if (std::find(painted, end, msg.hwnd) != end || paintedCount == kMostPaintedWindows) {
                // It did not validate: its next paint waits for a later pass.
                m_paintsFrom = ::GetTickCount64() + kPaintPauseMs;
                return true;
            }
            painted[paintedCount++] = msg.hwnd;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}
