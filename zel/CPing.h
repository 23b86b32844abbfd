#pragma once
// Reachability of a web server before a transfer: an ICMP echo through the ICMP library,
// which is loaded at run time.
#include <windows.h>

#include "classlib/CHandleT.h"

class CPing
{
public:
    // icmpLibrary: the loaded ICMP library, or null; the object releases it.
    explicit CPing(HMODULE icmpLibrary = nullptr);
    virtual ~CPing();

    CPing(const CPing&) = delete;
    CPing& operator=(const CPing&) = delete;

    // TRUE when the host of url counts as reachable.
    static BOOL IsServerReachable(LPCWSTR url);

private:
    CLibraryHandle m_hIcmp;
};
