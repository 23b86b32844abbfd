// XML requests whose answers are huge, unannounced, chunked or dripped, straight away or only
// when the answer is fetched again as a file: each ends within the time-out, with memory near
// the answer bound, and leaves no file behind.
#include "ShapedAnswerServer.h"   // winsock2.h before windows.h
#include "XmlRequestTestSupport.h"
#include "support/MessageOnlyWindow.h"
#include "zel/KvGlobal.h"

#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using Framing = ShapedAnswerServer::Framing;
using Shape = ShapedAnswerServer::Shape;

constexpr DWORD kTimeoutMs = 1500;
constexpr ULONGLONG kBound = 1u << 20;
// What the machine may add to the time-out under load.
constexpr DWORD kSlackMs = 3000;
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
        SetLimits(kTimeoutMs, kBound);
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

    void ExpectBounded(HRESULT hr)
    {
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_EQ(document, kUntouched);
        EXPECT_LT(took, kTimeoutMs + kSlackMs);
        EXPECT_LT(growth, kMemoryAllowance) << "grew by " << growth << " bytes";
        std::printf("took %llu ms, peak private bytes +%.1f MB\n", took, growth / 1048576.0);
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
    EXPECT_EQ(hr, kXmlTooLargeResult);
    ExpectBounded(hr);
    EXPECT_TRUE(LoggedContaining(L"bytes refused"));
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
    for (bool headers : {true, false}) {
        ShapedAnswerServer server({LineDripped(headers)});
        const HRESULT hr = Fetch(server, headers ? L"headers.xml" : L"chunk-size.xml");
        ExpectBounded(hr);
    }
}

TEST_F(LoadXmlTransferBoundsTest, ADrippedAnswerEndsAtTheDeadline)
{
    Shape drip = ShapedAnswerServer::Document(200, Framing::Length);
    drip.dripMs = 50;
    ShapedAnswerServer server({drip});
    const HRESULT hr = Fetch(server, L"drip.xml");
    EXPECT_EQ(hr, kXmlTimeoutResult);
    ExpectBounded(hr);
    EXPECT_GE(took, kTimeoutMs - 100);
    EXPECT_TRUE(LoggedContaining(L"LoadXML: no complete answer within " + std::to_wstring(kTimeoutMs) + L" ms"));
}

LRESULT CALLBACK AnsweringWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_APP ? 42 : ::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(LoadXmlTransferBoundsTest, WhileARequestWaitsMessagesSentToTheCallersWindowsAreAnswered)
{
    const HWND window = CreateMessageOnlyWindow(L"KvTransferBoundsTest", AnsweringWindowProc);
    if (window == nullptr)
        GTEST_SKIP() << "no window without a display";

    Shape drip = ShapedAnswerServer::Document(200, Framing::Length);
    drip.dripMs = 50;
    ShapedAnswerServer server({drip});
    ULONGLONG answeredAfter = 0;
    LRESULT answer = 0;
    std::thread sender([&] {
        ::Sleep(300);
        const ULONGLONG start = ::GetTickCount64();
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_BLOCK, 5000, &result))
            answer = static_cast<LRESULT>(result);
        answeredAfter = ::GetTickCount64() - start;
    });
    EXPECT_EQ(Fetch(server, L"waiting.xml"), kXmlTimeoutResult);
    sender.join();
    ::DestroyWindow(window);
    EXPECT_EQ(answer, 42);
    EXPECT_LT(answeredAfter, 500u);   // not only once the request had ended
}

// ---------------------------------------------------------------------------------------------
// The fallback: the first answer is no XML, so the answer is fetched again as a file

struct FallbackCase {
    const char* name;
    Shape second;       // what the fallback's requests get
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
    ShapedAnswerServer server({ShapedAnswerServer::Garbage(), GetParam().second});
    const HRESULT hr = Fetch(server, name);
    ExpectBounded(hr);
    EXPECT_TRUE(LoggedContaining(L"fetching a downloaded copy"));
    EXPECT_GE(server.Requests(), 2);
    EXPECT_FALSE(Exists(CopyPath(name)));
    ::DeleteFileW(CopyPath(name));
}

const FallbackCase kFallbackCases[] = {
    {"Drip", Dripped(400, false)},
    {"EndlessDrip", Dripped(0, true)},
    {"LargeAnnounced", ShapedAnswerServer::Document(300000000, Framing::Length)},
    {"LargeUnannounced", ShapedAnswerServer::Document(300000000, Framing::Close)},
    {"LargeChunked", ShapedAnswerServer::Document(300000000, Framing::Chunked)},
    {"HeadersDripped", LineDripped(true)},
    {"ChunkSizeDripped", LineDripped(false)},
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
