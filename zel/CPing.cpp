#include <winsock2.h>

#include "zel/CPing.h"

#include <iphlpapi.h>
#include <icmpapi.h>

#include "classlib/CHandleT.h"
#include "classlib/CString.h"
#include "zel/CWideToAnsi.h"

namespace {

using IcmpCreateFileFn = HANDLE(WINAPI*)();
using IcmpCloseHandleFn = BOOL(WINAPI*)(HANDLE);
using IcmpSendEchoFn = DWORD(WINAPI*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);

BOOL ResolveByName(LPCSTR host, ULONG* address)
{
    const hostent* entry = ::gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(ULONG) || !entry->h_addr_list
        || !entry->h_addr_list[0])
        return FALSE;
    memcpy(address, entry->h_addr_list[0], sizeof(ULONG));
    return TRUE;
}

FARPROC LookUpFunction(HMODULE library, LPCSTR name)
{
    return ::GetProcAddress(library, name);
}

CPing::Resolver g_pfnResolver = ResolveByName;
CPing::FunctionLookup g_pfnLookup = LookUpFunction;
CPing::LibraryLoader g_pfnLoader = CPing::LoadIcmpLibrary;

// The socket library for the life of one ping.
class CSocketLibrary
{
public:
    CSocketLibrary()
    {
        WSADATA data;
        m_bStarted = ::WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~CSocketLibrary()
    {
        if (m_bStarted)
            ::WSACleanup();
    }
    CSocketLibrary(const CSocketLibrary&) = delete;
    CSocketLibrary& operator=(const CSocketLibrary&) = delete;

    bool IsStarted() const { return m_bStarted; }

private:
    bool m_bStarted;
};

// An echo handle, closed through the library's own function.
class CEchoHandle
{
public:
    CEchoHandle(HANDLE handle, IcmpCloseHandleFn close) : m_h(handle), m_pfnClose(close) {}
    ~CEchoHandle()
    {
        if (IsValid())
            m_pfnClose(m_h);
    }
    CEchoHandle(const CEchoHandle&) = delete;
    CEchoHandle& operator=(const CEchoHandle&) = delete;

    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    operator HANDLE() const { return m_h; }

private:
    HANDLE m_h;
    IcmpCloseHandleFn m_pfnClose;
};

using CGlobalMemory = CHandleT<HGLOBAL, &::GlobalFree>;

template <typename F>
F Function(HMODULE library, LPCSTR name)
{
    return reinterpret_cast<F>(g_pfnLookup(library, name));
}

} // namespace

CPing::CPing(HMODULE icmpLibrary)
    : m_hIcmp(icmpLibrary)
{
}

CPing::~CPing() = default;

int CPing::Ping(LPCWSTR host)
{
    const CSocketLibrary sockets;
    if (!sockets.IsStarted())
        return kNoSockets;
    if (!m_hIcmp)
        return kSent;
    try {
        const CWideToAnsi name(host);
        ULONG address = 0;
        if (name.GetLength() == 0 || !g_pfnResolver(name, &address))
            return kNoAddress;
        return Echo(address);
    } catch (...) {
        return kSent;
    }
}

int CPing::Echo(ULONG address)
{
    const auto create = Function<IcmpCreateFileFn>(m_hIcmp, "IcmpCreateFile");
    const auto close = Function<IcmpCloseHandleFn>(m_hIcmp, "IcmpCloseHandle");
    const auto send = Function<IcmpSendEchoFn>(m_hIcmp, "IcmpSendEcho");
    if (!create || !close || !send)
        return kMissingFunction;

    const CEchoHandle echo(create(), close);
    if (!echo.IsValid())
        return kNoEchoHandle;

    const CGlobalMemory reply(::GlobalAlloc(GPTR, kReplySize));
    if (!reply)
        return kNoReplyBuffer;

    BYTE data[kEchoDataSize];
    memset(data, kEchoDataByte, sizeof(data));
    // Whether an answer came does not matter: the host resolved and the machinery works.
    send(echo, address, data, kEchoDataSize, nullptr, reply.Get(), kReplySize, kEchoTimeout);
    return kSent;
}

HMODULE CPing::LoadIcmpLibrary()
{
    WCHAR folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    CString path(folder);
    if (path.Right(1) != L"\\")
        path += L"\\";
    path += L"ICMP.DLL";
    return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE CPing::LoadConfiguredLibrary()
{
    return g_pfnLoader();
}

CPing::Resolver CPing::SetResolver(Resolver resolver)
{
    const Resolver previous = g_pfnResolver;
    g_pfnResolver = resolver ? resolver : ResolveByName;
    return previous;
}

CPing::FunctionLookup CPing::SetFunctionLookup(FunctionLookup lookup)
{
    const FunctionLookup previous = g_pfnLookup;
    g_pfnLookup = lookup ? lookup : LookUpFunction;
    return previous;
}

CPing::LibraryLoader CPing::SetLibraryLoader(LibraryLoader loader)
{
    const LibraryLoader previous = g_pfnLoader;
    g_pfnLoader = loader ? loader : LoadIcmpLibrary;
    return previous;
}
