// The Internet classes against the local stand-in service: what throws, what returns FALSE,
// and what a request and its answer carry.
#include "classlib/classlib.h"
#include "support/StandInService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// One service runs for the whole suite and is reset before each test, so logs and settings do not
// carry over. The session belongs to the fixture object, which is new for each test, so a test may
// close it without harm to the next.
class InternetSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new StandInService; }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override
    {
        // The assertion ends SetUp before the pointer is used when the service did not start.
        ASSERT_TRUE(s_service && s_service->IsRunning());
        s_service->Control(L"/control/reset");
    }

    static CString Url(const std::wstring& path) { return CString(s_service->Url(path).c_str()); }
    static INTERNET_PORT Port() { return static_cast<INTERNET_PORT>(s_service->Port()); }

    // The WinINet error of the exception the call throws; 0 when it throws none.
    template <typename Call>
    static DWORD ErrorThrownBy(Call call)
    {
        try {
            call();
        } catch (CInternetException* e) {
            const DWORD error = e->m_dwError;
            // The tests open their session, URLs and requests with context 7, and the exception
            // must carry it back.
            EXPECT_EQ(e->m_dwContext, 7u);
            // The error code is copied out first, because Delete ends the life of the exception
            // object.
            e->Delete();
            return error;
        }
        return 0;
    }

    // Reads until a call returns 0, so an answer that arrives in pieces is still put together
    // whole; a short read does not count as the end.
    static std::string ReadAll(CInternetFile& file)
    {
        std::string body;
        char buffer[7];   // small on purpose: several reads
        for (UINT read; (read = file.Read(buffer, sizeof(buffer))) > 0;)
            body.append(buffer, read);
        return body;
    }

    // Direct access keeps any configured proxy out of the requests to the loopback address.
    CInternetSession session{L"SessionTest/1.0", 7, INTERNET_OPEN_TYPE_DIRECT};
    inline static StandInService* s_service = nullptr;
};

TEST_F(InternetSessionTest, OpenUrlAnswersWithStatusHeadersAndBody)
{
    // The escaped body %3Cok%2F%3E decodes to <ok/>, which is the five bytes that the
    // Content-Length check below expects. The reload flag makes WinINet ask the service instead of
    // answering from its cache.
    std::unique_ptr<CHttpFile> answer(
        session.OpenURL(Url(L"/static?type=text/xml&body=%3Cok%2F%3E"), 7, INTERNET_FLAG_RELOAD));
    ASSERT_TRUE(answer);
    DWORD status = 0;
    ASSERT_TRUE(answer->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    CString type;
    ASSERT_TRUE(answer->QueryInfo(HTTP_QUERY_CONTENT_TYPE, type));
    EXPECT_EQ(type, CString(L"text/xml"));
    CString raw;
    ASSERT_TRUE(answer->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw));
    // Position 0 means that the raw block starts with the status line; the length header may stand
    // anywhere after it.
    EXPECT_EQ(raw.Find(L"HTTP/1.1 200"), 0);
    EXPECT_GE(raw.Find(L"Content-Length: 5\r\n"), 0);
    EXPECT_EQ(ReadAll(*answer), "<ok/>");
    // Asking for zero bytes with a null buffer returns 0 and does not throw.
    EXPECT_EQ(answer->Read(nullptr, 0), 0u);
    EXPECT_EQ(answer->GetVerb(), CString(L"GET"));

    CFileStatus fileStatus;
    ASSERT_TRUE(answer->GetStatus(fileStatus));
    // The full name is the path with its query, still escaped and without scheme or host. The size
    // stays 0 although five bytes were read.
    EXPECT_EQ(CString(fileStatus.m_szFullName), CString(L"/static?type=text/xml&body=%3Cok%2F%3E"));
    EXPECT_EQ(fileStatus.m_size, 0u);

    EXPECT_NE(s_service->RequestLog().find("  User-Agent: SessionTest/1.0"), std::string::npos);
}

TEST_F(InternetSessionTest, QueriesReturnFalseAndLeaveTheError)
{
    std::unique_ptr<CHttpFile> answer(session.OpenURL(Url(L"/static?body=x"), 7, INTERNET_FLAG_RELOAD));
    // The preset text shows whether a failed query touches its output.
    CString value = L"kept";
    EXPECT_FALSE(answer->QueryInfo(HTTP_QUERY_LOCATION, value));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    EXPECT_EQ(value, CString(L"kept"));
    // The number flag asks for a binary DWORD, which the string form of the query refuses.
    EXPECT_FALSE(answer->QueryInfo(HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, value));

    answer->Close();
    answer->Close();   // again: nothing happens
    DWORD status = 0;
    // After Close the calls with a BOOL result answer FALSE, while Read, whose result is a byte
    // count, reports the closed handle by throwing.
    EXPECT_FALSE(answer->QueryInfoStatusCode(status));
    EXPECT_FALSE(answer->AddRequestHeaders(L"X-Late: 1\r\n"));
    CFileStatus fileStatus;
    EXPECT_FALSE(answer->GetStatus(fileStatus));
    EXPECT_EQ(ErrorThrownBy([&] { answer->Read(&status, sizeof(status)); }),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(InternetSessionTest, CallsThatMakeHandlesOrMoveDataThrow)
{
    // Nothing listens on port 1 of this machine.
    EXPECT_EQ(ErrorThrownBy([&] { delete session.OpenURL(L"http://127.0.0.1:1/x", 7); }),
              static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    // Each result goes to delete so that a call that unexpectedly succeeds leaks nothing; when it
    // throws, the delete is not reached.
    EXPECT_EQ(ErrorThrownBy([&] { delete session.OpenURL(L"ftp://127.0.0.1/x", 7); }),
              static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
    EXPECT_EQ(ErrorThrownBy([&] { delete session.OpenURL(L"no url", 7); }),
              static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));

    // Making the connection and the request does not contact the server, so the refused port shows
    // up no earlier than SendRequest.
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(L"127.0.0.1", 1));
    std::unique_ptr<CHttpFile> request(connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, L"/x", nullptr, 7));
    EXPECT_EQ(ErrorThrownBy([&] { request->SendRequest(); }), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    // A verb number outside the known ones is refused when the request is made, before anything is
    // sent.
    EXPECT_EQ(ErrorThrownBy([&] { connection->OpenRequest(99, L"/x", nullptr, 7); }),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Closing comes last because it ends the session for the rest of the test: OpenURL then
    // throws, and SetOption answers FALSE.
    session.Close();
    EXPECT_EQ(ErrorThrownBy([&] { delete session.OpenURL(Url(L"/static"), 7); }),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 1000));
}

TEST_F(InternetSessionTest, ARequestBodyGoesOutThroughWrite)
{
    ASSERT_TRUE(session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 20000));
    DWORD timeout = 0;
    ASSERT_TRUE(session.QueryOption(INTERNET_OPTION_CONNECT_TIMEOUT, timeout));
    EXPECT_EQ(timeout, 20000u);

    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(L"127.0.0.1", Port()));
    EXPECT_EQ(connection->GetServerName(), CString(L"127.0.0.1"));
    std::unique_ptr<CHttpFile> request(connection->OpenRequest(
        CHttpConnection::HTTP_VERB_PUT, L"/static?body=done", nullptr, 7, nullptr, nullptr,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE));
    EXPECT_EQ(request->GetVerb(), CString(L"PUT"));
    // 70000 is more than 16 bits can count, so a length narrowed on its way would show up as a
    // wrong body size.
    const std::string body(70000, 'b');
    ASSERT_TRUE(request->AddRequestHeaders(CString(L"X-First: 1\r\nX-Second: 2\r\n")));
    // The order matters: headers are added before the request goes out, SendRequestEx announces
    // the full body size, Write delivers that many bytes, and EndRequest completes the exchange.
    // The status and the answer can be read after that.
    ASSERT_TRUE(request->SendRequestEx(static_cast<DWORD>(body.size()), HSR_INITIATE, 7));
    request->Write(body.data(), static_cast<UINT>(body.size()));
    ASSERT_TRUE(request->EndRequest(0, nullptr, 7));
    DWORD status = 0;
    ASSERT_TRUE(request->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(ReadAll(*request), "done");

    const std::string log = s_service->RequestLog();
    EXPECT_NE(log.find("PUT /static?body=done"), std::string::npos);
    // One AddRequestHeaders call carried both headers; they must arrive as separate lines in the
    // same order.
    EXPECT_NE(log.find("  X-First: 1\n  X-Second: 2\n"), std::string::npos);
    // The service's own count proves that the whole body arrived, not merely that Write raised no
    // error.
    EXPECT_NE(s_service->Control(L"/control/log").find("\"body_size\": 70000"), std::string::npos);
}

TEST_F(InternetSessionTest, ARedirectIsLeftToTheCallerWhenAsked)
{
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(L"127.0.0.1", Port()));
    // Without the no-redirect flag WinINet would follow the answer to /static itself, and the 302
    // and its Location header would not be seen here.
    std::unique_ptr<CHttpFile> request(connection->OpenRequest(
        L"GET", L"/redirect?to=/static&code=302", nullptr, 7, nullptr, nullptr,
        INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE));
    request->SendRequest();
    DWORD status = 0;
    ASSERT_TRUE(request->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 302u);
    CString location;
    ASSERT_TRUE(request->QueryInfo(HTTP_QUERY_LOCATION, location));
    EXPECT_EQ(location, CString(L"/static"));
}

TEST(InternetException, NamesItsError)
{
    // A WinINet code, a system code and 0xdead must each give a text that is not empty.
    for (DWORD error : {static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT), static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
                        static_cast<DWORD>(0xdead)}) {
        const CInternetException exception(error);
        wchar_t text[256] = L"";
        EXPECT_TRUE(exception.GetErrorMessage(text, 256)) << error;
        ASSERT_NE(text[0], L'\0') << error;
        // System messages usually end in a line break, which must have been trimmed off.
        EXPECT_FALSE(iswspace(text[wcslen(text) - 1])) << error;
    }
    wchar_t small[4];
    // A buffer too small for the text still gives TRUE, with three characters and the terminator.
    EXPECT_TRUE(CInternetException(0xdead).GetErrorMessage(small, 4));
    EXPECT_EQ(wcslen(small), 3u);
}

TEST(InternetException, AnErrorOfZeroTakesTheLastError)
{
    ::SetLastError(ERROR_INTERNET_TIMEOUT);
    // Without this flag the test would also pass if nothing were thrown.
    bool caught = false;
    try {
        // Just the context is given, so the error is taken from the thread's last error; no other
        // API call may come between setting it and this line.
        AfxThrowInternetException(5);
    } catch (CInternetException* e) {
        caught = true;
        EXPECT_EQ(e->m_dwError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
        EXPECT_EQ(e->m_dwContext, 5u);
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

} // namespace
