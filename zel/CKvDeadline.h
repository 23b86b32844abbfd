#pragma once
// A moment some milliseconds ahead by which a transfer ends, whatever the server does: each
// blocking step waits at most for what is left.
#include <windows.h>

class CKvDeadline
{
public:
    explicit CKvDeadline(DWORD milliseconds) : m_end(::GetTickCount64() + milliseconds) {}

    // The milliseconds left, 0 once the moment has passed.
    DWORD TimeLeft() const;
    bool HasPassed() const { return TimeLeft() == 0; }

private:
    ULONGLONG m_end;
};
