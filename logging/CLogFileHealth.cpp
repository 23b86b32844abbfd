#include "logging/CLogFileHealth.h"

#include "classlib/CException.h"
#include "classlib/CHandleT.h"
#include "classlib/CSrwGuard.h"
#include "classlib/Seams.h"
#include "classlib/SystemMessage.h"
#include "logging/basic_log.h"

namespace {

// A note is worth less than the line being logged: a failure to make one ends here.
template <typename Step>
void Quietly(Step step) noexcept
{
    try {
        step();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

} // namespace

CLogFileHealth::CLogFileHealth() = default;
CLogFileHealth::~CLogFileHealth() = default;

CString CLogFileHealth::ErrorText(DWORD error)
{
    CString text = KvSystemMessageText(error);
    if (text.IsEmpty())
        text = L"no text for this error";
    CString result;
    result.Format(L"%s (error %lu)", static_cast<LPCWSTR>(text), error);
    return result;
}

void CLogFileHealth::Note(Subject& subject, bool failed, const CString& text)
{
    // Under m_lock.
    if (subject.failing == failed)
        return;
    subject.failing = failed;
    m_notes.push_back(text);
    m_pending.store(true, std::memory_order_release);
}

void CLogFileHealth::NoteWrite(const std::wstring& path, DWORD error)
{
    {
        // Every append comes here: the text is made only when the state changes.
        CSrwExclusiveGuard lock(m_lock);
        if (m_working.failing == (error != 0))
            return;
    }
    Quietly([&] {
        CString text;
        if (error)
            text.Format(L"LOG-ERR: log file %s cannot be written: %s; its lines are lost until it can be",
                        path.c_str(), static_cast<LPCWSTR>(ErrorText(error)));
        else
            text.Format(L"LOG-ERR: log file %s can be written again; lines logged meanwhile are not in it", path.c_str());
        CSrwExclusiveGuard lock(m_lock);
        Note(m_working, error != 0, text);
    });
}

void CLogFileHealth::WatchStore(const CString& storedPath, const CString& workingPath)
{
    CSrwExclusiveGuard lock(m_lock);
    m_storedPath = storedPath;
    m_storedWorkingPath = workingPath;
    m_storeTried = false;
}

// A file of the stored file's name with one more extension, gone again when it is closed.
DWORD CLogFileHealth::TryStore() const
{
    const CFileHandle probe(::CreateFileW(m_storedPath + L".probe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return probe.IsValid() ? 0 : ::GetLastError();
}

void CLogFileHealth::CheckStoreWhenDue()
{
    Quietly([&] {
        {
            CSrwExclusiveGuard lock(m_lock);
            const DWORD now = KvSeams::TickCount();
            if (m_storedPath.IsEmpty() || (m_storeTried && now - m_storeTriedAt < kStoreCheckMs))
                return;
            m_storeTried = true;
            m_storeTriedAt = now;
        }
        // The path is set before any line is written and not changed after.
        const DWORD error = TryStore();
        CString text;
        if (error)
            text.Format(L"LOG-ERR: log file %s cannot be stored: %s; the log is kept as plain text in %s until it can be",
                        static_cast<LPCWSTR>(m_storedPath), static_cast<LPCWSTR>(ErrorText(error)),
                        static_cast<LPCWSTR>(m_storedWorkingPath));
        else
            text.Format(L"LOG-ERR: log file %s can be stored again", static_cast<LPCWSTR>(m_storedPath));
        CSrwExclusiveGuard lock(m_lock);
        Note(m_store, error != 0, text);
    });
}

void CLogFileHealth::NoteUnstored(DWORD error)
{
    Quietly([&] {
        if (m_storedPath.IsEmpty())
            return;
        // The folder's own answer names the cause better than what the cipher left, if it has one.
        const DWORD folderError = TryStore();
        if (folderError)
            error = folderError;
        CString text;
        text.Format(L"LOG-ERR: log file %s could not be stored: %s; the log is kept as plain text in %s",
                    static_cast<LPCWSTR>(m_storedPath),
                    static_cast<LPCWSTR>(error ? ErrorText(error) : CString(L"the file cipher failed")),
                    static_cast<LPCWSTR>(m_storedWorkingPath));
        CSrwExclusiveGuard lock(m_lock);
        Note(m_store, true, text);
    });
}

bool CLogFileHealth::IsFailing() const
{
    CSrwExclusiveGuard lock(m_lock);
    return m_working.failing || m_store.failing;
}

void CLogFileHealth::Report()
{
    if (!m_pending.load(std::memory_order_acquire) || !::TryAcquireSRWLockExclusive(&m_reporting))
        return;
    struct Reporter {
        CLogFileHealth& health;
        ~Reporter()
        {
            health.m_reporter.store(0, std::memory_order_release);
            ::ReleaseSRWLockExclusive(&health.m_reporting);
        }
    } reporter{*this};
    m_reporter.store(::GetCurrentThreadId(), std::memory_order_release);
    Quietly([&] {
        for (;;) {
            std::vector<CString> notes;
            {
                CSrwExclusiveGuard lock(m_lock);
                notes.swap(m_notes);
                m_pending.store(false, std::memory_order_relaxed);
            }
            if (notes.empty())
                return;
            for (const CString& note : notes)
                BasicLog_Write(g_pBasicLog, LOG_ERR, L"%s", static_cast<LPCWSTR>(note));
        }
    });
}
