#pragma once
// The two buffers of the delayed log file output and its writer thread. The output and the
// thread each hold a reference, so whichever lets go last frees the buffers: a thread that
// outlives the output's stop time-out never touches freed memory. Such a thread is let go as a
// detached thread (classlib/KvDetachedThread.h), which keeps the module's code mapped for it.
#include "classlib/CHandleT.h"
#include "logging/CLogFileAppender.h"

#include <atomic>

class CDelayedLogBuffers
{
public:
    static constexpr DWORD kCycleMs = 100;
    static constexpr int kWriteAttempts = 9;

    // Null when a buffer cannot be allocated. One reference, the caller's.
    static CDelayedLogBuffers* Create(const CLogFileAppender& appender, DWORD bytesPerBuffer);

    // Starts the writer thread, which holds its own reference; false when it cannot start.
    bool StartWriter(DWORD* threadId, HANDLE* thread);
    void Release();

    // Copies the line and CR LF into the current buffer, waiting while it is full and the
    // writer runs. False (nothing copied) when the line can never fit, the buffers were taken
    // back, or the buffer is full and no writer runs.
    bool AppendLine(const wchar_t* line, size_t length);
    // Waits until both buffers have reached the file (or the writer has ended).
    void WaitUntilWritten();

    void RequestStop() { m_stop = true; }
    // Only the output and the writer hold references: the writer's is the last thing it
    // lets go of before it ends. A writer whose thread was ended from outside (a host's
    // ExitProcess ends every other thread) never lets go and runs no more.
    bool IsWriterRunning() const { return m_refs.load() > 1 && !WriterEnded(); }
    // Set by the writer on entering this module's code. A thread made while the loader's lock
    // is held cannot start before that lock is free again.
    bool HasWriterStarted() const { return m_writer.load() == kStarted; }
    // Takes the buffers back from a writer that has not started: when it does, it only lets
    // go of its reference. False when the writer has started meanwhile.
    bool AbandonWriter();
    // Takes the buffers and the writer's reference back from a writer whose thread ended
    // without letting go; false for any other writer.
    bool TakeBackFromEndedWriter();
    // For a writer that runs on past the output, or that is abandoned and still to start: from
    // here on it holds the module until it ends. False when it has ended meanwhile (it leaves
    // this module's code within a few instructions) or no module reference could be had.
    bool LetWriterGo();
    // Writes what the buffers hold, older text first; only once the writer is abandoned.
    void WriteAllDirectly();
    DWORD GetCapacity() const { return m_capacity; }
    // Buffer blocks alive in the process (for tests of their lifetime).
    static LONG LiveCount() { return s_live.load(); }

private:
    CDelayedLogBuffers(const CLogFileAppender& appender, DWORD capacity);
    ~CDelayedLogBuffers();
    CDelayedLogBuffers(const CDelayedLogBuffers&) = delete;
    CDelayedLogBuffers& operator=(const CDelayedLogBuffers&) = delete;

    static DWORD WINAPI WriterMain(void* self);
    bool WriterEnded() const;
    // The lock, unless the writer ended while holding it (then no other thread takes it:
    // the output's calls run one at a time); false when not taken.
    bool Lock();
    void Unlock(bool locked);
    void RunWriter();
    bool BothEmpty();
    void WriteOther();

    CRITICAL_SECTION m_lock;
    const DWORD m_capacity;          // code units per buffer
    wchar_t* m_buffers[2] = {};
    DWORD m_fill[2] = {};
    int m_current = 0;               // the buffer Append copies to
    std::atomic<bool> m_stop{false};
    enum WriterState { kNotStarted, kStarted, kAbandoned, kAbandonedLetGo, kLetGo, kEnding };
    // The writer leaves: with EndDetachedThread when it was let go.
    void EndWriter();
    std::atomic<int> m_writer{kNotStarted};
    std::atomic<LONG> m_refs{1};
    CKernelHandle m_writerThread;    // to see whether the writer's thread has ended
    const CLogFileAppender m_appender;
    static std::atomic<LONG> s_live;
};
