#pragma once
// A point in time in whole seconds since 1970-01-01 00:00 UTC; its parts are read in local time.
// A date the runtime cannot represent gives the time -1, as mktime does.
#include <windows.h>
#include <ctime>
#include "classlib/CString.h"
#include "classlib/CTimeSpan.h"

#undef GetCurrentTime   // winbase.h maps it to GetTickCount

class CTime {
public:
    // The local clock through KvSeams::LocalTime, so tests can set it.
    static CTime GetCurrentTime();

    CTime() noexcept : m_time(0) {}
    CTime(__time64_t time) noexcept : m_time(time) {}
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1) noexcept;
    CTime(const SYSTEMTIME& localTime, int dst = -1) noexcept;
    CTime(const FILETIME& fileTime, int dst = -1) noexcept;   // a file time is UTC

    __time64_t GetTime() const noexcept { return m_time; }
    int GetYear() const noexcept;
    int GetMonth() const noexcept;
    int GetDay() const noexcept;
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetSecond() const noexcept;
    int GetDayOfWeek() const noexcept;   // 1 = Sunday

    // FALSE (and the tm/SYSTEMTIME zeroed) when the time has no calendar form.
    BOOL GetLocalTm(struct tm* local) const noexcept;
    BOOL GetGmtTm(struct tm* gmt) const noexcept;
    BOOL GetAsSystemTime(SYSTEMTIME& localTime) const noexcept;
    BOOL GetAsFileTime(FILETIME& fileTime) const noexcept;

    // wcsftime formats of local or UTC time; empty when the time has no calendar form.
    CString Format(LPCWSTR format) const;
    CString FormatGmt(LPCWSTR format) const;

    CTimeSpan operator-(CTime other) const noexcept { return CTimeSpan(m_time - other.m_time); }
    CTime operator-(CTimeSpan span) const noexcept { return CTime(m_time - span.GetTimeSpan()); }
    CTime operator+(CTimeSpan span) const noexcept { return CTime(m_time + span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span) noexcept { m_time += span.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan span) noexcept { m_time -= span.GetTimeSpan(); return *this; }
    bool operator==(CTime other) const noexcept { return m_time == other.m_time; }
    bool operator!=(CTime other) const noexcept { return m_time != other.m_time; }
    bool operator<(CTime other) const noexcept { return m_time < other.m_time; }
    bool operator>(CTime other) const noexcept { return m_time > other.m_time; }
    bool operator<=(CTime other) const noexcept { return m_time <= other.m_time; }
    bool operator>=(CTime other) const noexcept { return m_time >= other.m_time; }

private:
    int LocalPart(int tm::*part) const noexcept;

    __time64_t m_time;
};
