#pragma once
// A log output that hands every line to the host's log sink (IKvLogCallback), at the level the
// host chooses: the host is asked at every line, so it can change its level at any moment.
// One such output per process, g_pLogOutByCallback, put into the module logger's outputs by
// the first community object and taken out by the first that goes.
#include "logging/C_BasicLog_LogOut.h"
#include "logging/IKvLogCallback.h"
#include "logging/basic_log.h"

class CKvLogger;

class C_LogOutByCallback : public C_BasicLog_LogOut
{
public:
    static constexpr DWORD kMaxDepth = 50;
    static constexpr UINT kPrefixFlags = BASICLOG_PREFIX_LEVEL | BASICLOG_PREFIX_IDS;

    // Takes the host's log sink when the host offers one.
    explicit C_LogOutByCallback(IUnknown* host);
    ~C_LogOutByCallback() override;

    C_LogOutByCallback(const C_LogOutByCallback&) = delete;
    C_LogOutByCallback& operator=(const C_LogOutByCallback&) = delete;

    BOOL IsDisabled() override;
    void Write(int level, LPCWSTR line) override;
    DWORD GetMaxDepth() override { return kMaxDepth; }
    // The host's level mapped to a log level: 1 errors, 2 debug, 3 every line, else none.
    int GetLevel() override;
    void SetLevel(int /*level*/) override {}   // the host decides
    UINT GetPrefixFlags() override { return kPrefixFlags; }
    // The host may choose any level at any line.
    int GetLevelBound() override { return m_pSink ? LOG_ALL_LINES : 0; }

    static int MapHostLevel(UINT32 hostLevel);

    // The process's one host output: made for the host and put among the logger's outputs when
    // there is none; otherwise the one there keeps its host. FALSE when one existed already.
    static BOOL AttachToLogger(CKvLogger& logger, IUnknown* host);
    // Takes the process's host output out of the logger and deletes it.
    static void DetachFromLogger(CKvLogger& logger);

private:
    IKvLogCallback* m_pSink;
};

extern C_LogOutByCallback* g_pLogOutByCallback;
