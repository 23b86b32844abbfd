#pragma once
// A lock on a class-library synchronisation object that logs every construction, request,
// acquisition, failure and release at LOG_DEBUG4 through g_pBasicLog ("*locking*" lines).
// Callers pass their own place: C_BasicLog_SingleLock lock(BASICLOG_SOURCE_FILE, __LINE__, &cs, TRUE);
#include <windows.h>

class CSyncObject;

class C_BasicLog_SingleLock
{
public:
    C_BasicLog_SingleLock(LPCWSTR file, int line, CSyncObject* object, BOOL initialLock);
    ~C_BasicLog_SingleLock();

    C_BasicLog_SingleLock(const C_BasicLog_SingleLock&) = delete;
    C_BasicLog_SingleLock& operator=(const C_BasicLog_SingleLock&) = delete;

    BOOL Lock(LPCWSTR file, int line, DWORD timeout = INFINITE);
    BOOL Unlock(LPCWSTR file, int line);   // TRUE when the lock is no longer held
    BOOL IsLocked() const { return m_bAcquired; }

private:
    void Trace(LPCWSTR event, LPCWSTR file, int line) const;

    CSyncObject* m_pObject;
    HANDLE m_hObject;
    BOOL m_bAcquired;
    LPCWSTR m_pszFile;     // the constructing place
    int m_nLine;
};
