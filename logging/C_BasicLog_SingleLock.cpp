/*
 * Wraps a CSyncObject in a scoped lock and writes a trace line around each step. The constructor
 * raises the log's depth and the destructor lowers it, so the request and release lines stand
 * nested between the CONSTRUCTING and DESTRUCTED lines. m_bAcquired records whether this object
 * holds the lock and decides whether Unlock has work to do.
 */
#include "logging/C_BasicLog_SingleLock.h"

#include "logging/basic_log.h"
#include "classlib/CSyncObject.h"

namespace {

// The part after the last slash of either kind: "src\a/b.cpp" gives "b.cpp". A null path, or one
// ending in a slash, gives an empty string.
LPCWSTR FileName(LPCWSTR path)
{
    if (!path)
        return L"";
    LPCWSTR name = path;
    for (LPCWSTR at = path; *at; ++at)
        if (*at == L'\\' || *at == L'/')
            name = at + 1;
    return name;
}

// The lines keep their 32-bit "0x%08lx" form; the 64-bit address is cut explicitly.
unsigned long Address(const void* object)
{
    // 0x00007FF612345678 is logged as 0x12345678.
    return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(object));
}

} // namespace

C_BasicLog_SingleLock::C_BasicLog_SingleLock(LPCWSTR file, int line, CSyncObject* object,
                                             BOOL initialLock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr), m_bAcquired(FALSE),
      m_pszFile(file), m_nLine(line)
{
    BasicLog_Write(g_pBasicLog, LOG_DEBUG4, L"*locking* CONSTRUCTING (pObj=0x%08lx) file=%s, %ld",
                   Address(object), FileName(file), static_cast<long>(line));
    BasicLog_IncDepth(g_pBasicLog);
    if (initialLock)
        Lock(file, line, INFINITE);
}

C_BasicLog_SingleLock::~C_BasicLog_SingleLock()
{
    // Released before the depth is lowered, so the release line is still nested. After an earlier
    // successful Unlock this does nothing.
    Unlock(BASICLOG_SOURCE_FILE, __LINE__);
    BasicLog_DecDepth(g_pBasicLog);
    BasicLog_Write(g_pBasicLog, LOG_DEBUG4, L"*locking* DESTRUCTED (pObj=0x%08lx) file=%s, %ld",
                   Address(m_pObject), FileName(m_pszFile), static_cast<long>(m_nLine));
}

void C_BasicLog_SingleLock::Trace(LPCWSTR event, LPCWSTR file, int line) const
{
    BasicLog_Write(g_pBasicLog, LOG_DEBUG4,
                   L"*locking* %s (pObj=0x%08lx) file=%s, %ld (constructed %s, %ld)", event,
                   Address(m_pObject), FileName(file), static_cast<long>(line), FileName(m_pszFile),
                   static_cast<long>(m_nLine));
}

BOOL C_BasicLog_SingleLock::Lock(LPCWSTR file, int line, DWORD timeout)
{
    Trace(L"REQUESTED", file, line);
    // Without an object the request counts as failed.
    m_bAcquired = m_pObject ? m_pObject->Lock(timeout) : FALSE;
    Trace(m_bAcquired ? L"LOCKED" : L"FAILED", file, line);
    return m_bAcquired;
}

BOOL C_BasicLog_SingleLock::Unlock(LPCWSTR file, int line)
{
    if (m_bAcquired) {
        // The flag can be TRUE only after a successful Lock on a non-null object, so the pointer
        // needs no test. A failed release keeps the flag set and gives FALSE.
        m_bAcquired = !m_pObject->Unlock();
        Trace(L"UNLOCKED", file, line);
    }
    return !m_bAcquired;
}
