// The reachability check and its ICMP echo. Names resolve through a fake resolver only (no
// test asks the machine's resolver for anything but the loopback); the ICMP functions are fakes
// except in the one real echo to 127.0.0.1.
#include <winsock2.h>

#include "zel/CPing.h"
#include "zel/KvHttpFile.h"
#include "zel/KvLoginDlg.h"
#include "zel/KvSystemManager.h"
#include "support/ScopedSeam.h"

#include <iphlpapi.h>
#include <icmpapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Gives the fixture a transfer object it can create and release. Destruction passes through
// KvDestroy with the flags it was called with.
class CReachTestHttpFile final : public CKvHttpFile
{
public:
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override
    {
        return KvDestroy(this, flags);
    }
};

// What the fakes saw.
struct CIcmpRecord
{
    std::vector<std::string> resolved;
    int loads = 0;
    int creates = 0;
    int closes = 0;
    int echoes = 0;
    // Held in network byte order, as the resolver fills it in, so the tests compare it with
    // htonl(INADDR_LOOPBACK).
    ULONG echoAddress = 0;
    std::vector<BYTE> echoData;
    DWORD replySize = 0;
    DWORD timeout = 0;
    bool optionsGiven = false;
    bool failCreate = false;
    std::string missing;         // the function the fake library lacks
    bool realFunctions = false;  // forward to the system's ICMP library
};

CIcmpRecord g_record;
// The set compares names by exact case, which is why SetUp enters both Korva.Test and korva.test.
std::set<std::string> g_resolvable;
// Stands in for an open echo handle. It differs from INVALID_HANDLE_VALUE, and FakeClose counts
// this value only, so closing anything else shows up as a missing close.
const HANDLE kFakeEcho = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x4711));

BOOL FakeResolve(LPCSTR host, ULONG* address)
{
    // Recorded before the check, so a failed lookup leaves its trace too; on failure *address
    // stays untouched.
    g_record.resolved.push_back(host);
    if (!g_resolvable.count(host))
        return FALSE;
    *address = htonl(INADDR_LOOPBACK);
    return TRUE;
}

HMODULE FakeLoad()
{
    // Counts the request and then loads the real library, so a check that finds its host in the
    // list shows up as 0 loads.
    ++g_record.loads;
    return CPing::LoadIcmpLibrary();
}

HANDLE WINAPI FakeCreate()
{
    // A failing create counts as well: the NoEchoHandle case expects 1 create and 0 closes.
    ++g_record.creates;
    return g_record.failCreate ? INVALID_HANDLE_VALUE : kFakeEcho;
}

BOOL WINAPI FakeClose(HANDLE handle)
{
    if (handle == kFakeEcho)
        ++g_record.closes;
    return TRUE;
}

// Keeps the arguments of the last echo and returns 0, the number of replies. The tests still
// expect kSent after it, so the result says that an echo was sent, not that one was answered.
DWORD WINAPI FakeSend(HANDLE, IPAddr address, LPVOID data, WORD size, PIP_OPTION_INFORMATION options,
                      LPVOID reply, DWORD replySize, DWORD timeout)
{
    ++g_record.echoes;
    g_record.echoAddress = address;
    g_record.echoData.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
    g_record.optionsGiven = options != nullptr;
    g_record.replySize = replySize;
    g_record.timeout = timeout;
    std::vector<BYTE> zero(replySize, 0);
    EXPECT_EQ(0, memcmp(reply, zero.data(), replySize));   // handed over zeroed
    return 0;
}

// The real functions, counted on the way through.
using CreateFn = HANDLE(WINAPI*)();
using CloseFn = BOOL(WINAPI*)(HANDLE);
using SendFn = DWORD(WINAPI*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);
// Filled by FakeLookup while realFunctions is on. The Counted functions call through these
// pointers without a null check, so each name must have been looked up first.
CreateFn g_realCreate;
CloseFn g_realClose;
SendFn g_realSend;
HANDLE g_realHandle;

HANDLE WINAPI CountedCreate()
{
    ++g_record.creates;
    // Kept so that CountedClose can tell the echo handle from any other, as FakeClose does with
    // kFakeEcho.
    g_realHandle = g_realCreate();
    return g_realHandle;
}

BOOL WINAPI CountedClose(HANDLE handle)
{
    if (handle == g_realHandle)
        ++g_record.closes;
    return g_realClose(handle);
}

DWORD WINAPI CountedSend(HANDLE handle, IPAddr address, LPVOID data, WORD size, PIP_OPTION_INFORMATION options,
                         LPVOID reply, DWORD replySize, DWORD timeout)
{
    // FakeSend has to come first: it records the arguments and checks that the reply buffer is
    // zero, which the real call may then overwrite. Its own return value is dropped.
    FakeSend(handle, address, data, size, options, reply, replySize, timeout);
    return g_realSend(handle, address, data, size, options, reply, replySize, timeout);
}

// Chooses what CPing gets for each function name. The name set as missing gives null before
// anything else is looked at, the three echo functions give a fake or a counted forwarder, and
// other names give null.
FARPROC FakeLookup(HMODULE library, LPCSTR name)
{
    if (g_record.missing == name)
        return nullptr;
    const std::string n(name);
    if (g_record.realFunctions) {
        const FARPROC real = ::GetProcAddress(library, name);
        if (n == "IcmpCreateFile")
            g_realCreate = reinterpret_cast<CreateFn>(real);
        if (n == "IcmpCloseHandle")
            g_realClose = reinterpret_cast<CloseFn>(real);
        if (n == "IcmpSendEcho")
            g_realSend = reinterpret_cast<SendFn>(real);
    }
    if (n == "IcmpCreateFile")
        return reinterpret_cast<FARPROC>(g_record.realFunctions ? CountedCreate : FakeCreate);
    if (n == "IcmpCloseHandle")
        return reinterpret_cast<FARPROC>(g_record.realFunctions ? CountedClose : FakeClose);
    if (n == "IcmpSendEcho")
        return reinterpret_cast<FARPROC>(g_record.realFunctions ? CountedSend : FakeSend);
    return nullptr;
}

// The seams are members, so they exist before SetUp runs and until after TearDown. The last
// Release and the clearing of the lists therefore still happen with the fakes in place.
class ReachabilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_record = CIcmpRecord();
        g_resolvable = {"127.0.0.1", "Korva.Test", "korva.test"};
        // One living transfer object keeps the host list from being emptied during a test.
        // Clearing the lists next removes entries an earlier test may have left.
        m_file = new CReachTestHttpFile;
        CKvHttpFile::ClearHostLists();
    }
    void TearDown() override
    {
        // Null when the test has released the object itself, as
        // TheListEmptiesWithTheLastTransferObject does.
        if (m_file)
            m_file->Release();
        CKvHttpFile::ClearHostLists();
    }

    // Names, the echo functions and their library are the test's own.
    const ScopedSeam m_resolver{CPing::SetResolver, FakeResolve};
    const ScopedSeam m_lookup{CPing::SetFunctionLookup, FakeLookup};
    const ScopedSeam m_loader{CPing::SetLibraryLoader, FakeLoad};

    // Copies the list from head to tail, newest host first, into a vector that can be compared
    // whole. An empty list has a null head position and gives an empty vector.
    static std::vector<CString> Listed()
    {
        std::vector<CString> hosts;
        const CStringList& list = CKvHttpFile::GetReachableHosts();
        for (POSITION pos = list.GetHeadPosition(); pos;)
            hosts.push_back(list.GetNext(pos));
        return hosts;
    }

    CReachTestHttpFile* m_file = nullptr;
};

} // namespace

TEST_F(ReachabilityTest, AResolvedHostIsReachableAndListedAtTheHead)
{
    EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"http://korva.test/a"));
    EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"http://127.0.0.1:8080/b"));
    // The later host stands in front, and neither port 8080 nor the path is part of an entry.
    EXPECT_EQ((std::vector<CString>{L"127.0.0.1", L"korva.test"}), Listed());
    EXPECT_EQ(2, g_record.echoes);
    EXPECT_EQ(g_record.creates, g_record.closes);
    EXPECT_EQ(2, g_record.loads);
}

TEST_F(ReachabilityTest, TheEchoCarriesSixtyFourBytesToTheFirstAddress)
{
    CPing ping(CPing::LoadIcmpLibrary());
    EXPECT_EQ(CPing::kSent, ping.Ping(L"korva.test"));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), g_record.echoAddress);
    EXPECT_EQ(std::vector<BYTE>(64, 0xAA), g_record.echoData);
    EXPECT_FALSE(g_record.optionsGiven);
    // IcmpSendEcho needs room for a reply structure and the data sent: 104 leaves 40 bytes beside
    // the 64 of data.
    EXPECT_EQ(104u, g_record.replySize);
    EXPECT_EQ(5000u, g_record.timeout);
    EXPECT_EQ(1, g_record.closes);
}

TEST_F(ReachabilityTest, ASecondCheckOfAListedHostMakesNoEchoAndLoadsNothing)
{
    ASSERT_TRUE(CKvHttpFile::IsServerReachable(L"http://korva.test/one"));
    // Only the record starts afresh. The host list is not part of it, so the host stays listed and
    // the counts below belong to the second check alone.
    g_record = CIcmpRecord();
    // Another path on the same host shares the entry.
    EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"http://korva.test/two?x=1"));
    EXPECT_EQ(0, g_record.loads);
    EXPECT_EQ(0, g_record.echoes);
    EXPECT_TRUE(g_record.resolved.empty());
    EXPECT_EQ(1u, Listed().size());
}

TEST_F(ReachabilityTest, NamesThatDifferInCaseAreTestedAndListedApart)
{
    EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"http://korva.test/"));
    EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"http://Korva.Test/"));
    EXPECT_EQ(2, g_record.echoes);
    EXPECT_EQ((std::vector<CString>{L"Korva.Test", L"korva.test"}), Listed());
}

TEST_F(ReachabilityTest, ANameThatDoesNotResolveIsNotListedAndAskedAgain)
{
    EXPECT_FALSE(CKvHttpFile::IsServerReachable(L"http://nowhere.test/"));
    EXPECT_FALSE(CKvHttpFile::IsServerReachable(L"http://nowhere.test/"));
    // Two entries for two checks: a failure is not remembered, so a host that comes up later can
    // still be found.
    EXPECT_EQ((std::vector<std::string>{"nowhere.test", "nowhere.test"}), g_record.resolved);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(0, g_record.echoes);
}

TEST_F(ReachabilityTest, AURLWithoutHostIsNotReachableAndNotListed)
{
    for (LPCWSTR url : {L"", L"not a url", L"http://", L"mailto:someone"}) {
        EXPECT_FALSE(CKvHttpFile::IsServerReachable(url)) << testing::PrintToString(std::wstring(url));
    }
    // Null is checked apart from the loop, because the loop's message builds a std::wstring, which
    // must not be given a null pointer.
    EXPECT_FALSE(CKvHttpFile::IsServerReachable(nullptr));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(g_record.resolved.empty());
    // No load means that the check ends at the URL, before any library or resolver is involved.
    EXPECT_EQ(0, g_record.loads);
}

TEST_F(ReachabilityTest, AnHttpsHostIsPrimedBeforeTheLookupAlsoWhenListed)
{
    // No browser: the priming only records what it would open.
    static std::vector<CString> opened;
    opened.clear();
    {
        const ScopedSeam priming(CKvLoginDlg::SetPrimingRunner, [](const CString& url) { opened.push_back(url); });
        CKvHttpFile::GetReachableHosts().AddHead(L"korva.test");
        EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"https://korva.test/secure"));
    }
    EXPECT_EQ(std::vector<CString>{L"https://korva.test"}, opened);
    EXPECT_TRUE(CKvHttpFile::GetPrimedHosts().Find(CString(L"korva.test")) != nullptr);
    EXPECT_EQ(0, g_record.echoes);
}

// One table of the failures inside the echo.
struct CPingCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* missing;
    bool failCreate;
    int expected;
    int creates;
};

// Found by GoogleTest through the argument's type; without it a failure would print the raw bytes
// of the struct.
void PrintTo(const CPingCase& c, std::ostream* os) { *os << c.name; }

class PingResultTest : public ReachabilityTest, public ::testing::WithParamInterface<CPingCase> {};

// Runs the same failure twice, first through Ping for the exact code, then through
// IsServerReachable for its effect on the answer and the list. The counts are compared in between,
// since the second run would add to them.
TEST_P(PingResultTest, AFailureIsNotReachableAndGivesEverythingBack)
{
    const CPingCase& c = GetParam();
    g_record.missing = c.missing;
    g_record.failCreate = c.failCreate;
    {
        CPing ping(CPing::LoadIcmpLibrary());
        EXPECT_EQ(c.expected, ping.Ping(L"korva.test"));
    }
    EXPECT_EQ(c.creates, g_record.creates);
    // An echo handle is closed once if it was opened, and a create that failed leaves nothing to
    // close.
    EXPECT_EQ(c.expected == CPing::kSent ? 1 : 0, g_record.closes);
    EXPECT_EQ(c.expected == CPing::kSent, CKvHttpFile::IsServerReachable(L"http://korva.test/") != FALSE);
    EXPECT_EQ(c.expected == CPing::kSent, !Listed().empty());
}

// A missing close or send function also expects 0 creates: the three functions must all be found
// before a handle is opened, or it could not be used or given back.
const CPingCase kPingCases[] = {
    {"Sent", "", false, CPing::kSent, 1},
    {"NoCreateFile", "IcmpCreateFile", false, CPing::kMissingFunction, 0},
    {"NoCloseHandle", "IcmpCloseHandle", false, CPing::kMissingFunction, 0},
    {"NoSendEcho", "IcmpSendEcho", false, CPing::kMissingFunction, 0},
    {"NoEchoHandle", "", true, CPing::kNoEchoHandle, 1},
};

INSTANTIATE_TEST_SUITE_P(Results, PingResultTest, ::testing::ValuesIn(kPingCases),
                         [](const ::testing::TestParamInfo<CPingCase>& info) { return info.param.name; });

TEST_F(ReachabilityTest, WithoutAnIcmpLibraryTheHostCountsAsReachable)
{
    // With no library there is nothing to test with, so even a name the resolver does not know
    // gives kSent, and the resolver is not asked.
    CPing ping(nullptr);
    EXPECT_EQ(CPing::kSent, ping.Ping(L"nowhere.test"));
    EXPECT_TRUE(g_record.resolved.empty());
}

TEST_F(ReachabilityTest, TheLibraryWithoutTheFunctionsGivesTwo)
{
    // A real system library that has none of the three functions.
    const ScopedSeam systemLookup(CPing::SetFunctionLookup, nullptr);
    WCHAR folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    CPing ping(::LoadLibraryW((std::wstring(folder) + L"\\version.dll").c_str()));
    EXPECT_EQ(CPing::kMissingFunction, ping.Ping(L"korva.test"));
}

TEST_F(ReachabilityTest, TheIcmpLibraryComesFromTheSystemFolder)
{
    // Loaded directly and not for a CPing, so the test frees the module itself at the end.
    const HMODULE library = CPing::LoadIcmpLibrary();
    ASSERT_NE(nullptr, library);
    WCHAR path[MAX_PATH] = {};
    ::GetModuleFileNameW(library, path, MAX_PATH);
    WCHAR folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    // Compares only as many characters as the folder has, leaving the file name out, and ignores
    // case, since Windows may report a path in a different case.
    EXPECT_EQ(0, _wcsnicmp(path, folder, wcslen(folder))) << testing::PrintToString(std::wstring(path));
    ::FreeLibrary(library);
}

TEST_F(ReachabilityTest, TheListEmptiesWithTheLastTransferObject)
{
    CReachTestHttpFile* second = new CReachTestHttpFile;
    ASSERT_TRUE(CKvHttpFile::IsServerReachable(L"http://korva.test/"));
    second->Release();
    EXPECT_EQ(1u, Listed().size());   // one instance still lives
    m_file->Release();
    // Keeps TearDown from releasing the object a second time.
    m_file = nullptr;
    EXPECT_TRUE(Listed().empty());
    // The next check tests the host again.
    CReachTestHttpFile* third = new CReachTestHttpFile;
    // Forgets the first check, so the single echo below can only come from the one after the list
    // was emptied.
    g_record = CIcmpRecord();
    EXPECT_TRUE(CKvHttpFile::IsServerReachable(L"http://korva.test/"));
    EXPECT_EQ(1, g_record.echoes);
    third->Release();
}

TEST_F(ReachabilityTest, ARealEchoToTheLoopback)
{
    const ScopedSeam systemResolver(CPing::SetResolver, nullptr);   // the machine's own, for the loopback only
    // Has to be set before Ping, because FakeLookup reads it when it chooses between the fakes and
    // the counted forwarders.
    g_record.realFunctions = true;
    CPing ping(CPing::LoadIcmpLibrary());
    EXPECT_EQ(CPing::kSent, ping.Ping(L"127.0.0.1"));
    EXPECT_EQ(1, g_record.echoes);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), g_record.echoAddress);
    EXPECT_EQ(1, g_record.closes);
}

TEST_F(ReachabilityTest, TheOnlineCheckCountsAnUnresolvedHostAsOffline)
{
    const ScopedSeam settings(CKvSystemManager::SetSettingsReader, [](LPCWSTR, LPCWSTR key, int defaultValue) {
        return _wcsicmp(key, L"checkoffline") == 0 ? defaultValue : 0;   // no box, no going online
    });
    // Windows is made to report a LAN connection, so the two calls below differ only in whether
    // the host resolves: nowhere.test counts as offline, korva.test as online.
    CKvSystemManager::WinINetStateHooks hooks;
    hooks.getConnectedState = [](DWORD* flags) {
        *flags = INTERNET_CONNECTION_LAN;
        return TRUE;
    };
    const ScopedSeam online(CKvSystemManager::SetWinINetStateHooks, hooks);
    const BOOL unresolved = CKvSystemManager::IsOffline(L"http://nowhere.test/", FALSE, FALSE, nullptr);
    const BOOL resolved = CKvSystemManager::IsOffline(L"http://korva.test/", FALSE, FALSE, nullptr);
    EXPECT_TRUE(unresolved);
    EXPECT_FALSE(resolved);
}
