#include "logging/basic_log.h"

#include "logging/C_BasicLog_LogOut.h"
#include "logging/C_BasicLog_Secrets.h"
#include "classlib/Format.h"
#include "classlib/Seams.h"
#include "classlib/CString.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

C_BasicLog_Log* g_pBasicLog = nullptr;
DWORD g_nBasicLogLineNo = 0;

namespace {

const wchar_t* const kLevelNames[] = {
    L"LOG_EMERG  ", L"LOG_ALERT  ", L"LOG_CRIT   ", L"LOG_ERR    ",
    L"LOG_WARNING", L"LOG_NOTICE ", L"LOG_INFO   ", L"LOG_DEBUG  ",
    L"LOG_DEBUG2 ", L"LOG_DEBUG3 ", L"LOG_DEBUG4 ",
};
const wchar_t kUnknownLevel[] = L"UNKNOWN    ";
constexpr size_t kLevelNameChars = 11;
constexpr size_t kDistanceChars = 7;

// The prefix is on every line, so its numbers are written by hand rather than through printf.
wchar_t* PutDecimal(wchar_t* at, unsigned long value, int width)
{
    int i = width;
    for (; i >= 2; i -= 2) {   // two digits a step: half as many dependent divisions
        const unsigned long pair = value % 100;
        value /= 100;
        at[i - 1] = static_cast<wchar_t>(L'0' + pair % 10);
        at[i - 2] = static_cast<wchar_t>(L'0' + pair / 10);
    }
    if (i)
        at[0] = static_cast<wchar_t>(L'0' + value % 10);
    return at + width;
}

wchar_t* PutDecimal(wchar_t* at, unsigned long value)
{
    wchar_t digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *at++ = digits[--n];
    return at;
}

wchar_t* PutHex8(wchar_t* at, unsigned long value)
{
    static const wchar_t hex[] = L"0123456789abcdef";
    for (int i = 7; i >= 0; --i) {
        at[i] = hex[value & 0xF];
        value >>= 4;
    }
    return at + 8;
}

// Seven characters: "###### " beyond 9,999 ms, blanks for 0, else "+S.mmm ".
void PutDistance(wchar_t* at, LONGLONG ms)
{
    if (ms > 9999 || ms < -9999) {
        wmemcpy(at, L"###### ", kDistanceChars);
        return;
    }
    if (ms == 0) {
        wmemset(at, L' ', kDistanceChars);
        return;
    }
    const unsigned long magnitude = static_cast<unsigned long>(ms < 0 ? -ms : ms);
    at[0] = ms < 0 ? L'-' : L'+';
    at[1] = static_cast<wchar_t>(L'0' + magnitude / 1000);
    at[2] = L'.';
    PutDecimal(at + 3, magnitude % 1000, 3);
    at[6] = L' ';
}

void AssignKeep(CString* keep, const wchar_t* text);

// Short copies without a call into the runtime.
template <size_t N>
wchar_t* PutFixed(wchar_t* at, const wchar_t* text)
{
    __builtin_memcpy(at, text, N * sizeof(wchar_t));
    return at + N;
}

wchar_t* PutChars(wchar_t* at, const wchar_t* text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        at[i] = text[i];
    return at + count;
}

// Blanks every CR; false when the text holds an LF. Four code units are tested at a time for
// one below 14, which CR and LF are.
bool BlankCarriageReturnsOfOneLine(wchar_t* text, size_t length)
{
    const ULONGLONG below14 = 0x000E000E000E000EULL, highs = 0x8000800080008000ULL;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        ULONGLONG word;
        __builtin_memcpy(&word, text + i, sizeof(word));
        if (!((word - below14) & ~word & highs))
            continue;
        for (size_t j = i; j < i + 4; ++j) {
            if (text[j] == L'\n')
                return false;
            if (text[j] == L'\r')
                text[j] = L' ';
        }
    }
    for (; i < length; ++i) {
        if (text[i] == L'\n')
            return false;
        if (text[i] == L'\r')
            text[i] = L' ';
    }
    return true;
}

ULONGLONG Stamp(const SYSTEMTIME& time)
{
    FILETIME ft = {};
    ::SystemTimeToFileTime(&time, &ft);
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Most log formats are plain enough for the fast formatter; the rest go through the runtime.
// Every message is made here, so the values of held secrets are masked here, whatever masking
// by name has missed. A message cut to the buffer is cut again, sooner, where its line meets
// the end of the line buffer (WriteLines): a value the cuts go through is masked there.
size_t FormatText(wchar_t* buffer, size_t capacity, LPCWSTR format, va_list args)
{
    int length = KvFormatting::FastIntoV(buffer, capacity, format, args);
    if (length < 0)
        length = KvFormatting::IntoV(buffer, capacity, format, args);
    if (length <= 0)
        return 0;
    C_BasicLog_Secrets::Mask(buffer, static_cast<size_t>(length));
    return static_cast<size_t>(length);
}

} // namespace

LPCWSTR BasicLog_LevelName(int level)
{
    if (level < LOG_EMERG || level > LOG_DEBUG4)
        return kUnknownLevel;
    return kLevelNames[level];
}

// Re-entrant: an output may write back into the log, and WriteV asks IsLevelEnabled. A waiter
// spins a little first, as lines hold the lock only briefly.
class C_BasicLog_Log::Lock
{
public:
    static constexpr int kSpins = 1000;

    explicit Lock(ReentrantLock& lock) : m_lock(lock)
    {
        const DWORD self = ::GetCurrentThreadId();
        if (m_lock.owner.load(std::memory_order_relaxed) == self) {
            ++m_lock.count;
            return;
        }
        // A spinning waiter only reads until the lock looks free, so that it does not take the
        // holder's cache line away.
        for (int spin = 0; m_lock.owner.load(std::memory_order_relaxed) != 0 ||
                           !::TryAcquireSRWLockExclusive(&m_lock.lock); ++spin) {
            if (spin >= kSpins) {
                ::AcquireSRWLockExclusive(&m_lock.lock);
                break;
            }
            YieldProcessor();
        }
        m_lock.owner.store(self, std::memory_order_relaxed);
        m_lock.count = 1;
    }
    ~Lock()
    {
        if (--m_lock.count == 0) {
            m_lock.owner.store(0, std::memory_order_relaxed);
            ::ReleaseSRWLockExclusive(&m_lock.lock);
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    ReentrantLock& m_lock;
};

C_BasicLog_Log::C_BasicLog_Log(C_BasicLog_LogOut* output)
    : m_pOutput(nullptr), m_nLevelBound(INT_MIN), m_nLevelSeen(INT_MIN), m_nDepth(0), m_ftLast(0),
      m_pMessage(nullptr), m_pLine(nullptr), m_nBusy(0)
{
    m_prefix.processChars =
        static_cast<size_t>(PutDecimal(m_prefix.processText, ::GetCurrentProcessId()) - m_prefix.processText);
    SetOutput(output);
}

C_BasicLog_Log::~C_BasicLog_Log()
{
    delete[] m_pMessage;
    delete[] m_pLine;
}

// Under the lock only: the output's level, kept as a hint of where to format the next line.
bool C_BasicLog_Log::Enabled(C_BasicLog_LogOut* output, int level)
{
    if (!output)
        return false;
    const int outputLevel = output->GetLevel();
    // Written only when it changed: every writer reads it before the lock.
    if (m_nLevelSeen.load(std::memory_order_relaxed) != outputLevel)
        m_nLevelSeen.store(outputLevel, std::memory_order_relaxed);
    return outputLevel >= level;
}

void C_BasicLog_Log::TakeLevelsLocked()
{
    C_BasicLog_LogOut* const output = m_pOutput.load(std::memory_order_relaxed);
    m_nLevelBound.store(output ? output->GetLevelBound() : INT_MIN, std::memory_order_relaxed);
    m_nLevelSeen.store(output ? output->GetLevel() : INT_MIN, std::memory_order_relaxed);
}

void C_BasicLog_Log::RunLocked(void (*change)(void*), void* context)
{
    Lock lock(m_lock);
    // Also when the change throws: part of it may have been made.
    struct TakeLevels {
        C_BasicLog_Log& log;
        ~TakeLevels() { log.TakeLevelsLocked(); }
    } takeLevels{*this};
    change(context);
}

void C_BasicLog_Log::LevelsChanged()
{
    Lock lock(m_lock);
    TakeLevelsLocked();
}

BOOL C_BasicLog_Log::IsLevelEnabled(int level)
{
    Lock lock(m_lock);
    TakeLevelsLocked();
    return Enabled(m_pOutput.load(std::memory_order_relaxed), level);
}

void C_BasicLog_Log::SetOutput(C_BasicLog_LogOut* output)
{
    Lock lock(m_lock);
    m_pOutput.store(output, std::memory_order_release);
    TakeLevelsLocked();
}

C_BasicLog_LogOut* C_BasicLog_Log::ReplaceOutput(C_BasicLog_LogOut* output)
{
    Lock lock(m_lock);
    C_BasicLog_LogOut* const previous = m_pOutput.exchange(output, std::memory_order_acq_rel);
    TakeLevelsLocked();
    return previous;
}

C_BasicLog_LogOut* C_BasicLog_Log::DetachOutput()
{
    return ReplaceOutput(nullptr);
}

void C_BasicLog_Log::IncDepth()
{
    Lock lock(m_lock);
    ++m_nDepth;
}

void C_BasicLog_Log::DecDepth()
{
    Lock lock(m_lock);
    if (m_nDepth > 0)
        --m_nDepth;
}

void C_BasicLog_Log::WriteV(int level, LPCWSTR format, va_list args, CString* keep)
{
    // The clock and a short message are read and formatted before the lock is taken, so that
    // writers on other threads do not wait for them; a longer message is formatted again into
    // the work buffer. A line's time is that of its call, at most a moment before its turn.
    // A level the output did not take when last asked is formatted only once the lock shows
    // it is taken now.
    Prepared prepared;
    wchar_t buffer[kPrefixChars + kEarlyChars];   // a one-line message gets its prefix in front
    SYSTEMTIME now;
    if (keep || level <= m_nLevelSeen.load(std::memory_order_relaxed)) {
        KvSeams::LocalTime(&now);
        prepared.time = &now;
        wchar_t* const text = buffer + kPrefixChars;
        const size_t length = FormatText(text, kEarlyChars, format, args);
        if (length < kEarlyChars - 1) {
            prepared.message = text;
            prepared.length = length;
            if (!keep) {
                prepared.oneLine = BlankCarriageReturnsOfOneLine(text, length);
            }
        }
    }
    Lock lock(m_lock);
    WriteLocked(level, format, args, keep, prepared);
}

void C_BasicLog_Log::WriteLocked(int level, LPCWSTR format, va_list args, CString* keep,
                                 const Prepared& prepared)
{
    C_BasicLog_LogOut* const output = m_pOutput.load(std::memory_order_relaxed);
    if (!output || output->IsDisabled())
        return;
    const bool enabled = Enabled(output, level);
    if (!enabled && !keep)
        return;
    if (m_nDepth >= output->GetMaxDepth())
        return;

    const UINT flags = output->GetPrefixFlags();
    size_t distanceAt = 0;
    if (prepared.oneLine && enabled) {
        wchar_t prefix[kPrefixChars];
        const size_t prefixLength = BuildPrefix(prefix, flags, level, prepared.time, &distanceAt);
        wchar_t* const line = prepared.message - prefixLength;
        wmemcpy(line, prefix, prefixLength);
        output->Write(level, line);
        return;
    }

    // The work buffers; an output that writes back into the log on this thread while they are
    // in use gets buffers of its own.
    std::unique_ptr<wchar_t[]> ownMessage, ownLine;
    if (m_nBusy > 0 || !m_pMessage) {
        ownMessage.reset(new (std::nothrow) wchar_t[kBufferChars]);
        ownLine.reset(new (std::nothrow) wchar_t[kBufferChars]);
        if (!ownMessage || !ownLine)
            return;
        if (m_nBusy == 0) {
            m_pMessage = ownMessage.release();
            m_pLine = ownLine.release();
        }
    }
    wchar_t* const work = ownMessage ? ownMessage.get() : m_pMessage;
    wchar_t* const line = ownLine ? ownLine.get() : m_pLine;

    const size_t prefixLength = BuildPrefix(line, flags, level, prepared.time, &distanceAt);

    const wchar_t* message = prepared.message;
    size_t messageLength = prepared.length;
    if (!message) {
        messageLength = FormatText(work, kBufferChars, format, args);
        message = work;
    }
    if (!enabled) {
        AssignKeep(keep, message);
        return;
    }

    const bool holdsWorkBuffers = !ownLine;
    if (holdsWorkBuffers)
        ++m_nBusy;
    WriteLines(output, level, line, kBufferChars, prefixLength, flags, distanceAt, message, messageLength);
    if (holdsWorkBuffers)
        --m_nBusy;
}

size_t C_BasicLog_Log::BuildPrefix(wchar_t* prefix, UINT flags, int level, const SYSTEMTIME* time,
                                   size_t* distanceAt)
{
    wchar_t* at = prefix;
    if (flags & BASICLOG_PREFIX_LINENO) {
        at = PutLineNumber(at);
        *at++ = L' ';
    }
    if (flags & BASICLOG_PREFIX_LEVEL) {
        at = PutFixed<kLevelNameChars>(at, BasicLog_LevelName(level));
        *at++ = L' ';
    }
    if (flags & BASICLOG_PREFIX_TIME) {
        at = PutTime(at, time);
        *distanceAt = static_cast<size_t>(at - prefix) - kDistanceChars - 1;
    }
    if (flags & BASICLOG_PREFIX_IDS) {
        *at++ = L'[';
        at = PutChars(at, m_prefix.processText, m_prefix.processChars);
        *at++ = L':'; *at++ = L'0'; *at++ = L'x';
        at = PutHex8(at, ::GetCurrentThreadId());
        *at++ = L']';
    }
    // At most 100 characters so far; the tabs fill up to the prefix's capacity.
    size_t length = static_cast<size_t>(at - prefix);
    const size_t room = kPrefixChars - 1 - length;
    const size_t tabs = m_nDepth < room ? m_nDepth + 1 : room;
    for (size_t i = 0; i < tabs; ++i)
        at[i] = L'\t';
    length += tabs;
    prefix[length] = L'\0';
    return length;
}

// Numbers follow one another: the previous number's digits are counted up in place.
wchar_t* C_BasicLog_Log::PutLineNumber(wchar_t* at)
{
    const DWORD number = g_nBasicLogLineNo++;
    wchar_t* const digits = m_prefix.lineNoText;
    if (m_prefix.lineNoValid && number != 0 && number == m_prefix.lineNo + 1) {
        int i = 9;
        for (; i >= 0 && digits[i] == L'9'; --i)
            digits[i] = L'0';
        if (i >= 0)
            ++digits[i];
    } else {
        PutDecimal(digits, number, 10);
        m_prefix.lineNoValid = true;
    }
    m_prefix.lineNo = number;
    return PutFixed<10>(at, digits);
}

// Date, time, distance and a blank. The text up to the second is kept while the second lasts.
wchar_t* C_BasicLog_Log::PutTime(wchar_t* at, const SYSTEMTIME* time)
{
    SYSTEMTIME now = {};
    if (time)
        now = *time;
    else
        KvSeams::LocalTime(&now);
    ULONGLONG stamp = SecondStamp(now);
    if (time && stamp < m_ftLast) {
        // Read before the lock and overtaken by a line read later: the clock now is at least
        // that line's time, unless the clock itself went back.
        KvSeams::LocalTime(&now);
        stamp = SecondStamp(now);
    }
    const LONGLONG ms = static_cast<LONGLONG>(stamp - m_ftLast) / 10000;
    m_ftLast = stamp;

    at = PutFixed<kSecondChars>(at, m_prefix.secondText);
    at = PutDecimal(at, now.wMilliseconds, 3);
    *at++ = L' ';
    PutDistance(at, ms);
    at += kDistanceChars;
    *at++ = L' ';
    return at;
}

// The FILETIME of the time; builds the kept text of its second when that is another one.
ULONGLONG C_BasicLog_Log::SecondStamp(const SYSTEMTIME& time)
{
    const ULONGLONG key = (static_cast<ULONGLONG>(time.wYear) << 40) |
                          (static_cast<ULONGLONG>(time.wMonth) << 32) | (static_cast<ULONGLONG>(time.wDay) << 24) |
                          (static_cast<ULONGLONG>(time.wHour) << 16) | (static_cast<ULONGLONG>(time.wMinute) << 8) |
                          time.wSecond;
    if (time.wMilliseconds > 999)
        return Stamp(time);
    if (key != m_prefix.secondKey) {
        SYSTEMTIME second = time;
        second.wMilliseconds = 0;
        m_prefix.secondStamp = Stamp(second);
        m_prefix.secondKey = key;
        wchar_t* at = m_prefix.secondText;
        at = PutDecimal(at, time.wDay, 2);    *at++ = L'.';
        at = PutDecimal(at, time.wMonth, 2);  *at++ = L'.';
        at = PutDecimal(at, time.wYear, 4);   *at++ = L' ';
        at = PutDecimal(at, time.wHour, 2);   *at++ = L':';
        at = PutDecimal(at, time.wMinute, 2); *at++ = L':';
        at = PutDecimal(at, time.wSecond, 2); *at++ = L'.';
    }
    // An invalid time converts to 0, as a whole conversion would.
    return m_prefix.secondStamp ? m_prefix.secondStamp + time.wMilliseconds * 10000ULL : 0;
}

void C_BasicLog_Log::WriteLines(C_BasicLog_LogOut* output, int level, wchar_t* line,
                                size_t lineCapacity, size_t prefixLength, UINT flags,
                                size_t distanceAt, const wchar_t* message, size_t messageLength)
{
    // The prefix stands at the start of `line`; each line of the message is copied behind it.
    wchar_t* const textStart = line + prefixLength;
    wchar_t* const textEnd = line + lineCapacity - 1;
    const wchar_t* at = message;
    const wchar_t* const end = message + messageLength;
    for (;;) {
        wchar_t* out = textStart;
        for (; at < end && *at != L'\n'; ++at)
            if (out < textEnd)
                *out++ = *at == L'\r' ? L' ' : *at;
        *out = L'\0';
        if (out == textEnd)   // the prefix left no room for the rest of this line
            C_BasicLog_Secrets::MaskCut(textStart, static_cast<size_t>(out - textStart));
        output->Write(level, line);

        if (at == end)
            break;
        ++at;   // past the LF; a final LF gives one more, empty line
        if (flags & BASICLOG_PREFIX_TIME)
            wmemset(line + distanceAt, L' ', kDistanceChars);
    }
}

void C_BasicLog_Log::HexDump(int level, LPCWSTR title, const BYTE* data, int length,
                             BOOL noDump, BOOL noLength)
{
    Lock lock(m_lock);
    if (!Enabled(m_pOutput.load(std::memory_order_relaxed), level))
        return;

    PrintLocked(level, title ? title : L"", noLength ? 0 : length);
    IncDepth();
    if (noDump) {
        PrintLocked(level, L"%s", data ? L"<data>" : L"NULL");
    } else if (!data) {
        PrintLocked(level, L"%s", L"NULL");
    } else {
        static const wchar_t hex[] = L"0123456789abcdef";
        for (int offset = 0; offset < length; offset += 16) {
            const int count = length - offset < 16 ? length - offset : 16;
            wchar_t text[16 + 16 + 16 * 3 + 1];
            int at = KvFormatting::Into(text, 16, L"%04lx: ", static_cast<unsigned long>(offset));
            for (int i = 0; i < 16; ++i) {
                wchar_t cell = L' ';
                if (i < count) {
                    const BYTE b = data[offset + i];
                    cell = (b < 0x20 || b > 0x7F) ? L'.' : static_cast<wchar_t>(b);
                }
                text[at++] = cell;
            }
            for (int i = 0; i < count; ++i) {
                const BYTE b = data[offset + i];
                text[at++] = L' ';
                text[at++] = hex[b >> 4];
                text[at++] = hex[b & 0xF];
            }
            text[at] = L'\0';
            PrintLocked(level, L"%s", text);
        }
    }
    DecDepth();
}

void C_BasicLog_Log::PrintLocked(int level, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLocked(level, format, args, nullptr, Prepared());
    va_end(args);
}

void BasicLog_WriteV(C_BasicLog_Log* log, int level, LPCWSTR format, va_list args)
{
    if (log && log->MayWrite(level))
        log->WriteV(level, format, args, nullptr);
}

void BasicLog_Write(C_BasicLog_Log* log, int level, LPCWSTR format, ...)
{
    // A disabled level costs no lock and no formatting.
    if (!log || !log->MayWrite(level))
        return;
    va_list args;
    va_start(args, format);
    log->WriteV(level, format, args, nullptr);
    va_end(args);
}

BOOL BasicLog_IsLevelEnabled(C_BasicLog_Log* log, int level)
{
    return log ? log->IsLevelEnabled(level) : FALSE;
}

void BasicLog_HexDump(C_BasicLog_Log* log, int level, LPCWSTR title, const BYTE* data, int length,
                      BOOL noDump, BOOL noLength)
{
    if (log)
        log->HexDump(level, title, data, length, noDump, noLength);
}

void BasicLog_IncDepth(C_BasicLog_Log* log)
{
    if (log)
        log->IncDepth();
}

void BasicLog_DecDepth(C_BasicLog_Log* log)
{
    if (log)
        log->DecDepth();
}

void BasicLog_WriteSource(LPCWSTR file, int line, LPCWSTR message)
{
    C_BasicLog_Log* const log = g_pBasicLog;
    if (!log || !log->MayWrite(LOG_DEBUG))
        return;
    std::wstring text =
        KvFormatting::ToString(L"LOG_WRITE[File: %s, Line: %d]\n%s", file ? file : L"", line,
                               message ? message : L"");
    // Before the cut into pieces: a secret across a cut would be whole in neither piece.
    C_BasicLog_Secrets::Mask(&text[0], text.size());
    size_t start = 0;
    do {
        const std::wstring piece = text.substr(start, kLogWritePiece);
        BasicLog_Write(log, LOG_DEBUG, L"%s", piece.c_str());
        start += kLogWritePiece;
    } while (start < text.size());
}

namespace {

std::atomic<BasicLog_XmlWriter> g_xmlWriter{nullptr};

} // namespace

BasicLog_XmlWriter BasicLog_SetXmlWriter(BasicLog_XmlWriter writer)
{
    return g_xmlWriter.exchange(writer);
}

void BasicLog_WriteXml(C_BasicLog_Log* log, LPCWSTR title, IUnknown* document)
{
    if (!log)
        return;
    if (const BasicLog_XmlWriter writer = g_xmlWriter.load())
        writer(log, LOG_DEBUG, title, document);
    else
        BasicLog_Write(log, LOG_DEBUG, L"%s", title ? title : L"");
}

void BasicLog_WriteXmlSource(LPCWSTR file, int line, IUnknown* document)
{
    C_BasicLog_Log* const log = g_pBasicLog;
    if (!log)
        return;
    const std::wstring title =
        KvFormatting::ToString(L"LOG_WRITE_XML[File: %s Line: %d]\n", file ? file : L"", line);
    BasicLog_WriteXml(log, title.c_str(), document);
}

namespace {

void AssignKeep(CString* keep, const wchar_t* text)
{
    *keep = text;
}

} // namespace
