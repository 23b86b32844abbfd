#pragma once
// A nesting scope: writes its entry line and raises the log's depth until it ends. An entry
// whose level is not enabled is kept, and written with the exit line when SetExit names a
// level that is.
#include "logging/basic_log.h"
#include "classlib/CString.h"

class C_BasicLog_Scope
{
public:
    C_BasicLog_Scope(int level, C_BasicLog_Log* log, LPCWSTR format, ...);
    ~C_BasicLog_Scope();

    C_BasicLog_Scope(const C_BasicLog_Scope&) = delete;
    C_BasicLog_Scope& operator=(const C_BasicLog_Scope&) = delete;

    void SetExit(int level, LPCWSTR format, ...);

private:
    C_BasicLog_Log* m_pLog;
    CString m_strExit;
    CString m_strEntry;
    int m_nLevel;
};
