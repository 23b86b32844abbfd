#pragma once
// What a log file output tells the other outputs about its files: once when its working file
// cannot be created or written, or when its stored file (the enciphered modes) cannot be
// stored, and once more when it can again. The side that touches the files (the logging
// thread of the direct output, the writer thread of the delayed one) only notes a change;
// Report writes the notes through the process's log on a thread that logs anyway, and the
// output takes no line of a thread while it reports. The writer thread never writes to the
// log: it would wait for the log's lock while a logging thread holds it and waits for the
// writer, and the host's log sink must not be called from a thread of ours.
// Shared by every copy of an output's appender; thread-safe.
#include "classlib/CString.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

class CLogFileHealth
{
public:
    // The stored file's folder is tried at most this often while the log is written.
    static constexpr DWORD kStoreCheckMs = 30000;

    CLogFileHealth();
    ~CLogFileHealth();
    CLogFileHealth(const CLogFileHealth&) = delete;
    CLogFileHealth& operator=(const CLogFileHealth&) = delete;

    // One attempt on the working file: 0 when it was written, else the system's error.
    void NoteWrite(const std::wstring& path, DWORD error);
    // The stored file of the enciphered modes, whose folder must take it at the end.
    void WatchStore(const CString& storedPath, const CString& workingPath);
    // Tries whether the stored file's folder takes a new file, when kStoreCheckMs have passed
    // since the last try (the first time at once).
    void CheckStoreWhenDue();
    // The working copy could not be stored at the end: error is the system's error the attempt
    // left, 0 when none.
    void NoteUnstored(DWORD error);

    // Writes the notes taken since the last report at LOG_ERR through g_pBasicLog. A thread
    // that finds another one reporting leaves its notes to it.
    void Report();
    // The calling thread is writing this output's notes: the output takes none of its lines.
    bool IsReporting() const
    {
        const DWORD reporter = m_reporter.load(std::memory_order_acquire);   // 0 nearly always
        return reporter != 0 && reporter == ::GetCurrentThreadId();
    }
    // The last attempt on the working file or the stored file's folder failed.
    bool IsFailing() const;

private:
    struct Subject
    {
        bool failing = false;
    };
    void Note(Subject& subject, bool failed, const CString& text);
    static CString ErrorText(DWORD error);
    DWORD TryStore() const;

    mutable SRWLOCK m_lock = SRWLOCK_INIT;   // the fields below; never held while logging
    Subject m_working;
    Subject m_store;
    CString m_storedPath;                     // empty in the plain mode
    CString m_storedWorkingPath;
    bool m_storeTried = false;
    DWORD m_storeTriedAt = 0;
    std::vector<CString> m_notes;
    std::atomic<bool> m_pending{false};       // notes wait for Report
    SRWLOCK m_reporting = SRWLOCK_INIT;       // held by the one thread that reports
    std::atomic<DWORD> m_reporter{0};
};
