/*
 * Passes log lines to a sink obtained from the host, filtered by the level the host reports at
 * that moment. AttachToLogger creates the single instance and adds it to the logger; Write then
 * asks the sink for its level, maps it and calls Log if the line qualifies. DetachFromLogger
 * undoes both steps.
 */
#include "logging/C_LogOutByCallback.h"

#include "logging/CKvLogger.h"
#include "logging/basic_log.h"

C_LogOutByCallback* g_pLogOutByCallback = nullptr;

C_LogOutByCallback::C_LogOutByCallback(IUnknown* host) : m_pSink(nullptr)
{
    if (!host)
        return;
    void* sink = nullptr;
    // QueryInterface returns the sink with a reference, which the destructor releases. A host
    // without the interface leaves m_pSink null, and the output then stays disabled.
    if (SUCCEEDED(host->QueryInterface(IID_IKvLogCallback, &sink)))
        m_pSink = static_cast<IKvLogCallback*>(sink);
}

C_LogOutByCallback::~C_LogOutByCallback()
{
    if (m_pSink)
        m_pSink->Release();
}

int C_LogOutByCallback::MapHostLevel(UINT32 hostLevel)
{
    switch (hostLevel) {
    case 1:
        return LOG_ERR;
    case 2:
        return LOG_DEBUG;
    case 3:
        return LOG_ALL_LINES;
    default:
        return 0;
    }
}

int C_LogOutByCallback::GetLevel()
{
    if (!m_pSink)
        return 0;
    UINT32 hostLevel = 0;
    if (FAILED(m_pSink->GetLevel(&hostLevel)))
        return 0;
    return MapHostLevel(hostLevel);
}

BOOL C_LogOutByCallback::IsDisabled()
{
    return GetLevel() == 0;
}

void C_LogOutByCallback::Write(int level, LPCWSTR line)
{
    // Level 0 is the host saying "no logging", not "emergencies only".
    const int hostLevel = GetLevel();
    if (m_pSink && hostLevel != 0 && hostLevel >= level)
        m_pSink->Log(line ? line : L"");
}

BOOL C_LogOutByCallback::AttachToLogger(CKvLogger& logger, IUnknown* host)
{
    if (g_pLogOutByCallback)
        return FALSE;
    g_pLogOutByCallback = new C_LogOutByCallback(host);
    logger.AddOutput(g_pLogOutByCallback);
    return TRUE;
}

void C_LogOutByCallback::DetachFromLogger(CKvLogger& logger)
{
    if (!g_pLogOutByCallback)
        return;
    // Taken out of the logger before it is deleted, so that the logger is not left with a pointer
    // to a dead object.
    logger.RemoveOutput(g_pLogOutByCallback);
    delete g_pLogOutByCallback;
    g_pLogOutByCallback = nullptr;
}
