#pragma once
// A log output: receives the finished, prefixed lines of the log object.
#include <windows.h>

class C_BasicLog_LogOut
{
public:
    virtual ~C_BasicLog_LogOut() = default;
    virtual BOOL IsDisabled() = 0;
    // Keeps the line when the output's level is at least the line's level.
    virtual void Write(int level, LPCWSTR line) = 0;
    // Lines written while the log's nesting depth is at or beyond this are dropped.
    virtual DWORD GetMaxDepth() = 0;
    virtual int GetLevel() = 0;
    virtual void SetLevel(int level) = 0;
    virtual UINT GetPrefixFlags() { return 0xF; }
    // The highest level the output may take before its owner changes it: an output whose level
    // changes by itself answers the highest it can take. The log checks against this without
    // its lock, so it asks only under its lock, when outputs or levels change.
    virtual int GetLevelBound() { return GetLevel(); }
};
