#include "logging/CDelayedLogBuffers.h"

#include "classlib/CString.h"
#include "classlib/KvDetachedThread.h"

#include <cstring>
#include <new>

std::atomic<LONG> CDelayedLogBuffers::s_live{0};

CDelayedLogBuffers* CDelayedLogBuffers::Create(const CLogFileAppender& appender, DWORD bytesPerBuffer)
{
    CDelayedLogBuffers* buffers = new (std::nothrow) CDelayedLogBuffers(appender, bytesPerBuffer / 2);
    if (buffers && (!buffers->m_buffers[0] || !buffers->m_buffers[1])) {
        buffers->Release();
        return nullptr;
    }
    return buffers;
}

CDelayedLogBuffers::CDelayedLogBuffers(const CLogFileAppender& appender, DWORD capacity)
    : m_capacity(capacity), m_appender(appender)
{
    ++s_live;
    ::InitializeCriticalSection(&m_lock);
    for (wchar_t*& buffer : m_buffers) {
        buffer = new (std::nothrow) wchar_t[capacity];
        if (buffer)
            memset(buffer, 0, capacity * sizeof(wchar_t));
    }
}

CDelayedLogBuffers::~CDelayedLogBuffers()
{
    for (wchar_t* buffer : m_buffers)
        delete[] buffer;
    ::DeleteCriticalSection(&m_lock);
    --s_live;
}

void CDelayedLogBuffers::Release()
{
    if (--m_refs == 0)
        delete this;
}

bool CDelayedLogBuffers::StartWriter(DWORD* threadId, HANDLE* thread)
{
    ++m_refs;
    *thread = ::CreateThread(nullptr, 0, &WriterMain, this, CREATE_SUSPENDED, threadId);
    if (*thread) {
        HANDLE own = nullptr;
        if (::DuplicateHandle(::GetCurrentProcess(), *thread, ::GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0))
            m_writerThread.Attach(own);
        ::ResumeThread(*thread);
        return true;
    }
    --m_refs;
    return false;
}

bool CDelayedLogBuffers::AppendLine(const wchar_t* line, size_t length)
{
    static const wchar_t kLineEnd[] = L"\r\n";
    const size_t count = length + 2;
    const int writer = m_writer.load();
    if (count >= m_capacity || writer == kAbandoned || writer == kAbandonedLetGo)
        return false;
    bool locked = Lock();
    while (m_fill[m_current] + count >= m_capacity && IsWriterRunning()) {
        Unlock(locked);
        ::Sleep(kCycleMs);
        locked = Lock();
    }
    const bool copied = m_fill[m_current] + count < m_capacity;
    if (copied) {
        wchar_t* const end = m_buffers[m_current] + m_fill[m_current];
        memcpy(end, line, length * sizeof(wchar_t));
        memcpy(end + length, kLineEnd, 2 * sizeof(wchar_t));
        m_fill[m_current] += static_cast<DWORD>(count);
    }
    Unlock(locked);
    return copied;
}

bool CDelayedLogBuffers::BothEmpty()
{
    const bool locked = Lock();
    const bool empty = m_fill[0] == 0 && m_fill[1] == 0;
    Unlock(locked);
    return empty;
}

bool CDelayedLogBuffers::WriterEnded() const
{
    return m_writerThread.IsValid() && ::WaitForSingleObject(m_writerThread.Get(), 0) == WAIT_OBJECT_0;
}

bool CDelayedLogBuffers::Lock()
{
    while (!::TryEnterCriticalSection(&m_lock)) {
        if (WriterEnded())
            return false;
        ::Sleep(0);
    }
    return true;
}

void CDelayedLogBuffers::Unlock(bool locked)
{
    if (locked)
        ::LeaveCriticalSection(&m_lock);
}

void CDelayedLogBuffers::WaitUntilWritten()
{
    while (IsWriterRunning() && !BothEmpty())
        ::Sleep(kCycleMs / 10);
}

DWORD WINAPI CDelayedLogBuffers::WriterMain(void* self)
{
    static_cast<CDelayedLogBuffers*>(self)->RunWriter();
    return 0;
}

// Only this thread touches the buffer that is not current, and its fill.
void CDelayedLogBuffers::WriteOther()
{
    const int other = 1 - m_current;
    if (m_fill[other] > 0) {
        const int attempts = m_appender.Append(m_buffers[other], m_fill[other], kWriteAttempts);
        if (attempts > 1) {
            CString warning;
            warning.Format(L"\r\n--->>> Q47 Log: Warning: Try to write to log, errs, anztries=%ld (HD full?)\r\n",
                           static_cast<long>(attempts));
            ::OutputDebugStringW(warning);
        }
    }
    m_fill[other] = 0;
    const bool locked = Lock();
    m_current = other;
    Unlock(locked);
}

bool CDelayedLogBuffers::AbandonWriter()
{
    int expected = kNotStarted;
    return m_writer.compare_exchange_strong(expected, kAbandoned);
}

bool CDelayedLogBuffers::TakeBackFromEndedWriter()
{
    if (!WriterEnded() || m_refs.load() < 2 || m_writer.exchange(kAbandoned) == kAbandoned)
        return false;
    --m_refs;
    return true;
}

void CDelayedLogBuffers::WriteAllDirectly()
{
    for (const int buffer : {1 - m_current, m_current}) {
        if (m_fill[buffer] > 0)
            m_appender.Append(m_buffers[buffer], m_fill[buffer], kWriteAttempts);
        m_fill[buffer] = 0;
    }
}

bool CDelayedLogBuffers::LetWriterGo()
{
    if (!HoldModuleForThread())
        return false;
    for (const int state : {kStarted, kAbandoned}) {
        int expected = state;
        if (m_writer.compare_exchange_strong(expected, state == kStarted ? kLetGo : kAbandonedLetGo))
            return true;
    }
    ReleaseModuleHold();
    return false;
}

void CDelayedLogBuffers::EndWriter()
{
    const int state = m_writer.exchange(kEnding);
    Release();
    if (state == kLetGo || state == kAbandonedLetGo)
        EndDetachedThread();
}

void CDelayedLogBuffers::RunWriter()
{
    int expected = kNotStarted;
    if (!m_writer.compare_exchange_strong(expected, kStarted)) {
        EndWriter();
        return;
    }
    for (;;) {
        if (m_stop && BothEmpty())
            break;
        WriteOther();
        WriteOther();
        if (!m_stop)
            ::Sleep(kCycleMs);
    }
    EndWriter();
}
