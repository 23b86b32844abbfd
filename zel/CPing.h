#pragma once
// One ICMP echo to a host through the system's ICMP library, which is loaded at run time. Used
// by the reachability check before a transfer.
#include <windows.h>

#include "classlib/CHandleT.h"

class CPing
{
public:
    // Results of Ping.
    enum EResult {
        kSent = 0,              // the echo went out (answered or not), or no ICMP library
        kNoAddress = 1,         // the host name does not resolve
        kMissingFunction = 2,   // the library lacks one of the three ICMP functions
        kNoEchoHandle = 3,      // IcmpCreateFile failed
        kNoReplyBuffer = 4,     // no memory for the reply
        kNoSockets = 6,         // the socket library did not start for version 1.1
    };

    static constexpr DWORD kEchoTimeout = 5000;     // ms
    static constexpr WORD kEchoDataSize = 64;
    static constexpr BYTE kEchoDataByte = 0xAA;
    static constexpr DWORD kReplySize = 104;

    // icmpLibrary: the loaded ICMP library, or null; the object releases it.
    explicit CPing(HMODULE icmpLibrary = nullptr);
    virtual ~CPing();

    CPing(const CPing&) = delete;
    CPing& operator=(const CPing&) = delete;

    int Ping(LPCWSTR host);

    // The ICMP library from the system folder (never through the search path); null when it
    // cannot be loaded.
    static HMODULE LoadIcmpLibrary();

    // Seams for tests; NULL restores the default. Each returns the previous one.
    // Name resolution: TRUE with the first IPv4 address in network order (gethostbyname).
    using Resolver = BOOL (*)(LPCSTR host, ULONG* address);
    static Resolver SetResolver(Resolver resolver);
    // Lookup of the ICMP functions in the library (GetProcAddress).
    using FunctionLookup = FARPROC (*)(HMODULE library, LPCSTR name);
    static FunctionLookup SetFunctionLookup(FunctionLookup lookup);
    // Where the reachability check gets its ICMP library (LoadIcmpLibrary).
    using LibraryLoader = HMODULE (*)();
    static LibraryLoader SetLibraryLoader(LibraryLoader loader);
    static HMODULE LoadConfiguredLibrary();

private:
    int Echo(ULONG address);

    CLibraryHandle m_hIcmp;
};
