// What a transfer that ends leaves behind, and what can hold it: a service that drips its
// status line forever keeps a bounded number of threads, all given back once it stops; refused
// answers leave no connection open; a window of the caller that never validates cannot hold a
// call past its deadline; a minute in the offline box is no transfer time; an upload to a host
// that never reads ends by its time-out with the caller's window painted meanwhile.
#include "ShapedAnswerServer.h"   // winsock2.h before windows.h
#include "UploadTestSupport.h"
#include "XmlRequestTestSupport.h"
#include "support/LoopbackListener.h"
#include "support/PaintCountingWindow.h"
#include "support/ScopedSeam.h"
#include "zel/CKvInternetRequest.h"
#include "zel/KvGlobal.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Framing = ShapedAnswerServer::Framing;
using Shape = ShapedAnswerServer::Shape;

constexpr DWORD kTimeoutMs = 600;
// What the machine may add to a time-out under load: "not forever, not twice".
constexpr DWORD kSlackMs = 3000;
// Threads the process may hold more after the requests: the call threads left to the service,
// the closers, and one of the machinery's own.
constexpr int kMostExtraThreads = 10;
// Well past CKvInternetRequest::kMostCallThreads; a probe run sets KV_PROBE_REQUESTS (200).
int Requests()
{
    wchar_t value[16] = L"";
    const DWORD length = ::GetEnvironmentVariableW(L"KV_PROBE_REQUESTS", value, 16);
    return length > 0 && length < 16 ? _wtoi(value) : 24;
}

int ThreadsOfThisProcess()
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId())
            ++count;
    ::CloseHandle(snapshot);
    return count;
}

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// Runs the timed-out requests and checks what they leave: threads, with the counts printed.
template <typename Request>
void CheckLeftovers(Request&& request)
{
    const int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0);
    const SIZE_T bytesBefore = PrivateBytes();
    const int requests = Requests();
    int mostSeen = before;
    for (int i = 0; i < requests; ++i) {
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(request(i), kXmlTimeoutResult);
        EXPECT_LT(::GetTickCount64() - start, static_cast<ULONGLONG>(kTimeoutMs + kSlackMs));
        mostSeen = std::max(mostSeen, ThreadsOfThisProcess());
    }
    EXPECT_LE(mostSeen - before, kMostExtraThreads);
    std::printf("%d timed-out requests: %d threads more at most, %d after, %+.1f MiB private\n", requests,
                mostSeen - before, ThreadsOfThisProcess() - before,
                (static_cast<double>(PrivateBytes()) - static_cast<double>(bytesBefore)) / (1 << 20));
}

ULONGLONG Since(ULONGLONG start)
{
    return ::GetTickCount64() - start;
}

// Polls until the condition holds or the bound has passed.
template <typename Condition>
bool Within(DWORD boundMs, Condition&& condition)
{
    const ULONGLONG start = ::GetTickCount64();
    while (!condition()) {
        if (Since(start) > boundMs)
            return false;
        ::Sleep(50);
    }
    return true;
}

Shape EndlessStatusLine()
{
    Shape shape = ShapedAnswerServer::Document(200, Framing::Length);
    shape.dripHeaders = true;
    shape.dripMs = 200;
    return shape;
}

// Invalidates the window every 100 ms from another thread until it goes.
class Repainter
{
public:
    explicit Repainter(HWND window)
        : m_thread([this, window] {
              while (!m_stop) {
                  ::InvalidateRect(window, nullptr, FALSE);
                  ::Sleep(100);
              }
          })
    {
    }
    ~Repainter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// ---------------------------------------------------------------------------------------------
// XML requests

class XmlLeftoversTest : public XmlRequestTest
{
protected:
    HRESULT Fetch(const ShapedAnswerServer& server, const std::wstring& path)
    {
        CComPtr<IXMLDOMDocument> document;
        return Load(CString(server.Url(L"/" + path).c_str()), document);
    }
};

TEST_F(XmlLeftoversTest, ADrippingServiceHoldsABoundedNumberOfThreadsAndGivesThemBack)
{
    SetLimits(kTimeoutMs, 1u << 20);
    const int before = ThreadsOfThisProcess();
    {
        ShapedAnswerServer server({EndlessStatusLine()});
        CheckLeftovers([&](int i) { return Fetch(server, L"token" + std::to_wstring(i)); });
        // The requests past the bound failed at once, and said why.
        EXPECT_TRUE(LoggedContaining(L"no thread is left"));
    }
    // The service has stopped: every thread left to it ends.
    EXPECT_TRUE(Within(30000, [&] { return ThreadsOfThisProcess() <= before + 1; }))
        << ThreadsOfThisProcess() - before << " threads more than before";
}

TEST_F(XmlLeftoversTest, RefusedLargeAnswersLeaveNoConnectionOpen)
{
    // More answers than closes ran at a time before; a probe sets KV_PROBE_ANSWER_MIB (40).
    wchar_t value[16] = L"";
    const DWORD length = ::GetEnvironmentVariableW(L"KV_PROBE_ANSWER_MIB", value, 16);
    const ULONGLONG size = (length > 0 && length < 16 ? _wtoi(value) : 8) * (1ull << 20);
    SetLimits(XmlRequestTest::kTestTimeoutMs * 6, 1u << 20);
    constexpr int kAnswers = 12;
    ShapedAnswerServer server({ShapedAnswerServer::Document(size, Framing::Length)});
    for (int i = 0; i < kAnswers; ++i)
        EXPECT_EQ(Fetch(server, L"large" + std::to_wstring(i)), kXmlTooLargeResult);
    EXPECT_TRUE(Within(90000, [&] { return server.OpenConnections() == 0; }))
        << server.OpenConnections() << " connections still open";
    std::printf("12 refused answers of %I64u bytes: %.1f MiB sent per answer\n", size,
                static_cast<double>(server.BytesSent()) / kAnswers / (1 << 20));
}

TEST_F(XmlLeftoversTest, AWindowThatNeverValidatesCannotHoldACallPastItsDeadline)
{
    // It starts to validate only long after the deadline, so that a call it holds still ends.
    PaintCountingWindow window(true, kTimeoutMs + 2 * kSlackMs);
    if (!window.Handle())
        GTEST_SKIP() << "no window without a display";
    ::InvalidateRect(window.Handle(), nullptr, FALSE);
    SetLimits(kTimeoutMs, 1u << 20);
    Shape drip = ShapedAnswerServer::Document(200, Framing::Length);
    drip.dripMs = 50;
    ShapedAnswerServer server({drip});
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(Fetch(server, L"painted.xml"), kXmlTimeoutResult);
    EXPECT_LT(Since(start), static_cast<ULONGLONG>(kTimeoutMs + kSlackMs));
    EXPECT_GT(window.Paints(), 0);   // painted while it waited
}

TEST(TransferPump, PumpMessagesReturnsWhileAWindowNeverValidates)
{
    PaintCountingWindow window(true, 2 * kSlackMs);
    if (!window.Handle())
        GTEST_SKIP() << "no window without a display";
    ::InvalidateRect(window.Handle(), nullptr, FALSE);
    const ULONGLONG start = ::GetTickCount64();
    PumpMessages(WM_PAINT, WM_PAINT);
    PumpMessages(0, 0);
    EXPECT_LT(Since(start), static_cast<ULONGLONG>(kSlackMs));
    EXPECT_GT(window.Paints(), 0);
}

TEST_F(XmlLeftoversTest, ARetryAfterAMinuteInTheOfflineBoxTransfersNormally)
{
    // The clock runs a minute ahead while the box is open, as a user who takes a minute would.
    std::atomic<DWORD> ahead{0};
    const ScopedSeam clock{KvSeams::SetTickCountHook, [&] { return ::GetTickCount() + ahead.load(); }};
    int boxes = 0;
    const ScopedSeam box{KvSeams::SetMessageBoxHook, [&](HWND, LPCWSTR, LPCWSTR, UINT type) {
        ++boxes;
        ahead += 60000;
        SetOnline(true);   // the user has reconnected
        return (type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE ? IDRETRY : IDOK;
    }};
    SetLimits(2000, kDefaultMaxXmlAnswerBytes);
    SetOnline(false);
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(Load(StaticUrl(L"<rsp stat=\"ok\"/>"), document, CKvHttpFile::kFlagShowMessages | CKvHttpFile::kFlagCheckOnline),
              S_OK);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(document != nullptr);
}

// ---------------------------------------------------------------------------------------------
// Uploads

class UploadLeftoversTest : public UploadTest
{
protected:
    HRESULT PostTo(const std::wstring& url, const CString& path)
    {
        answer.Release();
        CString target(url.c_str());
        CString filePath(path);
        return file->PostFile(target, filePath, &answer, TRUE, CString(L"multipart/form-data"), 0);
    }
};

TEST_F(UploadLeftoversTest, ADrippingServiceHoldsABoundedNumberOfThreadsAndGivesThemBack)
{
    SetInternetTimeout(static_cast<int>(kTimeoutMs));
    const CString path = MakeFile(L"small.bin", "x");
    const int before = ThreadsOfThisProcess();
    {
        ShapedAnswerServer server({EndlessStatusLine()});
        CheckLeftovers([&](int) { return PostTo(server.Url(L"/upload"), path); });
    }
    EXPECT_TRUE(Within(30000, [&] { return ThreadsOfThisProcess() <= before + 1; }))
        << ThreadsOfThisProcess() - before << " threads more than before";
}

// A host that never reads: with accept, it takes the connection and the body's writes stop
// once the socket's buffers are full; without, its backlog is full already and the connection
// is never made.
class SilentHost
{
public:
    explicit SilentHost(bool accept)
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ListenOnLoopback(m_port);
        if (!accept) {
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<u_short>(m_port));
            for (SOCKET& filler : m_fillers) {
                filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
                u_long nonBlocking = 1;
                ::ioctlsocket(filler, FIONBIO, &nonBlocking);
                ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            }
        }
        m_thread = std::thread([this, accept] {
            const SOCKET client = accept ? AcceptUnlessStopped(m_listener, m_stop) : INVALID_SOCKET;
            while (!m_stop)
                ::Sleep(20);
            if (client != INVALID_SOCKET)
                ::closesocket(client);
        });
    }
    ~SilentHost()
    {
        m_stop = true;
        m_thread.join();
        for (SOCKET filler : m_fillers)
            if (filler != INVALID_SOCKET)
                ::closesocket(filler);
        ::closesocket(m_listener);
        ::WSACleanup();
    }
    std::wstring Url() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/upload"; }

private:
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_fillers[16] = {INVALID_SOCKET};   // more than the listener's backlog
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class SilentHostTest : public UploadLeftoversTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SilentHostTest, AnUploadEndsByTheTimeOutWithTheWindowPainted)
{
    PaintCountingWindow window(false);
    if (!window.Handle())
        GTEST_SKIP() << "no window without a display";
    constexpr DWORD kUploadTimeoutMs = 1500;
    SetInternetTimeout(static_cast<int>(kUploadTimeoutMs));
    const CString path = MakeSparseFile(L"large.bin", 256u << 20);
    SilentHost host(GetParam());
    const int paintsBefore = window.Paints();
    const Repainter repainter(window.Handle());
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(PostTo(host.Url(), path), kXmlTimeoutResult);
    const ULONGLONG took = Since(start);
    EXPECT_LT(took, static_cast<ULONGLONG>(2 * kUploadTimeoutMs + kSlackMs));
    EXPECT_GT(window.Paints() - paintsBefore, 1);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SilentHostTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AcceptsAndNeverReads" : "AcceptsNothing");
                         });

} // namespace
