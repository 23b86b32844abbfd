#pragma once
// Appends UTF-16 text to a log file and cuts the file back to its last complete lines when it
// has grown beyond the maximum size. Holds only copies of its settings, so a writer thread
// may keep its own appender beyond the life of the output that made it; the copies share the
// health of the output's files, which each append updates.
#include "logging/CLogFileHealth.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

class CLogFileAppender
{
public:
    CLogFileAppender(const std::wstring& path, DWORD minimumSize, DWORD maximumSize);

    // The file opened with "a+b" (created with the byte-order mark FF FE), cut back first when
    // it is longer than the maximum size; null when it cannot be opened.
    FILE* OpenForAppend() const;
    // Opens, writes the code units in at most the given number of attempts, closes. Returns
    // the number of the attempt that finished the text, attempts + 1 when none did, 0 when
    // the file could not be opened. The outcome goes to the health, which then tries the
    // stored file's folder when that is due.
    int Append(const wchar_t* units, size_t count, int attempts = 1) const;
    // The line and CR LF; false when not everything was written.
    bool AppendLine(LPCWSTR line) const;

    const std::wstring& GetPath() const { return m_path; }
    void SetPath(const std::wstring& path) { m_path = path; }
    DWORD GetMinimumSize() const { return m_minimumSize; }
    DWORD GetMaximumSize() const { return m_maximumSize; }
    CLogFileHealth& Health() const { return *m_health; }

private:
    int AppendOnce(const wchar_t* units, size_t count, int attempts) const;
    bool NeedsCutBack(FILE* file) const;
    void CutBack() const;

    std::wstring m_path;
    DWORD m_minimumSize;   // bytes kept when cut back (the cut lands on a whole code unit)
    DWORD m_maximumSize;
    std::shared_ptr<CLogFileHealth> m_health;
};
