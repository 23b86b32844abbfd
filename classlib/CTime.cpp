#include "classlib/CTime.h"

#include "classlib/Seams.h"

#include <cwchar>

namespace {

const __int64 kUnixEpochAsFileTime = 116444736000000000LL;   // 100 ns ticks from 1601 to 1970
const __int64 kTicksPerSecond = 10000000;

CString FormatTm(const struct tm& time, LPCWSTR format)
{
    if (!format || !*format)
        return CString();
    for (size_t capacity = 128; capacity <= 65536; capacity *= 4) {
        CString text;
        wchar_t* buffer = text.GetBuffer(static_cast<int>(capacity));
        const size_t written = wcsftime(buffer, capacity, format, &time);
        if (written > 0 || capacity >= 65536) {
            text.ReleaseBuffer(static_cast<int>(written));
            return text;
        }
        text.ReleaseBuffer(0);
    }
    return CString();
}

} // namespace

CTime CTime::GetCurrentTime()
{
    SYSTEMTIME now = {};
    KvSeams::LocalTime(&now);
    return CTime(now);
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) noexcept
{
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = dst;
    m_time = _mktime64(&parts);
}

CTime::CTime(const SYSTEMTIME& localTime, int dst) noexcept
    : CTime(localTime.wYear, localTime.wMonth, localTime.wDay, localTime.wHour, localTime.wMinute,
            localTime.wSecond, dst)
{
}

CTime::CTime(const FILETIME& fileTime, int /*dst*/) noexcept
{
    ULARGE_INTEGER ticks;
    ticks.LowPart = fileTime.dwLowDateTime;
    ticks.HighPart = fileTime.dwHighDateTime;
    m_time = (static_cast<__int64>(ticks.QuadPart) - kUnixEpochAsFileTime) / kTicksPerSecond;
}

BOOL CTime::GetLocalTm(struct tm* local) const noexcept
{
    if (!local)
        return FALSE;
    const struct tm* parts = m_time >= 0 ? _localtime64(&m_time) : nullptr;
    *local = parts ? *parts : tm{};
    return parts != nullptr;
}

BOOL CTime::GetGmtTm(struct tm* gmt) const noexcept
{
    if (!gmt)
        return FALSE;
    const struct tm* parts = m_time >= 0 ? _gmtime64(&m_time) : nullptr;
    *gmt = parts ? *parts : tm{};
    return parts != nullptr;
}

int CTime::LocalPart(int tm::*part) const noexcept
{
    struct tm local;
    return GetLocalTm(&local) ? local.*part : 0;
}

int CTime::GetYear() const noexcept { struct tm t; return GetLocalTm(&t) ? t.tm_year + 1900 : 0; }
int CTime::GetMonth() const noexcept { struct tm t; return GetLocalTm(&t) ? t.tm_mon + 1 : 0; }
int CTime::GetDay() const noexcept { return LocalPart(&tm::tm_mday); }
int CTime::GetHour() const noexcept { return LocalPart(&tm::tm_hour); }
int CTime::GetMinute() const noexcept { return LocalPart(&tm::tm_min); }
int CTime::GetSecond() const noexcept { return LocalPart(&tm::tm_sec); }
int CTime::GetDayOfWeek() const noexcept { struct tm t; return GetLocalTm(&t) ? t.tm_wday + 1 : 0; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& localTime) const noexcept
{
    struct tm t;
    localTime = SYSTEMTIME{};
    if (!GetLocalTm(&t))
        return FALSE;
    localTime.wYear = static_cast<WORD>(t.tm_year + 1900);
    localTime.wMonth = static_cast<WORD>(t.tm_mon + 1);
    localTime.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    localTime.wDay = static_cast<WORD>(t.tm_mday);
    localTime.wHour = static_cast<WORD>(t.tm_hour);
    localTime.wMinute = static_cast<WORD>(t.tm_min);
    localTime.wSecond = static_cast<WORD>(t.tm_sec);
    return TRUE;
}

BOOL CTime::GetAsFileTime(FILETIME& fileTime) const noexcept
{
    fileTime = FILETIME{};
    if (m_time < 0)
        return FALSE;
    ULARGE_INTEGER ticks;
    ticks.QuadPart = static_cast<ULONGLONG>(m_time * kTicksPerSecond + kUnixEpochAsFileTime);
    fileTime.dwLowDateTime = ticks.LowPart;
    fileTime.dwHighDateTime = ticks.HighPart;
    return TRUE;
}

CString CTime::Format(LPCWSTR format) const
{
    struct tm local;
    return GetLocalTm(&local) ? FormatTm(local, format) : CString();
}

CString CTime::FormatGmt(LPCWSTR format) const
{
    struct tm gmt;
    return GetGmtTm(&gmt) ? FormatTm(gmt, format) : CString();
}
