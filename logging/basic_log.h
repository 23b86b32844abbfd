#pragma once
// The module's logging library: one log object per process, reached through g_pBasicLog.
// Lines are formatted printf-style, prefixed and handed to exactly one output.
#include <windows.h>
#include <unknwn.h>
#include <atomic>
#include <climits>
#include <cstdarg>

class CString;
class C_BasicLog_LogOut;

// Levels: lower is more severe.
enum : int {
    LOG_EMERG   = 0,
    LOG_ALERT   = 1,
    LOG_CRIT    = 2,
    LOG_ERR     = 3,
    LOG_WARNING = 4,
    LOG_NOTICE  = 5,
    LOG_INFO    = 6,
    LOG_DEBUG   = 7,
    LOG_DEBUG2  = 8,
    LOG_DEBUG3  = 9,
    LOG_DEBUG4  = 10,
};
// An output at this level takes every line; a line at this level reaches only such an output.
constexpr int LOG_ALL_LINES = 255;

// Parts of the line prefix, as returned by C_BasicLog_LogOut::GetPrefixFlags.
enum : UINT {
    BASICLOG_PREFIX_LINENO = 0x1,   // running number
    BASICLOG_PREFIX_LEVEL  = 0x2,   // level name
    BASICLOG_PREFIX_TIME   = 0x4,   // local date and time, distance to the previous line
    BASICLOG_PREFIX_IDS    = 0x8,   // process and thread id
    BASICLOG_PREFIX_ALL    = 0xF,
};

// Name of a level padded to 11 characters; "UNKNOWN    " outside LOG_EMERG..LOG_DEBUG4.
LPCWSTR BasicLog_LevelName(int level);

class C_BasicLog_Log
{
public:
    static constexpr size_t kBufferChars = 32768;   // message and joined line, terminator included
    static constexpr size_t kPrefixChars = 512;
    static constexpr size_t kEarlyChars = 1024;     // short messages are formatted before the lock

    explicit C_BasicLog_Log(C_BasicLog_LogOut* output = nullptr);
    virtual ~C_BasicLog_Log();

    C_BasicLog_Log(const C_BasicLog_Log&) = delete;
    C_BasicLog_Log& operator=(const C_BasicLog_Log&) = delete;

    // Formats and writes one message. With a keep string, a message whose level is not enabled
    // is formatted into it instead of being written.
    virtual void WriteV(int level, LPCWSTR format, va_list args, CString* keep);
    // Title (a format taking the length), then 16 bytes per line, one level deeper.
    virtual void HexDump(int level, LPCWSTR title, const BYTE* data, int length,
                         BOOL noDump, BOOL noLength);

    BOOL IsLevelEnabled(int level);

    void SetOutput(C_BasicLog_LogOut* output);                    // the output is never deleted here
    C_BasicLog_LogOut* ReplaceOutput(C_BasicLog_LogOut* output);  // returns the previous one
    C_BasicLog_LogOut* DetachOutput();
    C_BasicLog_LogOut* GetOutput() const { return m_pOutput.load(std::memory_order_acquire); }

    // Runs the change (of the output's list or of an output's level) under the log's lock, then
    // takes the levels anew. Writers reach outputs only under the lock, so once this returns an
    // output taken out of the list may be freed; lines written meanwhile wait, none is dropped.
    template <typename Change>
    void ChangeOutputs(Change&& change)
    {
        RunLocked([](void* context) { (*static_cast<Change*>(context))(); }, &change);
    }
    // An output's level was changed without ChangeOutputs: takes the levels anew.
    void LevelsChanged();

    void IncDepth();
    void DecDepth();                  // never below 0
    DWORD GetDepth() const { return m_nDepth; }

    // Cheap test without the lock, for callers that want to skip building a message: reads
    // only the bound the outputs gave under the lock, never an output itself.
    bool MayWrite(int level) const { return level <= m_nLevelBound.load(std::memory_order_relaxed); }

private:
    class Lock;

    void RunLocked(void (*change)(void*), void* context);
    void TakeLevelsLocked();
    bool Enabled(C_BasicLog_LogOut* output, int level);
    // What a writer prepared before it took the lock.
    struct Prepared {
        wchar_t* message = nullptr;         // null: format under the lock
        size_t length = 0;
        const SYSTEMTIME* time = nullptr;   // null: read the clock under the lock
        // The message is one line, CRs already blanked, with room for the prefix before it.
        bool oneLine = false;
    };
    void WriteLocked(int level, LPCWSTR format, va_list args, CString* keep, const Prepared& prepared);
    void PrintLocked(int level, LPCWSTR format, ...);
    size_t BuildPrefix(wchar_t* prefix, UINT flags, int level, const SYSTEMTIME* time,
                       size_t* distanceAt);
    wchar_t* PutLineNumber(wchar_t* at);
    wchar_t* PutTime(wchar_t* at, const SYSTEMTIME* time);
    ULONGLONG SecondStamp(const SYSTEMTIME& time);
    void WriteLines(C_BasicLog_LogOut* output, int level, wchar_t* line, size_t lineCapacity,
                    size_t prefixLength, UINT flags, size_t distanceAt, const wchar_t* message,
                    size_t messageLength);

    // Read by every writer before the lock, written rarely: a cache line of their own, apart
    // from the lock and from what changes under it at every line.
    alignas(64) std::atomic<C_BasicLog_LogOut*> m_pOutput;
    // Set under the lock: the highest level the output may take until it is asked again
    // (INT_MIN without an output), and its level when it was last asked.
    std::atomic<int> m_nLevelBound;
    std::atomic<int> m_nLevelSeen;
    struct alignas(64) ReentrantLock {
        SRWLOCK lock = SRWLOCK_INIT;
        std::atomic<DWORD> owner{0};   // thread id of the holder, 0 when free
        DWORD count = 0;               // the holder's nested entries
    };
    ReentrantLock m_lock;
    alignas(64) DWORD m_nDepth;
    ULONGLONG m_ftLast;       // local time of the previous line, FILETIME units
    // What the prefix repeats from line to line, kept under the lock.
    static constexpr size_t kSecondChars = 20;   // "dd.mm.yyyy hh:mm:ss."
    struct PrefixParts {
        DWORD lineNo = 0;
        bool lineNoValid = false;
        wchar_t lineNoText[10] = {};
        ULONGLONG secondKey = ~0ULL;     // date and time to the second of secondText
        ULONGLONG secondStamp = 0;
        wchar_t secondText[kSecondChars] = {};
        wchar_t processText[10] = {};
        size_t processChars = 0;
    } m_prefix;

    // Work buffers, allocated on first use and reused under the lock.
    wchar_t* m_pMessage;
    wchar_t* m_pLine;
    int m_nBusy;              // >0 while the work buffers are in use (an output writing back)
};

extern C_BasicLog_Log* g_pBasicLog;
extern DWORD g_nBasicLogLineNo;

// Each of these does nothing (and answers FALSE) for a null log object.
void BasicLog_Write(C_BasicLog_Log* log, int level, LPCWSTR format, ...);
void BasicLog_WriteV(C_BasicLog_Log* log, int level, LPCWSTR format, va_list args);
BOOL BasicLog_IsLevelEnabled(C_BasicLog_Log* log, int level);
void BasicLog_HexDump(C_BasicLog_Log* log, int level, LPCWSTR title, const BYTE* data, int length,
                      BOOL noDump = FALSE, BOOL noLength = FALSE);
void BasicLog_IncDepth(C_BasicLog_Log* log);
void BasicLog_DecDepth(C_BasicLog_Log* log);

// Writes "LOG_WRITE[File: %s, Line: %d]\n%s" at LOG_DEBUG through g_pBasicLog in pieces of
// kLogWritePiece characters.
constexpr size_t kLogWritePiece = 5120;
void BasicLog_WriteSource(LPCWSTR file, int line, LPCWSTR message);

// XML documents are written by the XML helpers; the log library only knows this hook.
// The document is an IXMLDOMDocument (or anything that answers it).
using BasicLog_XmlWriter = void (*)(C_BasicLog_Log* log, int level, LPCWSTR title, IUnknown* document);
BasicLog_XmlWriter BasicLog_SetXmlWriter(BasicLog_XmlWriter writer);   // returns the previous one
// Writes the title and the document at LOG_DEBUG; without a writer only the title.
void BasicLog_WriteXml(C_BasicLog_Log* log, LPCWSTR title, IUnknown* document);
// Builds "LOG_WRITE_XML[File: %s Line: %d]\n" and writes the document through g_pBasicLog.
void BasicLog_WriteXmlSource(LPCWSTR file, int line, IUnknown* document);

#define BASICLOG_WIDEN2(x) L##x
#define BASICLOG_WIDEN(x) BASICLOG_WIDEN2(x)
#if defined(__FILE_NAME__)
#define BASICLOG_SOURCE_FILE BASICLOG_WIDEN(__FILE_NAME__)
#else
#define BASICLOG_SOURCE_FILE BASICLOG_WIDEN(__FILE__)
#endif

#define LOG_WRITE(message) \
    do { if (g_pBasicLog) BasicLog_WriteSource(BASICLOG_SOURCE_FILE, __LINE__, (message)); } while (0)
#define LOG_WRITE_XML(document) \
    do { if (g_pBasicLog) BasicLog_WriteXmlSource(BASICLOG_SOURCE_FILE, __LINE__, (document)); } while (0)

#include "logging/C_BasicLog_Scope.h"
#include "logging/C_BasicLog_SingleLock.h"
