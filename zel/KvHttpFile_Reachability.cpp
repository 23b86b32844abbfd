// The reachability check of the online check: a host counts as reachable when its name
// resolves and the ICMP machinery works; each host found reachable is remembered.
#include "zel/KvHttpFile.h"

#include "logging/basic_log.h"
#include "zel/CPing.h"
#include "zel/KvSystemManager.h"
#include "zel/KvTransferFailure.h"

namespace {

constexpr DWORD kConnectTimeout = 5000;    // ms
constexpr DWORD kConnectRetries = 1;

} // namespace

BOOL CKvHttpFile::IsServerReachable(LPCWSTR url)
{
    try {
        CInternetSession session(CKvSystemManager::GetUserAgent(), 1, PRE_CONFIG_INTERNET_ACCESS);
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeout);
        session.SetOption(INTERNET_OPTION_CONNECT_RETRIES, kConnectRetries);

        const CUrlParts parts(url);
        if (parts.IsHttps())
            PrimeHttpsHost(url);
        const CString& host = parts.server;

        // An empty name would resolve to this machine: no host is not a reachable host.
        if (host.IsEmpty())
            return FALSE;
        CStringList& reachable = GetReachableHosts();
        if (reachable.Find(host))
            return TRUE;

        CPing ping(CPing::LoadConfiguredLibrary());
        if (ping.Ping(host) != CPing::kSent)
            return FALSE;
        reachable.AddHead(host);
        return TRUE;
    } catch (...) {
        KvTransferResultOfCaughtException({E_FAIL, L"%s"});
        return FALSE;
    }
}
