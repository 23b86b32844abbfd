// The upload of one item against the stand-in service: the results of each way it can end,
// the form's parts on the wire, the photo's bytes, the host's progress sink and the item's
// rewritten texts.
#include "FlickrServiceFixture.h"

#include "tests/app/ScopedResourceLibrary.h"
#include "support/ScopedSeam.h"
#include "support/TestTimes.h"

#include <cstdio>
#include <memory>

namespace {

constexpr HRESULT kUploadFailed = static_cast<HRESULT>(0x800F1B3A);
const std::wstring kLine = L"\r\nCreated with Korva Photo Studio";

class Upload : public FlickrServiceFixture
{
protected:
    void SetUp() override
    {
        FlickrServiceFixture::SetUp();
        // The progress texts come from the localisation library.
        resources.reset(new ScopedResourceLibrary(L"korvazel_res-EN.dll"));
        ASSERT_TRUE(resources->Loaded());
        s_htmlAnswers.clear();
        photo = folder.Write(L"photo one.jpg", std::string("\xff\xd8\xff\xe0 photo \0 bytes\r\n--x\r\n", 27));
    }

    // An item with the photo's path behind it.
    struct Item
    {
        explicit Item(const std::wstring& path, const std::wstring& title = L"", const std::wstring& description = L"",
                      const std::wstring& tags = L"")
            : bytes(sizeof(KvUploadItem) + (path.size() + 1) * sizeof(wchar_t), 0)
        {
            get()->header = 1;
            std::wmemcpy(get()->title, title.c_str(), title.size());
            std::wmemcpy(get()->description, description.c_str(), description.size());
            std::wmemcpy(get()->tags, tags.c_str(), tags.size());
            std::wmemcpy(get()->filePath, path.c_str(), path.size() + 1);
        }
        KvUploadItem* get() { return reinterpret_cast<KvUploadItem*>(bytes.data()); }
        std::vector<BYTE> bytes;
    };

    HRESULT Send(CommunityRef& object, Item& item) { return object->Upload(host.Unknown(), 9, item.get()); }

    static std::string Uploads() { return Service().Control(L"/control/uploads"); }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::unique_ptr<ScopedResourceLibrary> resources;
    std::wstring photo;
    static inline std::vector<std::wstring> s_htmlAnswers;

private:
    // An HTML error answer is recorded, not shown.
    const ScopedSeam m_htmlViewer{CKvHttpFile::SetHtmlAnswerViewer, [](const CString& html) {
                                      s_htmlAnswers.push_back(std::wstring(static_cast<LPCWSTR>(html)));
                                  }};
};

TEST_F(Upload, AFirstUploadObtainsATokenAndReturnsThePhotoId)
{
    CommunityRef object(Create(&host));
    Item item(photo, L"Title", L"", L"sea;sky");
    ASSERT_EQ(Send(object, item), S_OK);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"flickr.auth.getFrob", "flickr.auth.getToken"}));
    EXPECT_EQ(object.flickr()->GetLastPhotoId(), CString(L"00000003"));
    const std::string uploads = Uploads();
    EXPECT_TRUE(Has(uploads, "\"photoid\": \"00000003\"")) << uploads;
    EXPECT_TRUE(Has(uploads, "\"filename\": \"photo one.jpg\"")) << uploads;
    // The bytes as they were on disk.
    EXPECT_EQ(Service().Control(L"/control/photo?id=00000003"),
              std::string("\xff\xd8\xff\xe0 photo \0 bytes\r\n--x\r\n", 27));

    // Again: the stored token is checked, nothing else.
    Service().ClearLog();
    Item again(photo, L"Second");
    ASSERT_EQ(Send(object, again), S_OK);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"flickr.auth.checkToken"}));
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(Upload, TheFormCarriesItsPartsInOrderWithThePreparedTexts)
{
    CommunityRef object(Create(&host));
    Item item(photo, L"a<b&c", L"", L"sea;sky");
    item.get()->isPrivate = 1;
    ASSERT_EQ(Send(object, item), S_OK);
    const std::string uploads = Uploads();
    EXPECT_TRUE(Has(uploads, "\"order\": [\"api_key\", \"auth_token\", \"is_public\", \"title\", \"description\", "
                             "\"tags\", \"api_sig\", \"photo\"]"))
        << uploads;
    EXPECT_TRUE(Has(uploads, "\"is_public\": \"0\"")) << uploads;
    EXPECT_TRUE(Has(uploads, "\"title\": \"a&#60;b&c\"")) << uploads;
    EXPECT_TRUE(Has(uploads, "\"description\": \"\\r\\nCreated with Korva Photo Studio\"")) << uploads;
    // In the form the tags are separated by blanks.
    EXPECT_TRUE(Has(uploads, "\"tags\": \"sea sky Korva Photo Studio\"")) << uploads;
    EXPECT_TRUE(Has(uploads, "[\"Content-Disposition\", \"form-data; name=\\\"photo\\\"; filename=\\\"photo one.jpg\\\"\"], "
                             "[\"Content-Type\", \"application/octet-stream\"]"))
        << uploads;

    // The host sees the texts as they were sent, with commas in the tags.
    EXPECT_STREQ(item.get()->title, L"a&#60;b&c");
    EXPECT_EQ(std::wstring(item.get()->description), kLine);
    EXPECT_STREQ(item.get()->tags, L"sea,sky,Korva,Photo,Studio");
}

// A text as the service's JSON report writes it: ASCII, other units as "\uxxxx".
std::string Json(const std::wstring& text)
{
    std::string json;
    for (const wchar_t ch : text) {
        if (ch == L'"' || ch == L'\\') {
            json += '\\';
            json += static_cast<char>(ch);
        } else if (ch == L'\r') {
            json += "\\r";
        } else if (ch == L'\n') {
            json += "\\n";
        } else if (ch < 0x20 || ch > 0x7E) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(ch));
            json += escape;
        } else {
            json += static_cast<char>(ch);
        }
    }
    return json;
}

struct FieldCase
{
    std::wstring title, description, tags;
    const char* field;           // the form field looked at
    std::wstring expected;       // its value as the service received it
};

// Texts that fit reach the service whole, non-BMP characters included; a tag of several words
// stays one tag.
TEST_F(Upload, TheServiceReceivesTheTextsWhole)
{
    const std::wstring smile = L"\U0001F600";
    const FieldCase cases[] = {
        {L"&" + std::wstring(254, L'a'), L"", L"", "title", L"&" + std::wstring(254, L'a')},
        {L"&" + std::wstring(249, L'b') + smile, L"", L"", "title", L"&" + std::wstring(249, L'b') + smile},
        // With the line and the product these fill their fields to the last place.
        {L"t", L"&" + std::wstring(1022 - kLine.size(), L'd'), L"", "description",
         L"&" + std::wstring(1022 - kLine.size(), L'd') + kLine},
        {L"t", L"", L"&" + std::wstring(235, L'g'), "tags", L"&" + std::wstring(235, L'g') + L" Korva Photo Studio"},
        {L"t", L"", L"sample;korva \"sample host\"", "tags",
         L"sample korva   Korva Photo Studio \"sample host\""},
        // Prepared already: the item's list is only turned into the form's.
        {L"t", kLine, L"one,two words,,three", "tags", L"one \"two words\"  three"},
        {L"t", kLine, L"x\"y,a b c", "tags", L"x\"y \"a b c\""},
    };
    CommunityRef object(Create(&host));
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(Json(c.expected));
        Item item(photo, c.title, c.description, c.tags);
        ASSERT_EQ(Send(object, item), S_OK);   // the service checked the signature
        const std::string uploads = Uploads();
        EXPECT_TRUE(Has(uploads, "\"" + std::string(c.field) + "\": \"" + Json(c.expected) + "\"")) << uploads;
    }
    // In the item the tags stay a comma list.
    Item item(photo, L"t", L"", L"sample;korva \"sample host\"");
    ASSERT_EQ(Send(object, item), S_OK);
    EXPECT_STREQ(item.get()->tags, L"sample,korva,,,Korva,Photo,Studio,sample host");
}

TEST_F(Upload, APublicItemWithoutTextsSendsOnlyTheFixedParts)
{
    CommunityRef object(Create(&host));
    Item item(photo);
    item.get()->isPrivate = 0;
    // Prepared already: no line is added, nothing escaped.
    std::wmemcpy(item.get()->description, kLine.c_str(), kLine.size());
    ASSERT_EQ(Send(object, item), S_OK);
    const std::string uploads = Uploads();
    EXPECT_TRUE(Has(uploads, "\"order\": [\"api_key\", \"auth_token\", \"description\", \"api_sig\", \"photo\"]"))
        << uploads;
    EXPECT_FALSE(Has(uploads, "is_public")) << uploads;
}

TEST_F(Upload, TheProgressSinkIsHeldForTheUploadOnly)
{
    CommunityRef object(Create(&host));
    Item item(photo, L"t");
    const ULONG references = host.references;
    ASSERT_EQ(Send(object, item), S_OK);
    ASSERT_GE(host.progress.size(), 4u);
    EXPECT_EQ(host.progress.front(), L"begin");
    EXPECT_EQ(host.progress.back(), L"end");
    EXPECT_EQ(host.progress[host.progress.size() - 3], L"percent 100");
    EXPECT_EQ(host.progress[host.progress.size() - 2].compare(0, 5, L"text "), 0);
    EXPECT_NE(host.progress[host.progress.size() - 2].find(L"photo one.jpg"), std::wstring::npos);
    EXPECT_EQ(object->GetProgressSink(), nullptr);
    EXPECT_EQ(host.references, references);   // the held host replaced by the same one
}

TEST_F(Upload, ANegativeAnswerOfTheSinkAbortsTheTransfer)
{
    host.percentResult = E_ABORT;
    CommunityRef object(Create(&host));
    Item item(photo, L"t");
    EXPECT_EQ(Send(object, item), E_ABORT);
    EXPECT_EQ(host.progress.back(), L"end");
    // The service gives up on the unfinished body after its read time-out and records it. Asked
    // on a connection of its own: the transfer's connection may still be open, the body unfinished.
    std::string errors;
    kvtest::WaitUntil([&] {
        return Has(errors = Service().ControlOnOwnConnection(L"/control/upload_errors"), "the body stopped after");
    });
    EXPECT_TRUE(Has(errors, "the body stopped after")) << errors;
    EXPECT_EQ(Service().ControlOnOwnConnection(L"/control/uploads"), "[]");
}

// Once the sink has refused a percentage, the host hears nothing of the transfer but its End:
// whether it refuses every call or only that one, and however much of the body is left.
TEST_F(Upload, AfterTheSinkRefusesOnlyItsEndFollows)
{
    Configure({{"Internet_Settings*CallbackTimeout", "0"}, {"Internet_Settings*BufferSize", "4096"}});
    const std::wstring large = folder.Write(L"large.jpg", std::string(1 << 20, 'p'));
    struct RefusalCase
    {
        const char* name;
        HRESULT everyCall;
        int onlyCall;
    };
    const RefusalCase cases[] = {{"every call", E_ABORT, 0}, {"the first call", S_OK, 1}, {"the third call", S_OK, 3}};
    CommunityRef object(Create(&host));
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.progress.clear();
        host.percentCalls = 0;
        host.percentResult = c.everyCall;
        host.refusePercentCall = c.onlyCall;
        Item item(large, L"t");
        EXPECT_EQ(Send(object, item), E_ABORT);
        const int refused = c.onlyCall ? c.onlyCall : 1;
        EXPECT_EQ(host.percentCalls, refused);
        // The refused percentage is the last progress call: only End follows it.
        size_t last = 0;
        for (size_t i = 0; i < host.progress.size(); ++i)
            if (host.progress[i].compare(0, 8, L"percent ") == 0)
                last = i;
        ASSERT_FALSE(host.progress.empty());
        EXPECT_EQ(std::vector<std::wstring>(host.progress.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                            host.progress.end()),
                  std::vector<std::wstring>{L"end"});
    }
    host.percentResult = S_OK;
    host.refusePercentCall = 0;
}

// Services read an upload's body to its announced length: a connection that a cancelled upload
// left behind would give them the next request's bytes as the rest of that body.
TEST_F(Upload, ACancelledUploadIsFollowedByAGoodOneAtOnce)
{
    Service().Control(L"/control/config?whole_bodies=1");
    // A next upload that got the cancelled one's connection would wait for the whole time-out
    // and fail: one of its own is answered at once.
    Configure({{"Internet_Settings*Timeout", std::to_string(kvtest::kAmpleTimeoutMs)},
               {"Internet_Settings*CallbackTimeout", "0"}});
    const std::wstring large = folder.Write(L"large.jpg", std::string(4 << 20, 'p'));
    CommunityRef object(Create(&host));
    Item first(photo, L"t");
    ASSERT_EQ(Send(object, first), S_OK);

    host.percentResult = E_ABORT;
    Item cancelled(large, L"t");
    EXPECT_EQ(Send(object, cancelled), E_ABORT);

    host.percentResult = S_OK;
    Item next(photo, L"t");
    EXPECT_EQ(Send(object, next), S_OK);
    EXPECT_TRUE(Has(Service().Control(L"/control/upload_errors"), "the body stopped after"));
}

TEST_F(Upload, BadArgumentsChangeNothing)
{
    CommunityRef object(Create(&host));
    Item item(photo, L"a<b");
    EXPECT_EQ(object->Upload(nullptr, 9, item.get()), E_INVALIDARG);
    EXPECT_EQ(object->Upload(host.Unknown(), 9, nullptr), E_INVALIDARG);
    EXPECT_EQ(object->Upload(host.Unknown(), 8, item.get()), E_INVALIDARG);
    item.get()->header = 0;
    EXPECT_EQ(object->Upload(host.Unknown(), 9, item.get()), E_INVALIDARG);
    EXPECT_STREQ(item.get()->title, L"a<b");
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(RequestLines().empty());
}

TEST_F(Upload, WithoutAnExistingFileNothingIsSent)
{
    CommunityRef object(Create(&host));
    const std::wstring paths[] = {L"", folder.File(L"missing.jpg"), folder.File(L"photo*.jpg"),
                                  folder.File(L"photo?one.jpg")};
    for (const std::wstring& path : paths) {
        host.progress.clear();
        Item item(path, L"a<b");
        EXPECT_EQ(Send(object, item), E_FAIL) << path.c_str();
        EXPECT_EQ(host.progress, (std::vector<std::wstring>{L"begin", L"end"})) << path.c_str();
        // The texts are prepared before the file is looked for.
        EXPECT_STREQ(item.get()->title, L"a&#60;b");
    }
    EXPECT_TRUE(RequestLines().empty());
}

// Found before sign-in: without a stored token the user would sit through the whole login first.
TEST_F(Upload, AFileThatCannotBeSentIsRefusedBeforeSignIn)
{
    const std::wstring directory = folder.File(L"a folder.jpg");
    ASSERT_TRUE(::CreateDirectoryW(directory.c_str(), nullptr));
    const std::wstring empty = folder.Write(L"empty.jpg", "");
    const std::wstring locked = folder.Write(L"locked.jpg", "bytes");
    // Held without any sharing: nobody else opens it, for reading neither.
    const HANDLE lock = ::CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    CommunityRef object(Create(&host));
    for (const std::wstring& path : {directory, empty, locked}) {
        host.progress.clear();
        Item item(path, L"t");
        EXPECT_EQ(Send(object, item), E_FAIL) << path.c_str();
        EXPECT_EQ(host.progress, (std::vector<std::wstring>{L"begin", L"end"})) << path.c_str();
    }
    ::CloseHandle(lock);
    EXPECT_TRUE(RequestLines().empty());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(Upload, ARefusedAnswerShowsTheErrorBoxAndALaterFailedSignInGivesItsCode)
{
    CommunityRef object(Create(&host));
    Service().InjectFault(R"({"path": "/services/upload", "action": "answer", "body":
        "<rsp stat=\"fail\"><err code=\"98\" msg=\"Invalid auth token\"/></rsp>"})");
    Item item(photo, L"t");
    EXPECT_EQ(Send(object, item), kUploadFailed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(L"Invalid auth token"), std::wstring::npos) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(L"0x800f1b32"), std::wstring::npos) << boxes.boxes[0].text;

    // Offline: no answer at all, the code of the last one stays.
    SetOnline(false);
    Item later(photo, L"t");
    EXPECT_EQ(Send(object, later), static_cast<HRESULT>(0x80040062));
}

TEST_F(Upload, WithoutAnyServiceCodeAFailedSignInGivesEFail)
{
    StoreRecordFor(L"", L"", L"token-kept");
    SetOnline(false);
    CommunityRef object(Create(&host));
    Item item(photo, L"t");
    EXPECT_EQ(Send(object, item), E_FAIL);
}

TEST_F(Upload, AnAnswerWithoutPhotoIdIsAFailure)
{
    CommunityRef object(Create(&host));
    Service().InjectFault(R"({"path": "/services/upload", "action": "answer", "body": "<rsp stat=\"ok\"></rsp>"})");
    Item item(photo, L"t");
    EXPECT_EQ(Send(object, item), kUploadFailed);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Broken transfers end with the transfer's own result; the HTML page is shown to the user.
TEST_F(Upload, ABrokenTransferEndsWithItsOwnResult)
{
    CommunityRef object(Create(&host));
    Service().InjectFault(R"({"path": "/services/upload", "action": "fail", "status": 500,
        "body": "<html><body>Internal error</body></html>"})");
    Item item(photo, L"t");
    const HRESULT hr = Send(object, item);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(hr, kUploadFailed);
    EXPECT_EQ(host.progress.back(), L"end");
    ASSERT_EQ(s_htmlAnswers.size(), 1u);
    EXPECT_NE(s_htmlAnswers[0].find(L"Internal error"), std::wstring::npos);

    Service().InjectFault(R"({"path": "/services/upload", "action": "drop"})");
    Item dropped(photo, L"t");
    EXPECT_TRUE(FAILED(Send(object, dropped)));
}

TEST_F(Upload, ALongTokenIsSentWhole)
{
    Service().Control(L"/control/config?token_length=600");
    CommunityRef object(Create(&host));
    Item item(photo, L"t");
    ASSERT_EQ(Send(object, item), S_OK);
    EXPECT_TRUE(Has(Uploads(), std::string(40, 't') + std::string(500, 't'))) << Uploads();
    EXPECT_EQ(StoredToken().size(), 511u);
}

TEST_F(Upload, ATokenRevokedBetweenTwoUploadsIsReplaced)
{
    CommunityRef object(Create(&host));
    Item first(photo, L"t");
    ASSERT_EQ(Send(object, first), S_OK);
    const std::wstring token(object.flickr()->GetToken());
    Service().Control(L"/control/revoke?token=" + token);
    Service().ClearLog();

    Item second(photo, L"t");
    ASSERT_EQ(Send(object, second), S_OK);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"flickr.auth.checkToken", "flickr.auth.getFrob", "flickr.auth.getToken"}));
    EXPECT_NE(StoredToken(), token);
    EXPECT_EQ(StoredToken(), std::wstring(object.flickr()->GetToken()));
}

TEST_F(Upload, TheTokenDoesNotReachTheLog)
{
    CommunityRef object(Create(&host));
    Item item(photo, L"t");
    ASSERT_EQ(Send(object, item), S_OK);
    const std::wstring token(object.flickr()->GetToken());
    ASSERT_FALSE(token.empty());
    for (const auto& line : log.lines)
        EXPECT_EQ(line.text.find(token), std::wstring::npos) << line.text;
    EXPECT_TRUE(Logged(L"CKvFlickr::Upload: photo id 00000003"));
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct EchoCase
{
    const char* name;
    const wchar_t* storedToken;        // stored and valid, or none
    std::vector<std::string> faults;   // injected in order
    const wchar_t* secret;             // echoed by the service in free text
    bool box;                          // an error box is shown
};

// A service that echoes a secret inside free text (an error page, an error message): the
// secret appears in no logged line, no error box and no page shown, whatever the masking by
// name sees.
TEST_F(Upload, SecretsEchoedByTheServiceAreMaskedInTheLogAndTheErrorBox)
{
    const EchoCase cases[] = {
        {"token in a refused upload's text", L"token-echo-1",
         {R"({"path": "/services/upload", "action": "fail", "status": 400, "type": "text/plain",
              "body": "Bad request: auth_token=token-echo-1 is not allowed here"})"},
         L"token-echo-1", true},
        {"token in the service's error message", L"token-echo-2",
         {R"({"path": "/services/rest", "action": "answer", "count": 2,
              "body": "<rsp stat=\"fail\"><err code=\"98\" msg=\"Invalid: auth_token=token-echo-2\"/></rsp>"})"},
         L"token-echo-2", true},
        {"frob in the service's error message", nullptr,
         {R"({"path": "/services/rest", "action": "answer", "body": "<rsp stat=\"ok\"><frob>frob-echo-3</frob></rsp>"})",
          R"({"path": "/services/rest", "action": "answer",
              "body": "<rsp stat=\"fail\"><err code=\"108\" msg=\"Invalid frob frob-echo-3 (expired)\"/></rsp>"})"},
         L"frob-echo-3", false},
        {"token in an HTML error page", L"token-echo-4",
         {R"({"path": "/services/upload", "action": "fail", "status": 500,
              "body": "<html><body>auth_token=token-echo-4 refused</body></html>"})"},
         L"token-echo-4", false},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Service().Control(L"/control/reset");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korva\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\korva\\flickr");
        if (c.storedToken) {
            ValidToken(c.storedToken);
            StoreRecordFor(L"", L"", c.storedToken);
        }
        for (const std::string& fault : c.faults)
            Service().InjectFault(fault);
        log.lines.clear();
        boxes.boxes.clear();
        s_htmlAnswers.clear();
        CommunityRef object(Create(&host));
        Item item(photo, L"t");
        EXPECT_TRUE(FAILED(Send(object, item)));
        EXPECT_EQ(boxes.boxes.empty(), !c.box);
        for (const auto& box : boxes.boxes)
            EXPECT_EQ(box.text.find(c.secret), std::wstring::npos) << box.text;
        for (const std::wstring& page : s_htmlAnswers)
            EXPECT_EQ(page.find(c.secret), std::wstring::npos) << std::string(page.begin(), page.end());
        ASSERT_FALSE(log.lines.empty());
        for (const auto& line : log.lines)
            EXPECT_EQ(line.text.find(c.secret), std::wstring::npos) << line.text;
    }
}

TEST_F(Upload, TheSharedSecretIsMaskedInAnyLineOnceItHasSigned)
{
    CommunityRef object(Create(&host));
    Item item(photo, L"t");
    ASSERT_EQ(Send(object, item), S_OK);
    log.lines.clear();
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"echo: [%s]", Service().SharedSecret());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(EndsWith(log.lines[0].text, L"\techo: [****************]")) << log.lines[0].text;
    object.Reset();
    log.lines.clear();
    BasicLog_Write(g_pBasicLog, LOG_ERR, L"echo: [%s]", Service().SharedSecret());
    ASSERT_EQ(log.lines.size(), 1u);
    // No longer held by anyone.
    EXPECT_TRUE(EndsWith(log.lines[0].text, std::wstring(L"\techo: [") + Service().SharedSecret() + L"]"))
        << log.lines[0].text;
}

struct CodeCase
{
    const wchar_t* code;
    HRESULT expected;
};

TEST(UploadResult, OnlyServiceCodesOfTheLowWordAreCombined)
{
    const CodeCase cases[] = {
        {L"98", static_cast<HRESULT>(0x80040062)}, {L"1", static_cast<HRESULT>(0x80040001)},
        {L"65535", static_cast<HRESULT>(0x8004FFFF)}, {L"65536", E_FAIL}, {L"-1", E_FAIL},
        {L"-2147221504", E_FAIL}, {L"0", E_FAIL}, {L"", E_FAIL}, {L"abc", E_FAIL},
        {L"99999999999999999999", E_FAIL},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(CKvFlickr::AuthenticationFailure(c.code), c.expected) << c.code;
}

} // namespace
