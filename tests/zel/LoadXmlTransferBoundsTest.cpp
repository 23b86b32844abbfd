// XML requests whose answers are huge, unannounced, chunked or dripped, straight away or only
// when the answer is fetched again as a file: a huge one is refused at the answer bound, long
// before an ample time-out, with memory near the bound; one that never completes ends by the
// time-out, once; none leaves a file behind.
#include "ShapedAnswerServer.h"   // winsock2.h before windows.h
#include "XmlRequestTestSupport.h"
#include "support/MessageOnlyWindow.h"
#include "support/TestTimes.h"
#include "zel/KvGlobal.h"

#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using Framing = ShapedAnswerServer::Framing;
using Shape = ShapedAnswerServer::Shape;

using kvtest::kAmpleTimeoutMs;
using kvtest::kStallTimeoutMs;
constexpr ULONGLONG kBound = 1u << 20;
// What a request may hold beyond the answer bound: the body once as bytes and once as text,
// and the parser's own.
constexpr SIZE_T kMemoryAllowance = 8 * kBound + (24u << 20);

IXMLDOMDocument* const kUntouched = reinterpret_cast<IXMLDOMDocument*>(static_cast<INT_PTR>(0x5eed));

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// The highest private bytes seen while the work ran, above what the process held before.
template <typename Work>
SIZE_T PeakGrowthDuring(Work&& work)
{
    const SIZE_T before = PrivateBytes();
    std::atomic<bool> done{false};
    std::atomic<SIZE_T> peak{before};
    std::thread watcher([&] {
        while (!done) {
            peak = std::max<SIZE_T>(peak, PrivateBytes());
            ::Sleep(2);
        }
    });
    work();
    done = true;
    watcher.join();
    peak = std::max<SIZE_T>(peak, PrivateBytes());
    return peak - before;
}

class LoadXmlTransferBoundsTest : public XmlRequestTest
{
protected:
    void SetUp() override
    {
        XmlRequestTest::SetUp();
        SetLimits(kAmpleTimeoutMs, kBound);
    }

    // LoadXML of the server's answer under the name; the time it took and the memory it grew by.
    HRESULT Fetch(const ShapedAnswerServer& server, const std::wstring& name)
    {
        EXPECT_TRUE(server.IsRunning());
        CString url(server.Url(L"/" + name + L"?auth_token=72157-secret").c_str());
        HRESULT hr = E_UNEXPECTED;
        const ULONGLONG start = ::GetTickCount64();
        growth = PeakGrowthDuring([&] { hr = file->LoadXML(url, &document, 0); });
        took = ::GetTickCount64() - start;
        return hr;
    }
    // Where the fallback puts its copy of the answer.
    static CString CopyPath(const std::wstring& name)
    {
        return GetSpecialFolderPath(CSIDL_INTERNET_CACHE) + CString(name.c_str());
    }
    static bool Exists(const CString& path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

    // The request failed as expected, left the caller's pointer alone and held memory near the
    // bound.
    void ExpectBounded(HRESULT hr, HRESULT expected)
    {
        EXPECT_EQ(hr, expected) << std::hex << hr;
        EXPECT_EQ(document, kUntouched);
        EXPECT_LT(growth, kMemoryAllowance) << "grew by " << growth << " bytes";
        std::printf("took %llu ms, peak private bytes +%.1f MB\n", took, growth / 1048576.0);
    }
    // ... by the bound, long before the time-out.
    void ExpectRefused(HRESULT hr, const std::wstring& line)
    {
        ExpectBounded(hr, kXmlTooLargeResult);
        EXPECT_TRUE(LoggedContaining(line));
        EXPECT_FALSE(LoggedContaining(L"no complete answer within"));
    }
    // ... by the time-out, once.
    void ExpectTimedOut(HRESULT hr, DWORD timeoutMs)
    {
        ExpectBounded(hr, kXmlTimeoutResult);
        kvtest::ExpectEndedByOneTimeout(took, timeoutMs);
        EXPECT_TRUE(LoggedContaining(L"LoadXML: no complete answer within " + std::to_wstring(timeoutMs) + L" ms"));
    }

    IXMLDOMDocument* document = kUntouched;
    ULONGLONG took = 0;
    SIZE_T growth = 0;
};

// ---------------------------------------------------------------------------------------------
// Large answers

struct LargeCase {
    const char* name;
    Framing framing;
    bool endless;
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class LoadXmlLargeAnswerTest : public LoadXmlTransferBoundsTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LoadXmlLargeAnswerTest, IsRefusedWithinTheTimeoutAndNearTheBound)
{
    Shape large = ShapedAnswerServer::Document(100000000, GetParam().framing);
    large.endless = GetParam().endless;
    ShapedAnswerServer server({large});
    const HRESULT hr = Fetch(server, L"large.xml");
    ExpectRefused(hr, L"bytes refused");
    EXPECT_FALSE(LoggedContaining(L"fetching a downloaded copy"));   // a copy would be as large
    EXPECT_FALSE(LoggedContaining(L"72157-secret"));
    EXPECT_LT(server.BytesSent(), 100000000u);
}

const LargeCase kLargeCases[] = {
    {"Announced", Framing::Length, false},
    {"Unannounced", Framing::Close, false},
    {"Chunked", Framing::Chunked, false},
    {"EndlessChunked", Framing::Chunked, true},   // at full speed: even closing must not wait for its end
};

INSTANTIATE_TEST_SUITE_P(Framings, LoadXmlLargeAnswerTest, ::testing::ValuesIn(kLargeCases),
                         [](const ::testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

TEST_F(LoadXmlTransferBoundsTest, AnAnswerWithinTheBoundIsReadInEveryFraming)
{
    for (Framing framing : {Framing::Length, Framing::Close, Framing::Chunked}) {
        ShapedAnswerServer server({ShapedAnswerServer::Document(kBound - 1000, framing)});
        CComPtr<IXMLDOMDocument> loaded;
        CString url(server.Url(L"/fits.xml").c_str());
        ASSERT_EQ(file->LoadXML(url, &loaded, 0), S_OK) << static_cast<int>(framing);
        EXPECT_EQ(GetXmlValue(loaded, L"rsp/@stat", L""), CString(L"ok"));
    }
}

// A line that never ends: the headers', or a chunk size.
Shape LineDripped(bool headers)
{
    Shape shape = ShapedAnswerServer::Document(200, headers ? Framing::Length : Framing::Chunked);
    shape.dripMs = 20;
    shape.dripHeaders = headers;
    shape.dripChunkSize = !headers;
    return shape;
}

TEST_F(LoadXmlTransferBoundsTest, LinesDrippedWithoutEndEndAtTheDeadline)
{
    SetLimits(kStallTimeoutMs, kBound);
    for (bool headers : {true, false}) {
        SCOPED_TRACE(headers ? "headers" : "chunk size");
        ShapedAnswerServer server({LineDripped(headers)});
        const HRESULT hr = Fetch(server, headers ? L"headers.xml" : L"chunk-size.xml");
        ExpectTimedOut(hr, kStallTimeoutMs);
    }
}

// 200 bytes a byte at a time: each restarts a receive time-out, and the whole would take 40 s.
Shape SlowDrip()
{
    Shape drip = ShapedAnswerServer::Document(200, Framing::Length);
    drip.dripMs = 200;
    return drip;
}

TEST_F(LoadXmlTransferBoundsTest, ADrippedAnswerEndsAtTheDeadline)
{
    SetLimits(kStallTimeoutMs, kBound);
    ShapedAnswerServer server({SlowDrip()});
    const HRESULT hr = Fetch(server, L"drip.xml");
    ExpectTimedOut(hr, kStallTimeoutMs);
}

// Whether the request was still waiting when the window answered.
std::atomic<bool> g_requestWaits{false};
std::atomic<bool> g_answeredWhileWaiting{false};

LRESULT CALLBACK AnsweringWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return ::DefWindowProcW(window, message, wParam, lParam);
    g_answeredWhileWaiting = g_requestWaits.load();
    return 42;
}

TEST_F(LoadXmlTransferBoundsTest, WhileARequestWaitsMessagesSentToTheCallersWindowsAreAnswered)
{
    const HWND window = CreateMessageOnlyWindow(L"KvTransferBoundsTest", AnsweringWindowProc);
    if (window == nullptr)
        GTEST_SKIP() << "no window without a display";

    // The message goes out once the server has the request, whose answer never completes.
    SetLimits(kStallTimeoutMs, kBound);
    ShapedAnswerServer server({SlowDrip()});
    g_answeredWhileWaiting = false;
    std::atomic<LRESULT> answer{0};
    std::thread sender([&] {
        if (!kvtest::WaitUntil([&] { return server.Requests() > 0; }))
            return;
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_BLOCK, kAmpleTimeoutMs, &result))
            answer = static_cast<LRESULT>(result);
    });
    g_requestWaits = true;
    EXPECT_EQ(Fetch(server, L"waiting.xml"), kXmlTimeoutResult);
    g_requestWaits = false;
    // A message not answered during the request is answered here, for the sender to end.
    kvtest::WaitUntil([&] {
        kvtest::PumpMessages();
        return answer != 0;
    });
    sender.join();
    ::DestroyWindow(window);
    EXPECT_EQ(answer.load(), 42);
    EXPECT_TRUE(g_answeredWhileWaiting) << "answered only once the request had ended";
}

// ---------------------------------------------------------------------------------------------
// The fallback: the first answer is no XML, so the answer is fetched again as a file

// The fallback's time-out when it is expected: the first request, quick alone, must be done
// well before it, so that the fallback is taken within the same deadline.
constexpr DWORD kFallbackStallMs = 10000;

struct FallbackCase {
    const char* name;
    Shape second;       // what the fallback's requests get
    bool large;         // refused at the bound; else it never completes
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

Shape Dripped(ULONGLONG size, bool endless)
{
    Shape shape = ShapedAnswerServer::Document(size, endless ? Framing::Close : Framing::Length);
    shape.dripMs = 20;
    shape.endless = endless;
    return shape;
}

class LoadXmlFallbackBoundsTest : public LoadXmlTransferBoundsTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(LoadXmlFallbackBoundsTest, EndsWithinTheTimeoutAndLeavesNoFile)
{
    const std::wstring name = L"fallback-" + std::wstring(GetParam().name, GetParam().name + strlen(GetParam().name)) + L".xml";
    ::DeleteFileW(CopyPath(name));
    if (!GetParam().large)
        SetLimits(kFallbackStallMs, kBound);
    ShapedAnswerServer server({ShapedAnswerServer::Garbage(), GetParam().second});
    const HRESULT hr = Fetch(server, name);
    if (GetParam().large)
        ExpectRefused(hr, L"bytes or more refused");
    else
        ExpectTimedOut(hr, kFallbackStallMs);   // one deadline for both requests
    EXPECT_TRUE(LoggedContaining(L"fetching a downloaded copy"));
    EXPECT_GE(server.Requests(), 2);
    EXPECT_FALSE(Exists(CopyPath(name)));
    ::DeleteFileW(CopyPath(name));
}

const FallbackCase kFallbackCases[] = {
    {"Drip", Dripped(1000, false), false},   // would take 20 s
    {"EndlessDrip", Dripped(0, true), false},
    {"LargeAnnounced", ShapedAnswerServer::Document(300000000, Framing::Length), true},
    {"LargeUnannounced", ShapedAnswerServer::Document(300000000, Framing::Close), true},
    {"LargeChunked", ShapedAnswerServer::Document(300000000, Framing::Chunked), true},
    {"HeadersDripped", LineDripped(true), false},
    {"ChunkSizeDripped", LineDripped(false), false},
};

INSTANTIATE_TEST_SUITE_P(Answers, LoadXmlFallbackBoundsTest, ::testing::ValuesIn(kFallbackCases),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

TEST_F(LoadXmlTransferBoundsTest, AFallbackThatDoesNotParseLeavesNoFile)
{
    const std::wstring name = L"fallback-unparsed.xml";
    ShapedAnswerServer server({ShapedAnswerServer::Garbage()});
    EXPECT_EQ(Fetch(server, name), E_FAIL);
    EXPECT_TRUE(LoggedContaining(L"fetching a downloaded copy"));
    EXPECT_FALSE(Exists(CopyPath(name)));
    ::DeleteFileW(CopyPath(name));
}

TEST_F(LoadXmlTransferBoundsTest, AFallbackThatParsesHandsOutItsDocument)
{
    const std::wstring name = L"fallback-good.xml";
    ShapedAnswerServer server({ShapedAnswerServer::Garbage(), ShapedAnswerServer::Document(1000, Framing::Length)});
    CString url(server.Url(L"/" + name).c_str());
    CComPtr<IXMLDOMDocument> loaded;
    ASSERT_EQ(file->LoadXML(url, &loaded, 0), S_OK);
    EXPECT_EQ(GetXmlValue(loaded, L"rsp/@stat", L""), CString(L"ok"));
    EXPECT_FALSE(Exists(CopyPath(name)));
}

} // namespace
