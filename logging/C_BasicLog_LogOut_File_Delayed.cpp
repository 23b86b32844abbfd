#include "logging/C_BasicLog_LogOut_File_Delayed.h"

#include <atomic>
#include <cwchar>

namespace {

std::atomic<DWORD> g_stopTimeoutMs{C_BasicLog_LogOut_File_Delayed::kStopTimeoutMs};

} // namespace

void C_BasicLog_LogOut_File_Delayed::SetStopTimeout(DWORD milliseconds)
{
    g_stopTimeoutMs = milliseconds ? milliseconds : kStopTimeoutMs;
}

C_BasicLog_LogOut_File_Delayed::C_BasicLog_LogOut_File_Delayed(LPCWSTR path, int level, DWORD minimumSize,
                                                               DWORD maximumSize, LPCWSTR password)
    : C_BasicLog_LogOut_File(path, level, minimumSize, maximumSize, password),
      m_buffers(CDelayedLogBuffers::Create(Appender(), BufferBytesForLevel(level)))
{
    if (!m_buffers)
        return;
    DWORD threadId = 0;
    HANDLE thread = nullptr;
    if (!m_buffers->StartWriter(&threadId, &thread)) {
        m_buffers->Release();
        m_buffers = nullptr;
        return;
    }
    m_thread.Attach(thread);
    CString message;
    message.Format(L"*beginthread* tid=0x%08lx (pid=0x%08lx) C_BasicLog_LogOut_File_Delayed(filename=%s)\r\n",
                   threadId, ::GetCurrentProcessId(), path ? path : L"");
    ::OutputDebugStringW(message);
}

C_BasicLog_LogOut_File_Delayed::~C_BasicLog_LogOut_File_Delayed()
{
    if (!m_buffers)
        return;
    if (WriterAlive())
        StopWriter();
    // A writer that has not started, or whose thread was ended without it (ExitProcess ends
    // every other thread before the module is detached), leaves its text to the destructor.
    if (m_buffers->TakeBackFromEndedWriter() || (!m_buffers->HasWriterStarted() && m_buffers->AbandonWriter()))
        m_buffers->WriteAllDirectly();
    // Once the writer has let go it has left this module's code within a few instructions;
    // a short wait covers them. A writer still running keeps the buffers alive through its
    // own reference, and is let go holding the module.
    if (!m_buffers->IsWriterRunning() || !m_buffers->LetWriterGo())
        ::WaitForSingleObject(m_thread.Get(), CDelayedLogBuffers::kCycleMs);
    m_buffers->Release();
    m_buffers = nullptr;
}

// Waits for the writer to empty the buffers and end. A writer that has not started within
// kStartWaitMs is held up by the loader (the output is being destroyed while the module
// unloads, right after it was loaded): it cannot start while this thread waits, so the
// destructor takes its text over.
void C_BasicLog_LogOut_File_Delayed::StopWriter()
{
    m_buffers->RequestStop();
    const DWORD timeout = g_stopTimeoutMs;
    for (DWORD waited = 0; waited < timeout && m_buffers->IsWriterRunning() && WriterAlive() &&
                           (m_buffers->HasWriterStarted() || waited < kStartWaitMs);
         waited += CDelayedLogBuffers::kCycleMs)
        ::Sleep(CDelayedLogBuffers::kCycleMs);
}

bool C_BasicLog_LogOut_File_Delayed::WriterAlive() const
{
    DWORD exitCode = 0;
    return ::GetThreadPriority(m_thread.Get()) != THREAD_PRIORITY_ERROR_RETURN &&
           ::GetExitCodeThread(m_thread.Get(), &exitCode) && exitCode == STILL_ACTIVE;
}

DWORD C_BasicLog_LogOut_File_Delayed::BufferBytesForLevel(int level)
{
    switch (level) {
    case 5:
        return 524288;
    case 6:
        return 1048576;
    case 7:
    case 8:
    case 9:
        return 4194304;
    default:
        return 262144;
    }
}

void C_BasicLog_LogOut_File_Delayed::Write(int level, LPCWSTR line)
{
    if (GetLevel() < level || !line || Appender().Health().IsReporting())
        return;
    if (!m_buffers) {
        C_BasicLog_LogOut_File::Write(level, line);
        return;
    }
    if (m_buffers->AppendLine(line, wcslen(line))) {
        // What the writer noted is said here, on a thread that logs.
        Appender().Health().Report();
        return;
    }
    // Longer than a buffer, or no writer: directly, after what is buffered.
    if (m_buffers->TakeBackFromEndedWriter())
        m_buffers->WriteAllDirectly();
    else
        m_buffers->WaitUntilWritten();
    C_BasicLog_LogOut_File::Write(level, line);
}
