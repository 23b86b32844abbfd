// The resumable download and the remote-file queries against a recording server in the test
// process: every download first asks for the file's status (one answer), then fetches it (the
// next answer).
#include "RecordingServer.h"
#include "XmlTestSupport.h"

#include "app/CKorvaZELApp.h"
#include "support/CStringPrinter.h"
#include "support/PrivateCurrentUser.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"
#include "zel/KvHttpFile.h"
#include "zel/KvSettings.h"
#include "zel/KvSystemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The tests expect this result in two cases: a body that ends before its announced length, and a
// download that the online check stops before it sends a request.
constexpr HRESULT kIncomplete = static_cast<HRESULT>(0x800C04C6);

// Stands in for a caller that watches a download: it notes the percentages reported and gives back
// the answer the test has chosen. Set progressAnswer before the download starts, as it is returned
// from the first call on.
class CDownloadTestHttpFile final : public CKvHttpFile
{
public:
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override { return KvDestroy(this, flags); }

    // What this returns goes back into the running download: S_OK lets it go on, a failure code
    // such as E_ABORT ends it and becomes its result.
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override
    {
        EXPECT_EQ(source, this);
        EXPECT_EQ(maximum, 100);
        progress.push_back(percent);
        return progressAnswer;
    }

    std::vector<int> progress;
    HRESULT progressAnswer = S_OK;
};

// The pattern repeats after 256 bytes, so pieces taken from different offsets of a test body
// differ. Byte 0 is 3, byte 200 is 1403 & 0xff = 123 and byte 400 is 2803 & 0xff = 243. A part
// written at the wrong one of these places therefore shows when the file is compared.
std::string Body(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xff);
    return bytes;
}

using Reply = RecordingServer::Reply;

// The text in extra goes among the headers as it stands, so a caller ends each header line in it
// with its own CR LF.
Reply Whole(const std::string& body, const std::string& extra = std::string())
{
    return RecordingServer::Answer(200, body, "application/octet-stream", extra);
}

// A 206 answer with the body from byte first on.
Reply Part(const std::string& body, size_t first)
{
    // The last position in Content-Range is inclusive, hence the minus 1. For a body of 1000 bytes
    // and first = 400 the header says "bytes 400-999/1000" and 600 bytes follow; first = 0 gives
    // "bytes 0-999/1000" with the whole body, still as a 206.
    const std::string range = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(body.size() - 1)
                              + "/" + std::to_string(body.size()) + "\r\n";
    return RecordingServer::Answer(206, body.substr(first), "application/octet-stream", range);
}

// Headers that announce length bytes, followed by the body as given.
Reply Raw(const std::string& status, const std::string& headers, const std::string& body)
{
    Reply reply;
    // No length is added here. With empty headers the client learns the end of the body from the
    // closing connection; with a Content-Length larger than the body the same close looks like a
    // broken transfer.
    reply.raw = "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
    return reply;
}

// Gives each test a private user's registry, a server of its own and an empty folder for the
// downloads. A test queues its answers first and then calls Fetch, since the server hands them out
// in the order they were queued.
class DownloadTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        // Checked before the profile is named and the settings below are made: a failed
        // redirection ends the setup here, and the test body does not run against the real user's
        // profile.
        ASSERT_TRUE(user.Redirected());
        app.SetRegistryKey(CKorvaZELApp::kRegistryKey);
        app.SetProfileName(CKorvaZELApp::kProfileName);
        // With no pause between progress calls and a buffer of 2048 bytes, the number of calls
        // follows from the size: 10000 bytes come as four full chunks and one of 1808, so at least
        // five calls.
        SetInternetCallbackTimeout(0);
        SetInternetBufferSize(2048);
        ASSERT_NE(server.Port(), 0);
        file.reset(new CDownloadTestHttpFile);
        wchar_t temp[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes that run at the same time out of each other's files.
        // The closing backslash is needed, because Local and Clean append a name or a pattern
        // directly.
        folder = std::wstring(temp) + L"kvdl" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // An earlier process with the same id may have left files behind, and a leftover data.bin
        // would turn a plain download into a resumed one.
        Clean();
    }
    void TearDown() override
    {
        // Released before the folder is cleared, so that no file the object may still hold open
        // blocks the deletion, and while the server and the application object still exist.
        file.reset();
        Clean();
        ::RemoveDirectoryW(folder.c_str());
        XmlTest::TearDown();
    }
    // Deletes the files and passes over directories, which also covers the entries "." and "..".
    // It has to run before RemoveDirectoryW, which removes an empty folder only.
    void Clean() const
    {
        WIN32_FIND_DATAW found;
        const HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        // FindFirstFileW has already delivered the first entry, so the body runs once before the
        // next one is asked for.
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((folder + found.cFileName).c_str());
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }

    CString Url(const std::wstring& path) const { return CString(server.Url(path).c_str()); }
    std::wstring Local(const std::wstring& name) const { return folder + name; }

    void WriteLocal(const std::wstring& name, const std::string& bytes) const
    {
        // CREATE_ALWAYS empties an existing file, so writing 400 bytes over a file of 1000 leaves
        // exactly 400.
        const HANDLE handle = ::CreateFileW(Local(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed assertion leaves just this helper: the test is marked as failed but goes on
        // after the call.
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(handle);
    }
    // A file that cannot be opened gives "<missing>", not an empty string, so a test can tell a
    // file that was emptied from one that is not there.
    static std::string ReadLocal(const std::wstring& path)
    {
        std::string bytes;
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return "<missing>";
        char chunk[4096];
        DWORD read = 0;
        while (::ReadFile(handle, chunk, sizeof(chunk), &read, nullptr) && read != 0)
            bytes.append(chunk, read);
        ::CloseHandle(handle);
        return bytes;
    }

    // The member path goes both ways: it carries the wanted name in, empty to have the name taken
    // from the URL, and holds the file's full path afterwards. Url and folder are copied because
    // Download takes them as variables it may change.
    HRESULT Fetch(const CString& url, const CString& name = CString(), BOOL deleteFirst = FALSE)
    {
        CString target(url);
        CString into(folder.c_str());
        path = name;
        return file->Download(target, into, deleteFirst, &path, 0);
    }

    std::vector<RecordingServer::Request> Requests() const { return server.Requests(); }

    // The object is reference counted, so the smart pointer gives back the fixture's reference
    // with Release where it would otherwise use delete.
    struct Releaser {
        void operator()(CDownloadTestHttpFile* object) const { object->Release(); }
    };

    // The order of these members matters. The redirection of the user's registry is made before
    // the application object and undone after it, since members are destroyed in reverse order.
    PrivateCurrentUser user;
    CKorvaZELApp app;
    RecordingServer server;
    std::unique_ptr<CDownloadTestHttpFile, Releaser> file;
    std::wstring folder;
    CString path;
};

} // namespace

TEST_F(DownloadTest, AWholeFileArrivesWithProgressAndItsPath)
{
    const std::string body = Body(10000);
    server.Queue(Whole(body));
    server.Queue(Whole(body));
    ASSERT_EQ(S_OK, Fetch(Url(L"/files/data.bin")));
    EXPECT_EQ(CString(Local(L"data.bin").c_str()), path);
    EXPECT_EQ(body, ReadLocal(Local(L"data.bin")));
    const CKvHttpFile::CTransferState& state = file->GetTransferState();
    EXPECT_EQ(10000u, state.m_nBytesDone);
    EXPECT_EQ(10000u, state.m_nBytesTotal);
    EXPECT_EQ(100u, state.m_nPercent);
    ASSERT_FALSE(file->progress.empty());
    EXPECT_EQ(100, file->progress.back());
    EXPECT_GE(file->progress.size(), 5u);   // one per chunk of 2 KiB
    ASSERT_EQ(2u, Requests().size());
    // Request 0 is the status query. The folder held no data.bin, so the fetch asks for no range.
    EXPECT_EQ("", Requests()[1].Header("Range"));
}

TEST_F(DownloadTest, AnEmptyURLRepeatsThePreviousOneAfresh)
{
    const std::string body = Body(1000);
    server.Queue(Whole(body));
    server.Queue(Whole(body));
    ASSERT_EQ(S_OK, Fetch(Url(L"/files/data.bin")));
    // Cut to 400 bytes, the file would be resumed with a range if its URL were given again. With
    // an empty URL it must come whole, which makes this the case that tells the two apart.
    WriteLocal(L"data.bin", body.substr(0, 400));
    // One answer is enough here, as there is no status query to use up another.
    server.Queue(Whole(body));
    CString none;
    CString noFolder;
    CString name(L"data.bin");
    ASSERT_EQ(S_OK, file->Download(none, noFolder, FALSE, &name, 0));
    // No status query for an empty URL, no range: the file comes whole.
    ASSERT_EQ(3u, Requests().size());
    EXPECT_EQ("GET /files/data.bin HTTP/1.1", Requests()[2].RequestLine());
    EXPECT_EQ("", Requests()[2].Header("Range"));
    EXPECT_EQ(body, ReadLocal(Local(L"data.bin")));
    EXPECT_EQ(CString(Local(L"data.bin").c_str()), name);
}

// The file object is new, so there is no previous URL to fall back on. The second call fails
// although the first one named a folder: a refused call leaves no folder behind for the next.
TEST_F(DownloadTest, NoURLOrNoFolderAtAllFailsAndLeavesTheName)
{
    CString none;
    CString into(folder.c_str());
    CString name(L"keep");
    EXPECT_EQ(E_FAIL, file->Download(none, into, FALSE, &name, 0));
    CString url = Url(L"/x");
    CString noFolder;
    EXPECT_EQ(E_FAIL, file->Download(url, noFolder, FALSE, &name, 0));
    EXPECT_EQ(CString(L"keep"), name);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(DownloadTest, WithoutASizeThereIsNoProgressAndTheTotalIsWhatCame)
{
    const std::string body = Body(5000);
    // The failed status query does not end the download, it just leaves the size unknown. The
    // fetch has no Content-Length either, so no percentage can be worked out, and the total is set
    // to the 5000 bytes received.
    server.Queue(RecordingServer::Answer(500, "no"));
    server.Queue(Raw("200 OK", "", body));
    ASSERT_EQ(S_OK, Fetch(Url(L"/files/unsized.bin")));
    EXPECT_TRUE(file->progress.empty());
    EXPECT_EQ(5000u, file->GetTransferState().m_nBytesTotal);
    EXPECT_EQ(body, ReadLocal(Local(L"unsized.bin")));
}

TEST_F(DownloadTest, ABrokenConnectionEndsIncompleteAndKeepsWhatCame)
{
    const std::string body = Body(1000);
    server.Queue(Whole(body));
    server.Queue(Raw("200 OK", "Content-Length: 1000\r\n", body.substr(0, 300)));
    EXPECT_EQ(kIncomplete, Fetch(Url(L"/files/data.bin")));
    EXPECT_EQ(body.substr(0, 300), ReadLocal(Local(L"data.bin")));
    EXPECT_EQ(CString(Local(L"data.bin").c_str()), path);
    // The percentage ends at 100 although 300 of 1000 bytes came, so it does not tell a whole file
    // from a broken one; the result does.
    EXPECT_EQ(100u, file->GetTransferState().m_nPercent);
}

TEST_F(DownloadTest, AStalledServerEndsWithinTheTimeout)
{
    SetInternetTimeout(static_cast<int>(kvtest::kStallTimeoutMs));
    // The status query is answered at once, so the time measured holds a single stall, that of the
    // fetch.
    server.Queue(Whole(Body(1000)));
    Reply stall;
    stall.stall = true;
    server.Queue(stall);
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_TRUE(FAILED(Fetch(Url(L"/files/data.bin"))));
    kvtest::ExpectEndedByOneTimeout(::GetTickCount64() - start, kvtest::kStallTimeoutMs);
}

TEST_F(DownloadTest, ANegativeProgressAnswerEndsTheDownloadWithIt)
{
    const std::string body = Body(10000);
    file->progressAnswer = E_ABORT;
    server.Queue(Whole(body));
    server.Queue(Whole(body));
    EXPECT_EQ(E_ABORT, Fetch(Url(L"/files/data.bin")));
    EXPECT_EQ(1u, file->progress.size());
    // A chunk is written before its progress is reported. The first call refuses, so one chunk of
    // 2048 bytes is in the file and no second call follows.
    EXPECT_EQ(body.substr(0, 2048), ReadLocal(Local(L"data.bin")));
}

TEST_F(DownloadTest, AnErrorStatusFails)
{
    server.Queue(RecordingServer::Answer(404, "gone"));
    server.Queue(RecordingServer::Answer(404, "gone"));
    EXPECT_EQ(E_FAIL, Fetch(Url(L"/files/data.bin")));
    // The path is worked out before the fetch fails, so the caller gets it even with an error
    // result.
    EXPECT_EQ(CString(Local(L"data.bin").c_str()), path);
}


// ---------------------------------------------------------------------------------------------
// A download that finds the file, or part of it, in the folder already

namespace {

// One situation in the folder and the server's answers to it. The sizes of answers and ranges go
// together: each answer serves one request after the status query, and both are empty when no
// fetch is expected.
struct ResumeCase
{
    const char* name;
    // The other 400 bytes have the size of a true beginning but not its content, so old bytes left
    // in front of the new ones would show in the comparison.
    enum Found { kFirst400Bytes, kOther400Bytes, kWholeFile } found;   // what lies in the folder
    BOOL deleteFirst;
    std::vector<int> answers;        // after the status answer: -1 the whole file, else a 206 from that byte on
    HRESULT result;
    // An empty string stands for a request without a Range header.
    std::vector<std::string> ranges; // the Range header of each request after the status request
    bool wholeFileAfter;             // else the file is left empty
};

// The test library finds this by argument-dependent lookup, so it has to stay in the namespace of
// its type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

const std::string kResumedBody = Body(1000);

// Take the answers {200, -1}: 400 of 1000 bytes are there, so the first request asks for
// "bytes=400-". The answer covers 200-999, which does not join on at 400, so it is dropped and a
// second request without a range brings the whole file. With {200, 200} the second answer does not
// start at byte 0 either, and the download gives up.
const ResumeCase kResumeCases[] = {
    // The answer's body starts at byte 400: appended as it comes, nothing skipped.
    {"APartialFileIsResumedWithARangeAnd206", ResumeCase::kFirst400Bytes, FALSE, {400}, S_OK, {"bytes=400-"}, true},
    {"AResumeAnsweredWith200StartsTheFileAfresh", ResumeCase::kOther400Bytes, FALSE, {-1}, S_OK, {"bytes=400-"}, true},
    {"A206WithAnotherRangeIsFetchedAfresh", ResumeCase::kFirst400Bytes, FALSE, {200, -1}, S_OK, {"bytes=400-", ""}, true},
    {"ACompleteFileIsNotFetchedAgain", ResumeCase::kWholeFile, FALSE, {}, S_OK, {}, true},
    {"DeleteFirstStartsAPartialFileAfresh", ResumeCase::kOther400Bytes, TRUE, {-1}, S_OK, {""}, true},
    // Emptied, nothing misplaced written.
    {"AnotherRangeAgainOnTheFreshRequestFails", ResumeCase::kFirst400Bytes, FALSE, {200, 200}, E_FAIL,
     {"bytes=400-", ""}, false},
    {"A206FromTheFirstByteOnTheFreshRequestIsTheWholeFile", ResumeCase::kFirst400Bytes, FALSE, {200, 0}, S_OK,
     {"bytes=400-", ""}, true},
};

class DownloadResumeTest : public DownloadTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(DownloadResumeTest, FetchesWhatIsMissing)
{
    const ResumeCase& c = GetParam();
    const std::string& body = kResumedBody;
    WriteLocal(L"data.bin", c.found == ResumeCase::kFirst400Bytes ? body.substr(0, 400)
                            : c.found == ResumeCase::kOther400Bytes ? std::string(400, 'x')
                                                                     : body);
    // The status answer announces 1000 bytes. Against that size a file of 400 counts as partial
    // and one of 1000 as complete.
    server.Queue(Whole(body));
    for (const int first : c.answers)
        server.Queue(first < 0 ? Whole(body) : Part(body, static_cast<size_t>(first)));
    ASSERT_EQ(c.result, Fetch(Url(L"/files/data.bin"), CString(), c.deleteFirst));
    const std::vector<RecordingServer::Request> requests = Requests();
    // This has to stop the test on a mismatch, because the loop below indexes the requests by the
    // expected ranges.
    ASSERT_EQ(1 + c.ranges.size(), requests.size());
    for (size_t i = 0; i < c.ranges.size(); ++i)
        EXPECT_EQ(c.ranges[i], requests[1 + i].Header("Range")) << "request " << 1 + i;
    EXPECT_EQ(c.wholeFileAfter ? body : std::string(), ReadLocal(Local(L"data.bin")));
    // These hold for the file that was already complete too: it counts as 1000 bytes done and 100
    // percent although nothing was fetched.
    if (c.result == S_OK) {
        EXPECT_EQ(CString(Local(L"data.bin").c_str()), path);
        EXPECT_EQ(1000u, file->GetTransferState().m_nBytesDone);
        EXPECT_EQ(100u, file->GetTransferState().m_nPercent);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadResumeTest, ::testing::ValuesIn(kResumeCases),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The name the file gets in the folder

struct LocalNameCase
{
    const char* name;
    LPCWSTR urlPath;
    LPCWSTR local;
};

void PrintTo(const LocalNameCase& c, std::ostream* os) { *os << c.name; }

// The path "/" ends without a name, so a fixed one is used. "nul" is a device name on Windows:
// opened as it stands, it would swallow the bytes and leave no file, hence the underscore in
// front.
const LocalNameCase kLocalNameCases[] = {
    {"AURLWithoutFileNameGivesTempTmp", L"/", L"Temp.tmp"},
    {"ANameFromTheServerStaysAPlainNameInTheFolder", L"/files/nul", L"_nul"},
};

class DownloadNameTest : public DownloadTest, public ::testing::WithParamInterface<LocalNameCase> {};

TEST_P(DownloadNameTest, TheFileArrivesUnderItsLocalName)
{
    const LocalNameCase& c = GetParam();
    server.Queue(Whole("abc"));
    server.Queue(Whole("abc"));
    ASSERT_EQ(S_OK, Fetch(Url(c.urlPath)));
    EXPECT_EQ(CString(Local(c.local).c_str()), path);
    EXPECT_EQ("abc", ReadLocal(Local(c.local)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadNameTest, ::testing::ValuesIn(kLocalNameCases),
                         [](const ::testing::TestParamInfo<LocalNameCase>& info) { return std::string(info.param.name); });

} // namespace

// ---------------------------------------------------------------------------------------------

struct CNameCase
{
    LPCWSTR given;
    LPCWSTR plain;
};

// Goes through the library's own printer, as a narrow stream has no readable output for a wide
// string.
void PrintTo(const CNameCase& c, std::ostream* os) { *os << testing::PrintToString(std::wstring(c.given)); }

class PlainFileNameTest : public ::testing::TestWithParam<CNameCase> {};

TEST_P(PlainFileNameTest, KeepsOnlyAPlainName)
{
    EXPECT_EQ(CString(GetParam().plain), CKvHttpFile::PlainFileName(GetParam().given));
}

// The part after the last slash of either kind counts. A colon or another character that file
// names may not hold becomes an underscore, one for one, so the six in the last case give six.
// Dots and blanks at the end go, which leaves nothing of "..". Device names get an underscore in
// front, with an extension as well; COM10 and console merely begin like one and stay.
const CNameCase kNameCases[] = {
    {L"data.bin", L"data.bin"},
    {L"..\\..\\evil.txt", L"evil.txt"},
    {L"a/b/c.txt", L"c.txt"},
    {L"C:\\Windows\\win.ini", L"win.ini"},
    {L"C:evil.txt", L"C_evil.txt"},
    {L"file.txt:stream", L"file.txt_stream"},
    {L"..", L""},
    {L".", L""},
    {L"  ", L""},
    {L"name. . ", L"name"},
    {L"CON", L"_CON"},
    {L"nul.txt", L"_nul.txt"},
    {L"com1", L"_com1"},
    {L"LPT9.log", L"_LPT9.log"},
    {L"COM10", L"COM10"},
    {L"console", L"console"},
    {L"x?*<>|\".txt", L"x______.txt"},
};

INSTANTIATE_TEST_SUITE_P(Names, PlainFileNameTest, ::testing::ValuesIn(kNameCases));

// ---------------------------------------------------------------------------------------------

using RemoteQueryTest = DownloadTest;

TEST_F(RemoteQueryTest, StatusTakesSizeTimesAndTheAskedHeaders)
{
    server.Queue(Whole(Body(1234), "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"));
    CString url = Url(L"/files/data.bin");
    CFileStatus status;
    // Codes and values are parallel arrays: the value at an index belongs to the code at that
    // index. Two codes against three values show that the surplus entry is removed.
    CDWordArray codes;
    codes.Add(HTTP_QUERY_CONTENT_TYPE);
    codes.Add(HTTP_QUERY_ETAG);
    CStringArray values;
    values.Add(L"first");
    values.Add(L"second");
    values.Add(L"third");
    ASSERT_EQ(S_OK, file->QueryRemoteFileStatus(url, &status, &codes, &values));
    EXPECT_EQ(1234u, status.m_size);
    // The date in the header in seconds since 1970: 9075 days of 86400 seconds make 784080000, and
    // 08:49:37 adds 31777. Last-Modified fills both the modification and the creation time; the
    // access time stays 0.
    EXPECT_EQ(784111777, status.m_mtime.GetTime());
    EXPECT_EQ(784111777, status.m_ctime.GetTime());
    EXPECT_EQ(0, status.m_atime.GetTime());
    ASSERT_EQ(2, values.GetSize());
    EXPECT_EQ(CString(L"application/octet-stream"), values[0]);
    EXPECT_EQ(CString(L"second"), values[1]);   // no such header: left as it was
}

TEST_F(RemoteQueryTest, StatusFollowsARedirectAndRefusesAFinalRedirectStatus)
{
    server.Queue(RecordingServer::Answer(302, "", "text/plain", "Location: /files/moved.bin\r\n"));
    server.Queue(Whole(Body(77)));
    CString url = Url(L"/files/data.bin");
    CFileStatus status;
    ASSERT_EQ(S_OK, file->QueryRemoteFileStatus(url, &status, nullptr, nullptr));
    EXPECT_EQ(77u, status.m_size);

    // This answer has no Location header, so there is nowhere to follow it to and 300 remains the
    // final status.
    server.Queue(RecordingServer::Answer(300, "choose"));
    EXPECT_EQ(E_FAIL, file->QueryRemoteFileStatus(url, &status, nullptr, nullptr));
}

TEST_F(RemoteQueryTest, WithoutContentLengthStatusMeasuresUpToItsBound)
{
    CString url = Url(L"/files/data.bin");
    CFileStatus status;
    server.Queue(Raw("200 OK", "", Body(3000)));
    ASSERT_EQ(S_OK, file->QueryRemoteFileStatus(url, &status, nullptr, nullptr));
    EXPECT_EQ(3000u, status.m_size);
    // Beyond the bound the query still succeeds but reports 0, not the bytes counted so far. A
    // size of 0 can thus mean an unknown size.
    server.Queue(Raw("200 OK", "", Body(static_cast<size_t>(CKvHttpFile::kMaxSizeProbe) + 4096)));
    ASSERT_EQ(S_OK, file->QueryRemoteFileStatus(url, &status, nullptr, nullptr));
    EXPECT_EQ(0u, status.m_size);

    // The info query takes the size from the header alone.
    server.Queue(Raw("200 OK", "", Body(3000)));
    ASSERT_EQ(S_OK, file->QueryRemoteInfo(url, &status, nullptr, 0));
    EXPECT_EQ(0u, status.m_size);
}

TEST_F(RemoteQueryTest, InfoWithoutAutoRedirectGivesTheRedirectsLines)
{
    server.Queue(RecordingServer::Answer(302, "", "text/plain", "Location: http://127.0.0.1:1/elsewhere\r\n"));
    CString url = Url(L"/files/data.bin");
    CFileStatus status;
    CStringArray lines;
    // The flag makes the redirect itself the final answer, so its header lines reach the caller.
    // The single request counted below shows that the target was not contacted.
    ASSERT_EQ(S_OK, file->QueryRemoteInfo(url, &status, &lines, INTERNET_FLAG_NO_AUTO_REDIRECT));
    EXPECT_EQ(CString(L"http://127.0.0.1:1/elsewhere"), CKvHttpFile::FindLocationHeader(lines));
    EXPECT_EQ(1u, Requests().size());
}

TEST_F(RemoteQueryTest, ResolveRedirectNamesTheTargetOrTheURLItself)
{
    server.Queue(RecordingServer::Answer(301, "", "text/plain", "Location: http://127.0.0.1:1/new\r\n"));
    CString url = Url(L"/old");
    EXPECT_EQ(CString(L"http://127.0.0.1:1/new"), file->ResolveRedirect(url));
    // With no redirect in the answer the URL passed in comes back, so the caller can use the
    // result without checking for an empty one.
    server.Queue(Whole("plain"));
    EXPECT_EQ(url, file->ResolveRedirect(url));
}

TEST_F(RemoteQueryTest, BadArgumentsAreRefused)
{
    CString empty;
    CString url = Url(L"/x");
    CString other(L"ftp://127.0.0.1/x");
    CFileStatus status;
    EXPECT_EQ(E_INVALIDARG, file->QueryRemoteFileStatus(empty, &status, nullptr, nullptr));
    // This URL does name the recording server, so the empty request list at the end shows that a
    // null status is refused before anything is sent.
    EXPECT_EQ(E_INVALIDARG, file->QueryRemoteFileStatus(url, nullptr, nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, file->QueryRemoteInfo(empty, &status, nullptr, 0));
    EXPECT_EQ(E_FAIL, file->QueryRemoteFileStatus(other, &status, nullptr, nullptr));
    EXPECT_EQ(E_FAIL, file->QueryRemoteInfo(other, &status, nullptr, 0));
    EXPECT_TRUE(Requests().empty());
}

// ---------------------------------------------------------------------------------------------

TEST_F(DownloadTest, AnXmlAnswerTheComponentCannotReadIsParsedFromADownload)
{
    // The first answer goes to the XML component, which cannot parse it. The fallback is an
    // ordinary download and uses two more, one for the status and one for the file.
    server.Queue(RecordingServer::Answer(200, "garbage <", "text/xml"));
    const std::string xml = "<rsp stat=\"ok\"><frob>42</frob></rsp>";
    server.Queue(RecordingServer::Answer(200, xml, "text/xml"));
    server.Queue(RecordingServer::Answer(200, xml, "text/xml"));
    // A name of this process's own: the cache folder is shared with tests running beside it.
    const std::wstring name = L"answer" + std::to_wstring(::GetCurrentProcessId()) + L".xml";
    CString url = Url(L"/services/rest/" + name);
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(S_OK, file->LoadXML(url, &document, 0));
    ASSERT_TRUE(document);
    EXPECT_EQ(CString(L"42"), GetXmlValue(document, L"rsp/frob", L""));
    ASSERT_EQ(3u, Requests().size());
    // The downloaded copy is gone once it has loaded.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(file->GetTransferState().m_strFolder + name.c_str()));
}

TEST_F(DownloadTest, TheLogMasksTheTokenThatTheRequestCarries)
{
    server.Queue(Whole("abc"));
    server.Queue(Whole("abc"));
    ASSERT_EQ(S_OK, Fetch(Url(L"/files/data.bin?auth_token=abc123&x=1"), CString(L"data.bin")));
    // Only the logged text is masked: the request line checked below still carries the real value,
    // without which the server could not accept the call.
    EXPECT_TRUE(LoggedContaining(L"auth_token=******&x=1"));
    EXPECT_FALSE(LoggedContaining(L"abc123"));
    ASSERT_EQ(2u, Requests().size());
    EXPECT_EQ("GET /files/data.bin?auth_token=abc123&x=1 HTTP/1.1", Requests()[1].RequestLine());
}

TEST_F(DownloadTest, AServerThatAnswersNothingFails)
{
    server.Queue(Whole(Body(1000)));
    server.Queue(Reply());   // the connection closes without a word
    // Any failure will do here; the test does not tie the caller to one particular code.
    EXPECT_TRUE(FAILED(Fetch(Url(L"/files/data.bin"))));
}

TEST_F(DownloadTest, ProgressIsThrottledExceptTheCallAtTheEnd)
{
    // Replaces the zero from the setup. The pause is far longer than the transfer, so the calls
    // for the first four chunks are held back and the one at 100 percent still comes.
    SetInternetCallbackTimeout(60000);
    const std::string body = Body(10000);
    server.Queue(Whole(body));
    server.Queue(Whole(body));
    ASSERT_EQ(S_OK, Fetch(Url(L"/files/data.bin")));
    EXPECT_EQ(std::vector<int>{100}, file->progress);
}

TEST_F(DownloadTest, OfflineWithTheCheckFlagFetchesNothing)
{
    // The online check keeps its default value while the other settings read through this hook
    // give 0, so the outcome does not depend on the settings of the machine.
    const ScopedSeam settings(CKvSystemManager::SetSettingsReader, [](LPCWSTR, LPCWSTR key, int defaultValue) {
        return _wcsicmp(key, L"checkoffline") == 0 ? defaultValue : 0;
    });
    // Together the hooks play a machine that is offline and stays so: the state reads offline,
    // switching it reports success, but going online is refused. The system's own connection state
    // is not touched and no connection prompt can appear.
    CKvSystemManager::WinINetStateHooks hooks;
    hooks.getConnectedState = [](DWORD* flags) {
        *flags = INTERNET_CONNECTION_OFFLINE;
        return FALSE;
    };
    hooks.setConnectedState = [](DWORD, DWORD) { return TRUE; };
    hooks.goOnline = [](LPCWSTR, HWND) { return FALSE; };
    const ScopedSeam offline(CKvSystemManager::SetWinINetStateHooks, hooks);
    CString url = Url(L"/files/data.bin");
    CString into(folder.c_str());
    CString name(L"keep");
    const HRESULT hr = file->Download(url, into, FALSE, &name, CKvHttpFile::kFlagCheckOnline);
    EXPECT_EQ(kIncomplete, hr);
    // The check comes before the name is worked out, so the caller's variable stays as it was,
    // unlike after a transfer that broke off.
    EXPECT_EQ(CString(L"keep"), name);
    EXPECT_TRUE(Requests().empty());
}

