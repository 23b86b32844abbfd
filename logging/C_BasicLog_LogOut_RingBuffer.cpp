#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include "logging/basic_log.h"
#include "classlib/CMemoryException.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// A line holds the ring's lock only while it is copied: a waiter spins before it sleeps.
constexpr DWORD kSpinCount = 4000;

wchar_t* Allocate(DWORD capacity)
{
    wchar_t* const text = new (std::nothrow) wchar_t[capacity ? capacity : 1];
    if (!text)
        AfxThrowMemoryException();
    return text;
}

// Length of a line, four code units at a time. An aligned 8-byte read never crosses a page, so
// reading past the terminator within its word is safe.
size_t LineLength(const wchar_t* line)
{
    const wchar_t* at = line;
    while (reinterpret_cast<ULONG_PTR>(at) & 7) {
        if (!*at)
            return static_cast<size_t>(at - line);
        ++at;
    }
    const ULONGLONG ones = 0x0001000100010001ULL, highs = 0x8000800080008000ULL;
    for (;;) {
        ULONGLONG word;
        memcpy(&word, at, sizeof(word));
        if ((word - ones) & ~word & highs)
            break;
        at += 4;
    }
    while (*at)
        ++at;
    return static_cast<size_t>(at - line);
}

} // namespace

C_BasicLog_LogOut_RingBuffer::C_BasicLog_LogOut_RingBuffer(DWORD capacity)
    : m_pText(Allocate(capacity)), m_nCapacity(capacity), m_nFill(0),
      m_nWritePos(0), m_nLevel(LOG_DEBUG3)
{
    ::InitializeCriticalSectionAndSpinCount(&m_lock, kSpinCount);
}

C_BasicLog_LogOut_RingBuffer::~C_BasicLog_LogOut_RingBuffer()
{
    ::DeleteCriticalSection(&m_lock);
    delete[] m_pText;
}

void C_BasicLog_LogOut_RingBuffer::Put(const wchar_t* units, size_t count)
{
    // Same result as storing unit by unit: only the last `capacity` units can survive.
    if (count > m_nCapacity) {
        const size_t skipped = count - m_nCapacity;
        units += skipped;
        m_nWritePos = static_cast<DWORD>((m_nWritePos + skipped) % m_nCapacity);
        count = m_nCapacity;
    }
    const size_t room = m_nCapacity - m_nWritePos;
    if (count < room) {
        wmemcpy(m_pText + m_nWritePos, units, count);
        m_nWritePos += static_cast<DWORD>(count);
    } else {
        wmemcpy(m_pText + m_nWritePos, units, room);
        wmemcpy(m_pText, units + room, count - room);
        m_nWritePos = static_cast<DWORD>(count - room);
    }
    m_nFill = m_nCapacity - m_nFill > count ? m_nFill + static_cast<DWORD>(count) : m_nCapacity;
}

void C_BasicLog_LogOut_RingBuffer::Write(int level, LPCWSTR line)
{
    if (m_nLevel < level)
        return;
    ::EnterCriticalSection(&m_lock);
    // A ring without storage keeps nothing.
    if (m_nCapacity > 0) {
        if (line)
            Put(line, LineLength(line));
        Put(L"\r\n", 2);
    }
    ::LeaveCriticalSection(&m_lock);
}

void C_BasicLog_LogOut_RingBuffer::Enumerate(BasicLog_RingEnumProc callback, void* context) const
{
    if (!callback || m_nFill == 0)
        return;
    if (m_nFill == m_nCapacity) {
        if (!callback(m_pText + m_nWritePos, (m_nCapacity - m_nWritePos) * sizeof(wchar_t), context))
            return;
        if (m_nWritePos > 0)
            callback(m_pText, m_nWritePos * sizeof(wchar_t), context);
    } else {
        callback(m_pText, m_nFill * sizeof(wchar_t), context);
    }
}

BOOL C_BasicLog_LogOut_RingBuffer::Resize(DWORD capacity)
{
    ::EnterCriticalSection(&m_lock);
    const BOOL resized = !HasWrapped();
    if (resized) {
        capacity = std::max(capacity, m_nFill);
        wchar_t* const text = new (std::nothrow) wchar_t[capacity ? capacity : 1];
        if (!text) {
            ::LeaveCriticalSection(&m_lock);
            AfxThrowMemoryException();
        }
        wmemcpy(text, m_pText, m_nFill);
        delete[] m_pText;
        m_pText = text;
        m_nCapacity = capacity;
        m_nWritePos = capacity ? m_nFill % capacity : 0;
    }
    ::LeaveCriticalSection(&m_lock);
    return resized;
}
