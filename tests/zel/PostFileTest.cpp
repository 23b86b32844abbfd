// The multipart upload against a local server that records the raw bytes it receives: the
// framing byte for byte, the announced lengths, redirects, error answers, progress and broken
// transfers.
#include "UploadTestSupport.h"
#include "support/OnlineCheckControl.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"


namespace {

const std::string B = "b0undary-42";

std::string Closing()
{
    return "\r\n--" + B + "--";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Framing of the preamble and postamble

TEST_F(UploadTest, PreambleFramesFieldsWithoutALeadingCrlfAtFirst)
{
    file->AddPreamble(L"", TRUE);
    file->AddPostamble(L"", TRUE);
    EXPECT_EQ(file->GetPreamble(), L"");
    EXPECT_EQ(file->GetPostamble(), L"");

    file->AddPreamble(L"Content-Disposition: form-data; name=\"a\"\r\n\r\n1", TRUE);
    EXPECT_EQ(file->GetPreamble(), L"--b0undary-42\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1");
    file->AddPreamble(L"X", TRUE);
    file->AddPreamble(L"Y", FALSE);
    file->AddPreamble(L"", TRUE);
    file->AddPreamble(L"", FALSE);
    EXPECT_EQ(file->GetPreamble(),
              L"--b0undary-42\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b0undary-42\r\nXY\r\n");

    file->AddPostamble(L"tail", TRUE);
    file->AddPostamble(L"!", FALSE);
    EXPECT_EQ(file->GetPostamble(), L"\r\n--b0undary-42\r\ntail!");
}

TEST_F(UploadTest, FormBodyIsSentByteForByteWithItsUtf8Length)
{
    file->AddPreamble(L"Content-Disposition: form-data; name=\"title\"\r\n\r\nCaf\u00e9 \u20ac", TRUE);
    file->AddPreamble(L"Content-Disposition: form-data; name=\"photo\"; filename=\"p\u00e9.jpg\"\r\n", TRUE);
    file->AddPreamble(L"Content-Type: image/jpeg\r\n", FALSE);
    const std::string data = std::string("\0\x01\xff\r\n", 5) + std::string(10000, 'z');
    ASSERT_EQ(Post(MakeFile(L"photo.jpg", data)), S_OK);

    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string expected = "--" + B + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nCaf\xC3\xA9 \xE2\x82\xAC"
                                 "\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"p\xC3\xA9.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n\r\n" + data + Closing();
    EXPECT_EQ(requests[0].body, expected);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(requests[0].Header("Content-Type"), "multipart/form-data; boundary=" + B);
    EXPECT_EQ(requests[0].RequestLine(), "POST /upload HTTP/1.1");
    EXPECT_EQ(CString(requests[0].Header("User-Agent").c_str()), file->GetUserAgent());
    EXPECT_EQ(StreamBytes(answer), "<ok/>");
}

TEST_F(UploadTest, EmptyPreambleSendsTheDefaultPartWithTheFileNameInUtf8)
{
    ASSERT_EQ(Post(MakeFile(L"f\u00fcr \u20ac.bin", "DATA")), S_OK);
    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string expected = "--" + B + "\r\n"
                                 "Content-Disposition: form-data; name=\"userfile\"; filename=\"f\xC3\xBCr \xE2\x82\xAC.bin\"\r\n"
                                 "Content-Type: application/octet-stream\r\n"
                                 "Content-Length: 4\r\n"
                                 "\r\n"
                                 "DATA" + Closing();
    EXPECT_EQ(requests[0].body, expected);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(file->GetTransferState().m_strFileName, L"f\u00fcr \u20ac.bin");
    EXPECT_EQ(file->GetTransferState().m_nBytesTotal, 4u);
    EXPECT_EQ(file->GetTransferState().m_nBytesDone, 4u);
    EXPECT_EQ(file->GetTransferState().m_nPercent, 100u);
}

TEST_F(UploadTest, OutsideMultipartModeThePostambleIsNeitherSentNorCounted)
{
    file->AddPreamble(L"head", FALSE);
    file->AddPostamble(L"never sent", FALSE);
    ASSERT_EQ(Post(MakeFile(L"plain.txt", "body"), L"/put", FALSE, CKvHttpFile::kUploadPut), S_OK);
    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "head\r\nbody");
    EXPECT_EQ(requests[0].Header("Content-Length"), "10");
    EXPECT_EQ(requests[0].Header("Content-Type").find("boundary"), std::string::npos);
    EXPECT_EQ(requests[0].RequestLine(), "PUT /put HTTP/1.1");
}

TEST_F(UploadTest, ExtraHeaderLinesGoWithTheRequest)
{
    file->m_arrExtraHeaders.Add(L"X-Kv-One: 1\r\n");
    file->m_arrExtraHeaders.Add(L"");
    file->m_arrExtraHeaders.Add(L"X-Kv-Two: 2\r\n");
    ASSERT_EQ(Post(MakeFile(L"h.bin", "x")), S_OK);
    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("X-Kv-One"), "1");
    EXPECT_EQ(requests[0].Header("X-Kv-Two"), "2");
    EXPECT_LT(requests[0].head.find("X-Kv-One"), requests[0].head.find("X-Kv-Two"));
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be sent

TEST_F(UploadTest, MissingEmptyOrNoFileIsRefusedBeforeAnythingIsSent)
{
    EXPECT_EQ(Post(CString()), E_FAIL);
    EXPECT_EQ(Post(CString(L"C:\\no\\such\\file.jpg")), E_FAIL);
    EXPECT_EQ(Post(MakeFile(L"empty.jpg", "")), E_FAIL);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploadTest, OnlyWebAddressesAreUploadedTo)
{
    const CString path = MakeFile(L"scheme.bin", "x");
    for (LPCWSTR target : {L"ftp://127.0.0.1/x", L"file:///C:/x", L"not a url"}) {
        SCOPED_TRACE(testing::Message() << CString(target));
        CString url(target);
        CString filePath(path);
        EXPECT_EQ(file->PostFile(url, filePath, &answer, TRUE, CString(L"multipart/form-data"), 0), E_FAIL);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploadTest, ABodyOfTwoGibibytesIsRefusedBeforeAnythingIsSent)
{
    // The file fits in 31 bits; with the form around it the body does not.
    const CString path = MakeSparseFile(L"huge.bin", 0x7fffffffULL - 10);
    file->AddPreamble(L"Content-Disposition: form-data; name=\"photo\"\r\n", TRUE);
    EXPECT_EQ(Post(path), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(LoggedContaining(L"too large"));
}

// ---------------------------------------------------------------------------------------------
// Redirects

TEST_F(UploadTest, RedirectRepostsTheSameBodyWithOneClosingBoundary)
{
    for (int status : {301, 302, 303}) {
        SCOPED_TRACE(status);
        file->ResetRequest();
        server.Queue(RecordingServer::Answer(status, "moved", "text/plain", "Location: /second\r\n"));
        server.Queue(RecordingServer::Answer(200, "<second/>"));
        const size_t before = server.Requests().size();
        ASSERT_EQ(Post(MakeFile(L"r.bin", "PAYLOAD"), L"/first"), S_OK);

        const std::vector<RecordingServer::Request> requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 2);
        const RecordingServer::Request& first = requests[before];
        const RecordingServer::Request& second = requests[before + 1];
        EXPECT_EQ(first.RequestLine(), "POST /first HTTP/1.1");
        EXPECT_EQ(second.RequestLine(), "POST /second HTTP/1.1");
        EXPECT_EQ(second.body, first.body);
        EXPECT_EQ(second.Header("Content-Length"), std::to_string(second.body.size()));
        ASSERT_GE(second.body.size(), Closing().size());
        EXPECT_EQ(second.body.substr(second.body.size() - Closing().size()), Closing());
        EXPECT_EQ(second.body.find(Closing() + Closing()), std::string::npos);
        EXPECT_EQ(StreamBytes(answer), "<second/>");   // the first answer is dropped
    }
}

TEST_F(UploadTest, RedirectToAnotherHostPortOrSchemeIsRefused)
{
    const std::string port = std::to_string(server.Port());
    const std::string locations[] = {
        "http://127.0.0.2:" + port + "/x",
        "http://127.0.0.1:" + std::to_string(server.Port() + 1) + "/x",
        "ftp://127.0.0.1:" + port + "/x",
        "file:///C:/windows/win.ini",
    };
    for (const std::string& location : locations) {
        SCOPED_TRACE(location);
        file->ResetRequest();
        server.Queue(RecordingServer::Answer(302, "", "text/plain", "Location: " + location + "\r\n"));
        const size_t before = server.Requests().size();
        EXPECT_EQ(Post(MakeFile(L"o.bin", "secret form")), INET_E_REDIRECT_FAILED);
        EXPECT_EQ(server.Requests().size(), before + 1);
        EXPECT_FALSE(answer);
    }
    EXPECT_TRUE(LoggedContaining(L"refused"));
}

TEST_F(UploadTest, RedirectWithoutLocationOrInALoopEndsWithAnError)
{
    server.Queue(RecordingServer::Answer(303, "", "text/plain"));
    EXPECT_EQ(Post(MakeFile(L"n.bin", "x")), INET_E_REDIRECT_FAILED);
    EXPECT_FALSE(answer);

    file->ResetRequest();
    for (int i = 0; i < CKvHttpFile::kMaxRedirects + 5; ++i)
        server.Queue(RecordingServer::Answer(302, "", "text/plain", "Location: /loop\r\n"));
    const size_t before = server.Requests().size();
    EXPECT_EQ(Post(MakeFile(L"l.bin", "x"), L"/loop"), INET_E_REDIRECT_FAILED);
    EXPECT_EQ(server.Requests().size(), before + CKvHttpFile::kMaxRedirects + 1);
}

// ---------------------------------------------------------------------------------------------
// Error answers

TEST_F(UploadTest, HtmlErrorAnswerInAnyCaseGoesToTheDialog)
{
    for (const std::string page : {"<HTML><BODY>Upload failed</BODY></HTML>", "<html><body>oops</body></html>"}) {
        SCOPED_TRACE(page);
        s_htmlShown.clear();
        file->ResetRequest();
        server.Queue(RecordingServer::Answer(500, page, "text/html"));
        EXPECT_EQ(Post(MakeFile(L"e.bin", "x"), L"/upload", TRUE, CKvHttpFile::kUploadShowErrors), E_FAIL);
        ASSERT_EQ(s_htmlShown.size(), 1u);
        EXPECT_EQ(s_htmlShown[0], std::wstring(CString(page.c_str())));
        EXPECT_TRUE(boxTexts.empty());
        EXPECT_FALSE(answer);
    }
}

TEST_F(UploadTest, ByDefaultTheHtmlAnswerRunsInTheLoginDialog)
{
    struct Seen {
        int runs = 0;
        std::wstring html;
        BOOL mimeFilter = FALSE;
    };
    static Seen seen;
    seen = Seen();
    HRESULT hr = S_OK;
    {
        const ScopedSeam theDialogShows(CKvHttpFile::SetHtmlAnswerViewer, nullptr);
        const ScopedSeam noClearing(CKvLoginDlg::SetCacheClearer, [] {});
        const ScopedSeam runner(CKvLoginDlg::SetModalRunner, [](CKvLoginDlg& dialog) -> INT_PTR {
            ++seen.runs;
            seen.html = std::wstring(dialog.GetPendingHtml());
            seen.mimeFilter = dialog.IsMimeFilterOn();
            return IDCANCEL;
        });
        server.Queue(RecordingServer::Answer(503, "<HTML>busy</HTML>", "text/html"));
        hr = Post(MakeFile(L"v.bin", "x"), L"/upload", TRUE, CKvHttpFile::kUploadShowErrors);
    }
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.html, L"<HTML>busy</HTML>");
    EXPECT_TRUE(seen.mimeFilter);
    EXPECT_TRUE(boxTexts.empty());
}

TEST_F(UploadTest, OtherErrorAnswerGoesToTheErrorBoxAndNothingIsShownWithoutTheFlag)
{
    // Message 79 comes from the localisation library.
    const HINSTANCE previous = AfxGetResourceHandle();
    const HINSTANCE library = app.LoadResourceLibrary(L"korvazel_res-EN.dll");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    server.Queue(RecordingServer::Answer(413, "Quota exceeded", "text/plain"));
    const HRESULT hr = Post(MakeFile(L"q.bin", "x"), L"/upload", TRUE, CKvHttpFile::kUploadShowErrors);
    AfxSetResourceHandle(previous);
    EXPECT_EQ(hr, E_FAIL);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_NE(boxTexts[0].find(L"The service reported an error:\n\nQuota exceeded"), std::wstring::npos) << boxTexts[0];
    EXPECT_TRUE(s_htmlShown.empty());

    file->ResetRequest();
    server.Queue(RecordingServer::Answer(500, "<html>page</html>", "text/html"));
    EXPECT_EQ(Post(MakeFile(L"q.bin", "x")), E_FAIL);
    EXPECT_EQ(boxTexts.size(), 1u);
    EXPECT_TRUE(s_htmlShown.empty());
}

// ---------------------------------------------------------------------------------------------
// Progress

TEST_F(UploadTest, ProgressEveryChunkAtIntervalZeroAndAlwaysAtTheEnd)
{
    SetInternetBufferSize(2048);
    SetInternetCallbackTimeout(0);
    ASSERT_EQ(Post(MakeFile(L"p.bin", std::string(4096 + 1024, 'p'))), S_OK);
    EXPECT_EQ(file->progress, (std::vector<int>{40, 80, 100}));
    for (CKvHttpFile* source : file->sources)
        EXPECT_EQ(source, file.get());

    // A timer that never runs out leaves only the call at 100 %.
    file->ResetRequest();
    file->progress.clear();
    HRESULT hr = S_OK;
    {
        const ScopedSeam stoppedClock(KvSeams::SetTickCountHook, [] { return DWORD(1000); });
        SetInternetCallbackTimeout(60000);
        hr = Post(MakeFile(L"p.bin", std::string(4096 + 1024, 'p')));
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(file->progress, (std::vector<int>{100}));
}

TEST_F(UploadTest, NegativeProgressAnswerEndsTheUploadWithIt)
{
    SetInternetBufferSize(2048);
    SetInternetCallbackTimeout(0);
    file->progressAnswer = E_ABORT;
    EXPECT_EQ(Post(MakeFile(L"a.bin", std::string(8192, 'a'))), E_ABORT);
    EXPECT_EQ(file->progress, (std::vector<int>{25}));
    EXPECT_FALSE(answer);

    file->ResetRequest();
    CComPtr<IXMLDOMDocument> document;
    CString url = Url(L"/upload");
    CString path = MakeFile(L"a.bin", std::string(8192, 'a'));
    EXPECT_EQ(file->Upload(url, path, &document, TRUE, CString(L"multipart/form-data"), 0), E_ABORT);
    EXPECT_FALSE(document);
}

// ---------------------------------------------------------------------------------------------
// Files and connections that change under the upload

TEST_F(UploadTest, BodyStopsAtTheAnnouncedSizeWhenTheFileGrows)
{
    SetInternetBufferSize(2048);
    SetInternetCallbackTimeout(0);
    const CString path = MakeFile(L"grow.bin", std::string(4096, 'g'));
    file->onProgress = [&path](int) {
        const HANDLE handle = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        ::WriteFile(handle, "MORE", 4, &written, nullptr);
        ::CloseHandle(handle);
    };
    ASSERT_EQ(Post(path), S_OK);
    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[0].body.find("MORE"), std::string::npos);
    EXPECT_EQ(requests[0].body.substr(requests[0].body.size() - Closing().size()), Closing());
}

TEST_F(UploadTest, AFileThatEndsEarlyFailsTheUpload)
{
    SetInternetBufferSize(2048);
    SetInternetCallbackTimeout(0);
    const CString path = MakeFile(L"shrink.bin", std::string(8192, 's'));
    file->onProgress = [&path](int) {
        const HANDLE handle = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = 3000;
        ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
        ::SetEndOfFile(handle);
        ::CloseHandle(handle);
    };
    EXPECT_EQ(Post(path), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    EXPECT_FALSE(answer);
}

TEST_F(UploadTest, AServerThatClosesMidBodyFailsTheUpload)
{
    RecordingServer::Reply reply;
    reply.closeAfterBody = 1000;
    server.Queue(reply);
    const HRESULT hr = Post(MakeFile(L"big.bin", std::string(4 << 20, 'b')));
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_FALSE(answer);
}

TEST_F(UploadTest, AStalledServerEndsWithinTheTimeOut)
{
    SetInternetTimeout(static_cast<int>(kvtest::kStallTimeoutMs));
    RecordingServer::Reply reply;
    reply.stall = true;
    server.Queue(reply);
    const ULONGLONG start = ::GetTickCount64();
    const HRESULT hr = Post(MakeFile(L"stall.bin", "x"));
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    kvtest::ExpectEndedByOneTimeout(::GetTickCount64() - start, kvtest::kStallTimeoutMs);
    EXPECT_FALSE(answer);
}

// ---------------------------------------------------------------------------------------------
// Answers

TEST_F(UploadTest, AnswerStreamIsTheCallersPositionedAfterItsEnd)
{
    server.Queue(RecordingServer::Answer(201, "created, not XML", "text/plain"));
    ASSERT_EQ(Post(MakeFile(L"s.bin", "x")), S_OK);
    ASSERT_TRUE(answer);
    EXPECT_EQ(StreamPosition(answer), 16u);
    EXPECT_EQ(StreamBytes(answer), "created, not XML");

    file->ResetRequest();
    CString url = Url(L"/upload");
    CString path = MakeFile(L"s.bin", "x");
    EXPECT_EQ(file->PostFile(url, path, nullptr, TRUE, CString(L"multipart/form-data"), 0), S_OK);
}

TEST_F(UploadTest, UploadParsesTheAnswerAndRefusesOneThatIsNotXml)
{
    server.Queue(RecordingServer::Answer(200, "<rsp stat=\"ok\"><photoid>42</photoid><token>s3cr3t</token></rsp>"));
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(UploadFile(document), S_OK);
    ASSERT_TRUE(document);
    EXPECT_EQ(GetXmlValue(document, L"rsp/photoid", L"none"), CString(L"42"));
    EXPECT_EQ(GetXmlValue(document, L"rsp/token", L"none"), CString(L"s3cr3t"));   // the caller's copy
    EXPECT_TRUE(LoggedContaining(L"LOG_WRITE_XML"));
    EXPECT_TRUE(LoggedContaining(L"<photoid>42</photoid>"));
    EXPECT_FALSE(LoggedContaining(L"s3cr3t"));

    file->ResetRequest();
    server.Queue(RecordingServer::Answer(200, "this is no XML, auth_token=12345", "text/plain"));
    EXPECT_EQ(UploadFile(document), E_FAIL);
    EXPECT_FALSE(document);
    EXPECT_TRUE(LoggedContaining(L"CKvHttpFile::Upload: "));
    EXPECT_TRUE(LoggedContaining(L"this is no XML, auth_token=*****"));
    EXPECT_FALSE(LoggedContaining(L"12345"));

    EXPECT_EQ(UploadFile(document, false), E_FAIL);
}

TEST_F(UploadTest, AnAnswerWithADocumentTypeIsNotLoaded)
{
    server.Queue(RecordingServer::Answer(200, "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"));
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(UploadFile(document), E_FAIL);
    EXPECT_FALSE(document);
}

// ---------------------------------------------------------------------------------------------
// Before the upload

TEST_F(UploadTest, OfflineWithTheCheckFlagSendsNothing)
{
    HRESULT offline = S_OK;
    HRESULT unchecked = E_FAIL;
    {
        OnlineCheckControl control;   // never goes online
        control.SetOnline(false);
        const CString path = MakeFile(L"off.bin", "x");
        offline = Post(path, L"/upload", TRUE, CKvHttpFile::kUploadCheckOnline);
        unchecked = Post(path);
    }
    EXPECT_EQ(offline, static_cast<HRESULT>(0x800C04C6));
    EXPECT_EQ(unchecked, S_OK);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(boxTexts.size(), 1u);   // the offline box
}

TEST_F(UploadTest, ResolvingFirstPostsToTheUrlWhenNoRedirectIsKnown)
{
    ASSERT_EQ(Post(MakeFile(L"res.bin", "x"), L"/direct", TRUE, CKvHttpFile::kUploadResolveRedirect), S_OK);
    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().RequestLine(), "POST /direct HTTP/1.1");
    EXPECT_EQ(file->GetTransferState().m_strUrl, Url(L"/direct"));
}

TEST_F(UploadTest, ResolvingFirstTakesARelativeLocationAgainstTheUrl)
{
    struct Case {
        const char* location;
        const char* posted;   // empty: refused, nothing posted
    };
    const Case cases[] = {
        {"/moved/here", "/moved/here"},
        {"next", "/dir/next"},
        {"//127.0.0.2/elsewhere", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        file->ResetRequest();
        server.Queue(RecordingServer::Answer(302, "", "text/plain", std::string("Location: ") + c.location + "\r\n"));
        const size_t before = server.Requests().size();
        const HRESULT hr = Post(MakeFile(L"rel.bin", "x"), L"/dir/upload", TRUE, CKvHttpFile::kUploadResolveRedirect);
        const std::vector<RecordingServer::Request> requests = server.Requests();
        if (*c.posted == '\0') {
            EXPECT_EQ(hr, INET_E_REDIRECT_FAILED);
            EXPECT_EQ(requests.size(), before + 1);
            continue;
        }
        EXPECT_EQ(hr, S_OK);
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests.back().RequestLine(), std::string("POST ") + c.posted + " HTTP/1.1");
        EXPECT_EQ(file->GetTransferState().m_strUrl, Url(CString(c.posted).GetString()));
    }
}
