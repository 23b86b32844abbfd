/*
 * Keeps the latest log text in a circular buffer and hands it out oldest first, as it is or as a
 * compressed dump. Write copies a line through Put under m_lock; m_nWritePos is where the next
 * unit goes and m_nFill is how many units are valid. Once m_nFill reaches m_nCapacity, the oldest
 * unit is the one at m_nWritePos. SaveCompressed runs EnumerateCopy with LgzWriteBlock as its
 * callback, which feeds the encoder through the g_lgz globals.
 */
#include "logging/C_BasicLog_LogOut_RingBuffer.h"

#include "logging/LzhEncode.h"
#include "logging/basic_log.h"
#include "classlib/CMemoryException.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// A line holds the ring's lock only while it is copied: a waiter spins before it sleeps.
constexpr DWORD kSpinCount = 4000;

wchar_t* Allocate(DWORD capacity)
{
    // A capacity of zero still gets one unit, so the buffer pointer is valid for every capacity.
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
    // A zero unit shows by its borrow: 0x0000 - 1 gives 0xFFFF, whose high bit passes the mask,
    // while ~word drops units such as 0x8001 that had the high bit already. The result is non-zero
    // exactly when one of the four units is zero; the last loop finds which.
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
        // With capacity 8, write position 6 and 13 units, 5 are skipped and the position becomes
        // 3. The last 8 units then fill the ring and end at 3 again, which is (6 + 13) % 8.
        const size_t skipped = count - m_nCapacity;
        units += skipped;
        m_nWritePos = static_cast<DWORD>((m_nWritePos + skipped) % m_nCapacity);
        count = m_nCapacity;
    }
    // With capacity 8, position 6 and 5 units, room is 2: two units go to the end, three to the
    // start, and the position becomes 3. A count equal to room also takes the second branch, so
    // the position returns to 0 and stays below the capacity.
    const size_t room = m_nCapacity - m_nWritePos;
    if (count < room) {
        wmemcpy(m_pText + m_nWritePos, units, count);
        m_nWritePos += static_cast<DWORD>(count);
    } else {
        wmemcpy(m_pText + m_nWritePos, units, room);
        wmemcpy(m_pText, units + room, count - room);
        m_nWritePos = static_cast<DWORD>(count - room);
    }
    // Compared by subtraction, so that the sum cannot overflow a DWORD.
    m_nFill = m_nCapacity - m_nFill > count ? m_nFill + static_cast<DWORD>(count) : m_nCapacity;
}

void C_BasicLog_LogOut_RingBuffer::Write(int level, LPCWSTR line)
{
    if (m_nLevel < level)
        return;
    ::EnterCriticalSection(&m_lock);
    // A ring without storage keeps nothing.
    if (m_nCapacity > 0) {
        // A null line still stores its CR LF. Text and ending go in under one lock, so lines of
        // different threads do not mix.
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
    // In a full ring the oldest text runs from the write position to the end and the newer text
    // from the start up to it. At write position 0 the whole ring is one part.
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
        // Asking for 50 while 100 units are held gives capacity 100 and write position 0. The ring
        // then counts as wrapped, and later calls are ignored.
        capacity = std::max(capacity, m_nFill);
        wchar_t* const text = new (std::nothrow) wchar_t[capacity ? capacity : 1];
        // The lock must be left by hand before the throw. The old buffer and its fields are still
        // unchanged here.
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

BOOL C_BasicLog_LogOut_RingBuffer::EnumerateCopy(BasicLog_RingEnumProc callback, void* context)
{
    if (!callback)
        return FALSE;
    std::unique_ptr<wchar_t[]> copy;
    DWORD first = 0, second = 0;   // code units of the oldest part and of the newer one
    LockRing();
    if (m_nFill == m_nCapacity && m_nWritePos > 0) {
        first = m_nCapacity - m_nWritePos;
        second = m_nWritePos;
    } else {
        first = m_nFill;
    }
    copy.reset(new (std::nothrow) wchar_t[first + second + 1]);
    if (copy) {
        wmemcpy(copy.get(), m_pText + (m_nFill == m_nCapacity ? m_nWritePos : 0), first);
        wmemcpy(copy.get() + first, m_pText, second);
    }
    // The callback works on the copy after the lock is left, so a slow writer does not hold up
    // logging threads. An empty ring makes no call and returns TRUE.
    UnlockRing();
    if (!copy)
        return FALSE;
    if (first && !callback(copy.get(), first * sizeof(wchar_t), context))
        return FALSE;
    return !second || callback(copy.get() + first, second * sizeof(wchar_t), context);
}

namespace {

// The compressor's input and output for one part; its functions take no context, so one part is
// compressed at a time, under this lock.
SRWLOCK g_lgzLock = SRWLOCK_INIT;
const unsigned char* g_lgzInput = nullptr;
size_t g_lgzLeft = 0;
std::vector<unsigned char>* g_lgzOutput = nullptr;
bool g_lgzFailed = false;

int LgzRead(unsigned char* buffer, int count)
{
    const size_t n = std::min(static_cast<size_t>(count), g_lgzLeft);
    memcpy(buffer, g_lgzInput, n);
    g_lgzInput += n;
    g_lgzLeft -= n;
    return static_cast<int>(n);
}

int LgzCollect(const unsigned char* data, int count)
{
    // The exception is stopped here instead of passing through the encoder. The flag makes
    // LgzWriteBlock drop the part, whatever the encoder makes of the short count.
    try {
        std::vector<unsigned char>& out = *g_lgzOutput;
        if (out.capacity() - out.size() < static_cast<size_t>(count))
            out.reserve(out.capacity() + 65536);
        out.insert(out.end(), data, data + count);
        return count;
    } catch (const std::bad_alloc&) {
        g_lgzFailed = true;
        return 0;
    }
}

// Lowest byte first: 0x3749FA81 is stored as 81 FA 49 37.
void PutLE32(unsigned char* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

BOOL C_BasicLog_LogOut_RingBuffer::LgzWriteBlock(const wchar_t* part, DWORD bytes, void* context)
{
    auto* const ring = static_cast<C_BasicLog_LogOut_RingBuffer*>(context);
    std::vector<unsigned char> packed;
    ::AcquireSRWLockExclusive(&g_lgzLock);
    g_lgzInput = reinterpret_cast<const unsigned char*>(part);
    g_lgzLeft = bytes;
    g_lgzOutput = &packed;
    g_lgzFailed = false;
    const bool compressed = LzhEncode(LgzRead, LgzCollect, std::malloc, std::free) == 0 && !g_lgzFailed;
    // This points to a local vector, so it is cleared before another thread can take the lock. The
    // export writer is called later, outside the lock.
    g_lgzOutput = nullptr;
    ::ReleaseSRWLockExclusive(&g_lgzLock);
    if (!compressed)
        return FALSE;   // no block of a part that is not all there

    unsigned char header[12];
    PutLE32(header, kLgzBlockMagic);
    PutLE32(header + 4, static_cast<DWORD>(packed.size()));
    PutLE32(header + 8, bytes);
    return ring->m_pfnExportWriter(header, sizeof(header), ring->m_pExportContext) &&
           (packed.empty() ||
            ring->m_pfnExportWriter(packed.data(), static_cast<DWORD>(packed.size()), ring->m_pExportContext));
}

BOOL C_BasicLog_LogOut_RingBuffer::SaveCompressed(BasicLog_ExportWriter writer, void* context)
{
    static const wchar_t kHeader[kLgzHeaderBytes / sizeof(wchar_t)] = L"KorvaZelLogV1\r\n";
    if (!writer || !writer(kHeader, sizeof(kHeader), context))
        return FALSE;
    // EnumerateCopy passes on a single context pointer, so the writer and its context travel in
    // these fields, and exports of one ring must not overlap. An empty ring gives a dump of the
    // header alone.
    m_pfnExportWriter = writer;
    m_pExportContext = context;
    const BOOL saved = EnumerateCopy(&LgzWriteBlock, this);
    m_pfnExportWriter = nullptr;
    m_pExportContext = nullptr;
    return saved;
}
