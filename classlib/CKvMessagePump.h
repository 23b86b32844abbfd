#pragma once
// The one message pump of every wait on a thread that may own windows (the host's thread):
// while it waits for an event, or while it dispatches what is queued, messages sent to the
// thread's windows are answered and their paint messages dispatched, and it returns by its
// bound whatever those windows do. A window that answers WM_PAINT without validating has its
// paint message back at once, forever: such paints are dispatched at most once per window and
// pass, and a pass that meets one pauses paints for a moment, so that neither the bound nor the
// event can be missed.
#include <windows.h>

class CKvMessagePump
{
public:
    // What a pump dispatches besides sent messages (always answered: their senders wait).
    enum class Queue {
        Paint,      // paint messages only: posted messages and input stay for the owner's loop
        Posted,     // also posted messages and input in [first, last] (0, 0: all)
    };

    // boundMs: how long the pump may run from now (INFINITE: without bound).
    explicit CKvMessagePump(DWORD boundMs, Queue queue = Queue::Paint, UINT first = 0, UINT last = 0);

    // Waits for the event until the bound; true when it is signalled.
    bool Wait(HANDLE event);
    // Dispatches what is queued now until nothing is left or the bound has passed. A quit
    // request is left in the queue for the loop that owns the thread.
    void DispatchQueued();

    // The bound of a pump between two steps of work (a progress call): the queue is served,
    // the work not held up for long.
    static constexpr DWORD kSliceMs = 100;
    // How long a pass that met a repeated paint keeps paints waiting.
    static constexpr DWORD kPaintPauseMs = 15;

private:
    DWORD Left() const;
    // One pass over the queue; false once a quit request was met.
    bool Pass();

    const ULONGLONG m_start;
    const DWORD m_boundMs;
    const Queue m_queue;
    const UINT m_first;
    const UINT m_last;
    ULONGLONG m_paintsFrom = 0;     // GetTickCount64 from which paints are dispatched again
};
