#pragma once
// Reachability of a web server before a transfer: an ICMP echo through the ICMP library,
// which is loaded at run time.
#include <windows.h>

class CPing
{
public:
    // icmpLibrary: the loaded ICMP library, or null; the object releases it.
    explicit CPing(HMODULE icmpLibrary = nullptr);
    virtual ~CPing();

    CPing(const CPing&) = delete;
    CPing& operator=(const CPing&) = delete;

    // 0 echo sent (answered or not) or no ICMP library; 1 name does not resolve; 2 ICMP function
    // missing; 3 IcmpCreateFile failed; 4 no reply buffer; 6 the socket library did not start.
    int Ping(LPCWSTR hostName);

    // TRUE when the host of url counts as reachable.
    static BOOL IsServerReachable(LPCWSTR url);

private:
    HMODULE m_hIcmp;
};
