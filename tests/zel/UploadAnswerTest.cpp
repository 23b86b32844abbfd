// The upload's answer against servers that stall, drip or send far too much: one that never
// completes ends by the time-out, once; one far too large is refused at the answer bound, with
// its memory near it, long before an ample time-out. An upload stopped before its body was
// complete leaves its connection to no later request.
#include "UploadTestSupport.h"

#include "support/TestTimes.h"
#include "zel/KvXmlLimits.h"

#include <psapi.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using kvtest::kAmpleTimeoutMs;
using kvtest::kStallTimeoutMs;
constexpr ULONGLONG kMiB = 1 << 20;

// The highest private bytes of the process while the object lives, above those at its start.
class PrivateBytesPeak
{
public:
    PrivateBytesPeak() : m_start(Now()), m_peak(m_start)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const ULONGLONG now = Now();
                if (now > m_peak)
                    m_peak = now;
                ::Sleep(5);
            }
        });
    }
    ~PrivateBytesPeak() { Stop(); }
    ULONGLONG Growth()
    {
        Stop();
        return m_peak - m_start;
    }

private:
    // The commit charge: the private bytes. Wine keeps no peak of it and leaves PrivateUsage
    // 0, hence the sampling.
    static ULONGLONG Now()
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
        return counters.PagefileUsage;
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    const ULONGLONG m_start;
    std::atomic<ULONGLONG> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

ULONGLONG MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<ULONGLONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

const std::string kAnswer = "<rsp stat=\"ok\"><photoid>7</photoid></rsp>";

RecordingServer::Reply Head(const std::string& headers)
{
    RecordingServer::Reply reply;
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n" + headers + "Connection: close\r\n\r\n";
    return reply;
}

// A case expects the time-out (the server never completes its answer) or the refusal at the
// bound, whose log line starts with `refusal`.
struct AnswerCase {
    const char* name;
    RecordingServer::Reply reply;
    HRESULT expected;
    const wchar_t* refusal;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

std::vector<AnswerCase> AnswerCases()
{
    std::vector<AnswerCase> cases;
    RecordingServer::Reply drip = Head("Content-Length: " + std::to_string(kAnswer.size()) + "\r\n");
    drip.drip = kAnswer;   // a byte a second: each restarts a receive time-out, the whole takes 42 s
    drip.dripEveryMs = 1000;
    cases.push_back({"DripOfAWholeAnswer", drip, kXmlTimeoutResult, nullptr});

    RecordingServer::Reply endless = Head("");
    endless.drip = "<";
    endless.dripEveryMs = 50;
    endless.dripEndless = true;
    cases.push_back({"EndlessDrip", endless, kXmlTimeoutResult, nullptr});

    RecordingServer::Reply headers;
    headers.raw = "HTTP/1.1 200 OK\r\n";
    headers.drip = "X-Slow: a\r\n";   // header lines without an end
    headers.dripEveryMs = 50;
    headers.dripEndless = true;
    cases.push_back({"EndlessHeaderDrip", headers, kXmlTimeoutResult, nullptr});

    RecordingServer::Reply stall;
    stall.stall = true;
    cases.push_back({"NoAnswer", stall, kXmlTimeoutResult, nullptr});

    RecordingServer::Reply cut = Head("Content-Length: 1000\r\n");
    cut.raw += "<rsp stat=\"ok\">";
    cut.drip = "<";
    cut.dripEveryMs = 60000;   // then nothing for longer than the test waits
    cases.push_back({"HeadersAndThenNothing", cut, kXmlTimeoutResult, nullptr});

    RecordingServer::Reply large = Head("Content-Length: 200000000\r\n");
    large.bulkBytes = 200000000;
    cases.push_back({"LargeAnswerWithItsLength", large, kXmlTooLargeResult, L"PostFile: an answer of 200000000 bytes refused"});

    RecordingServer::Reply unannounced = Head("");
    unannounced.bulkBytes = 200000000;
    cases.push_back({"LargeAnswerWithoutLength", unannounced, kXmlTooLargeResult,
                     L"PostFile: an answer of more than 16777216 bytes refused"});
    return cases;
}

class UploadAnswerTest : public UploadTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UploadAnswerTest, EndsWithinTheTimeOutAndNearTheBound)
{
    const bool refusal = GetParam().refusal != nullptr;
    const DWORD timeout = refusal ? kAmpleTimeoutMs : kStallTimeoutMs;
    SetInternetTimeout(static_cast<int>(timeout));
    server.Queue(GetParam().reply);
    const CString path = MakeFile(L"answer.bin", std::string(1000, 'a'));
    CComPtr<IXMLDOMDocument> document;
    CString url = Url(L"/upload");
    CString filePath(path);

    PrivateBytesPeak memory;
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = file->Upload(url, filePath, &document, TRUE, CString(L"multipart/form-data"), 0);
    const ULONGLONG took = MillisecondsSince(start);
    const ULONGLONG growth = memory.Growth();
    std::printf("[ figures  ] %s: %llu ms, private bytes +%llu MiB (time-out %lu ms)\n", GetParam().name, took,
                growth / kMiB, static_cast<unsigned long>(timeout));

    EXPECT_EQ(hr, GetParam().expected) << std::hex << hr;
    EXPECT_FALSE(document);
    if (refusal) {
        // Ended by the bound: its line, and memory near it.
        EXPECT_TRUE(LoggedContaining(GetParam().refusal));
        EXPECT_FALSE(LoggedContaining(L"no complete answer within"));
    } else {
        kvtest::ExpectEndedByOneTimeout(took, timeout);   // a stall once, not twice
        EXPECT_TRUE(LoggedContaining(L"PostFile: no complete answer within " + std::to_wstring(timeout) + L" ms"));
    }
    // The answer bound is 16 MiB; the memory stream may double its block as it grows.
    EXPECT_LT(growth, 48 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Servers, UploadAnswerTest, ::testing::ValuesIn(AnswerCases()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(UploadTest, AnAnswerWithinTheBoundsStillArrives)
{
    SetInternetTimeout(static_cast<int>(kAmpleTimeoutMs));
    RecordingServer::Reply drip = Head("Content-Length: " + std::to_string(kAnswer.size()) + "\r\n");
    drip.drip = kAnswer;
    drip.dripEveryMs = 5;
    server.Queue(drip);
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(UploadFile(document), S_OK);
    EXPECT_EQ(GetXmlValue(document, L"rsp/photoid", L""), CString(L"7"));
}

// ---------------------------------------------------------------------------------------------
// An upload stopped before its body was complete

TEST_F(UploadTest, AStoppedUploadLeavesItsConnectionToNoLaterRequest)
{
    // A later request that got the stopped body's connection would wait for the whole time-out
    // and fail; one of its own is answered at once.
    SetInternetTimeout(static_cast<int>(kAmpleTimeoutMs));
    SetInternetBufferSize(4096);
    SetInternetCallbackTimeout(0);
    const std::string big(1 << 20, 'b');
    // The service keeps its connections for the next request.
    server.Queue(RecordingServer::KeptAlive(200, "<first/>"));
    ASSERT_EQ(Post(MakeFile(L"first.bin", "1")), S_OK);

    // Stopped twice by the user, each time followed by another request to the same service:
    // an XML request, then an upload. Each goes out at once on a connection of its own.
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "XML request" : "upload");
        // The server takes an answer as each request's head arrives and records the request once
        // its body is in or its connection closed: on a busy machine the two requests' threads
        // may come in either order, so both get the same answer and are told apart by what they are.
        const std::string answerText = "<rsp stat=\"ok\"><next/></rsp>";
        file->ResetRequest();
        file->progressAnswer = E_ABORT;
        server.Queue(RecordingServer::KeptAlive(200, answerText));
        const size_t stopped = server.Requests().size();
        EXPECT_EQ(Post(MakeFile(L"big.bin", big)), E_ABORT);

        file->ResetRequest();
        file->progressAnswer = S_OK;
        server.Queue(RecordingServer::KeptAlive(200, answerText));
        if (xml) {
            CString url = Url(L"/services/rest/?method=check");
            CComPtr<IXMLDOMDocument> document;
            EXPECT_EQ(file->LoadXML(url, &document, 0), S_OK);
        } else {
            EXPECT_EQ(Post(MakeFile(L"next.bin", "2")), S_OK);
            if (answer)
                EXPECT_EQ(StreamBytes(answer), answerText);
        }

        ASSERT_TRUE(server.WaitForRequests(stopped + 2));
        const std::vector<RecordingServer::Request> requests = server.Requests();
        ASSERT_EQ(requests.size(), stopped + 2);
        const bool cutFirst = requests[stopped].body.find("big.bin") != std::string::npos;
        const RecordingServer::Request& cut = requests[cutFirst ? stopped : stopped + 1];
        const RecordingServer::Request& next = requests[cutFirst ? stopped + 1 : stopped];
        EXPECT_LT(cut.body.size(), big.size());
        EXPECT_EQ(cut.body.find("HTTP/1.1"), std::string::npos);   // no later request in its body
        EXPECT_NE(next.connection, cut.connection);
        EXPECT_EQ(next.RequestLine().rfind(xml ? "GET /services/rest/" : "POST /upload", 0), 0u) << next.RequestLine();
    }
}

} // namespace
