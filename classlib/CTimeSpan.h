#pragma once
// A length of time in whole seconds.
#include <windows.h>

class CTimeSpan {
public:
    CTimeSpan() noexcept : m_span(0) {}
    CTimeSpan(__time64_t seconds) noexcept : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept
        : m_span(((static_cast<__time64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    __time64_t GetTimeSpan() const noexcept { return m_span; }
    LONGLONG GetDays() const noexcept { return m_span / (24 * 3600); }
    LONGLONG GetTotalHours() const noexcept { return m_span / 3600; }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const noexcept { return m_span / 60; }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const noexcept { return m_span; }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(m_span - GetTotalMinutes() * 60); }

    CTimeSpan operator+(CTimeSpan other) const noexcept { return CTimeSpan(m_span + other.m_span); }
    CTimeSpan operator-(CTimeSpan other) const noexcept { return CTimeSpan(m_span - other.m_span); }
    CTimeSpan& operator+=(CTimeSpan other) noexcept { m_span += other.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) noexcept { m_span -= other.m_span; return *this; }
    bool operator==(CTimeSpan other) const noexcept { return m_span == other.m_span; }
    bool operator!=(CTimeSpan other) const noexcept { return m_span != other.m_span; }
    bool operator<(CTimeSpan other) const noexcept { return m_span < other.m_span; }
    bool operator>(CTimeSpan other) const noexcept { return m_span > other.m_span; }
    bool operator<=(CTimeSpan other) const noexcept { return m_span <= other.m_span; }
    bool operator>=(CTimeSpan other) const noexcept { return m_span >= other.m_span; }

private:
    __time64_t m_span;
};
