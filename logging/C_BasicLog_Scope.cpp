/*
 * Writes an entry line, keeps the log one level deeper for the object's lifetime, and writes an
 * exit line if SetExit gave it text. The depth is raised after the entry and lowered before the
 * exit, so both lines stand at the outer depth. Without a log the constructor and destructor do
 * nothing.
 */
#include "logging/C_BasicLog_Scope.h"

C_BasicLog_Scope::C_BasicLog_Scope(int level, C_BasicLog_Log* log, LPCWSTR format, ...)
    : m_pLog(log), m_nLevel(level)
{
    if (!m_pLog)
        return;
    va_list args;
    va_start(args, format);
    m_pLog->WriteV(level, format, args, &m_strEntry);
    va_end(args);
    m_pLog->IncDepth();
}

C_BasicLog_Scope::~C_BasicLog_Scope()
{
    if (!m_pLog)
        return;
    m_pLog->DecDepth();
    if (m_strExit.IsEmpty())
        return;
    // A kept entry gives the failure its context.
    if (!m_strEntry.IsEmpty())
        BasicLog_Write(m_pLog, m_nLevel, L"%s", static_cast<LPCWSTR>(m_strEntry));
    BasicLog_Write(m_pLog, m_nLevel, L"%s", static_cast<LPCWSTR>(m_strExit));
}

void C_BasicLog_Scope::SetExit(int level, LPCWSTR format, ...)
{
    // This replaces the entry's level too, so a kept entry is written at the level of the exit.
    m_nLevel = level;
    va_list args;
    va_start(args, format);
    m_strExit.FormatV(format, args);
    va_end(args);
}
