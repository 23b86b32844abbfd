// The user's authorisation against the stand-in service: the stored token verified, a new one
// obtained through frob, authorisation page and token, stored cut to the record's capacity, and
// the answers' status and error code.
#include "FlickrServiceFixture.h"

#include "tests/app/ScopedResourceLibrary.h"

namespace {

using Authentication = FlickrServiceFixture;
using Calls = std::vector<std::string>;

// The per-user key, relative to HKEY_CURRENT_USER, that holds the values of the stored Flickr
// record; the tests below delete single values or the whole tree through it.
const std::wstring kFlickrKey = L"Software\\Korva\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\korva\\flickr";

// Passing no type, data or size pointer makes RegGetValueW report only whether the value can be
// found, and RRF_RT_ANY admits every value type. Any error counts as absent, a missing key
// included.
bool ValueExists(const std::wstring& key, LPCWSTR name)
{
    return ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}


TEST_F(Authentication, AStoredTokenTheServiceAcceptsIsCheckedOnceAndNotWrittenBack)
{
    // The service has to know the token beforehand, or it would refuse the check and the object
    // would go on to ask for a frob.
    ValidToken(L"token-kept");
    // Without its fourth value: any write of the record brings it back.
    StoreRecordFor(L"user", L"secret", L"token-kept");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kFlickrKey.c_str(), CKvUserData::GetValueName(KV_USERDATA_TEXT4));
    // Makes the last expectation meaningful: the value must be gone before Authenticate for its
    // absence afterwards to show that nothing was written.
    ASSERT_FALSE(ValueExists(kFlickrKey, CKvUserData::GetValueName(KV_USERDATA_TEXT4)));
    CommunityRef object(Create(&host));

    EXPECT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.checkToken"}));
    EXPECT_EQ(RequestLines().size(), 1u);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(object.flickr()->GetToken(), CString(L"token-kept"));
    EXPECT_FALSE(ValueExists(kFlickrKey, CKvUserData::GetValueName(KV_USERDATA_TEXT4)));
}

// Secrets outside ASCII go out as the UTF-8 bytes they are signed as: the service accepts the
// stored token at once, and sees the frob as it gave it.
TEST_F(Authentication, TokensAndFrobsOutsideAsciiAreSentAsTheirUtf8Bytes)
{
    // The same token in two forms: the wide text that goes into the record, and the
    // percent-encoded UTF-8 under which the service is told to know it.
    struct Case { std::wstring secret; std::wstring escaped; };
    // One case each for UTF-8 sequences of two, three and four bytes. U+1F600 is a surrogate pair
    // in Windows wide text and must become the four bytes F0 9F 98 80; encoding each half on its
    // own would give six bytes, and the service would refuse the token.
    const Case cases[] = {
        {L"token-t\u00f6k", L"token-t%C3%B6k"},
        {L"token-\u20ac\u4e2d", L"token-%E2%82%AC%E4%B8%AD"},
        {L"token-\U0001F600", L"token-%F0%9F%98%80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped.c_str());
        // Without this the calls of the previous pass would still be listed, and the comparison
        // with a single checkToken would fail from the second case on.
        Service().ClearLog();
        ValidToken(c.escaped);
        StoreRecordFor(L"", L"", c.secret);
        CommunityRef object(Create(&host));
        EXPECT_TRUE(object.flickr()->Authenticate(host.Unknown()));
        EXPECT_EQ(Methods(), (Calls{"flickr.auth.checkToken"}));
        EXPECT_EQ(object.flickr()->GetToken(), CString(c.secret.c_str()));
    }

    // A frob the service gives: the exchange asks for it byte for byte.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kFlickrKey.c_str());
    Service().ClearLog();
    Service().InjectFault(R"({"path": "/services/rest", "action": "answer",
        "body": "<rsp stat=\"ok\"><frob>fr\u00f6b-\u20ac</frob></rsp>", "type": "text/xml; charset=utf-8"})");
    CommunityRef object(Create(&host));
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));   // the service never issued it
    const std::vector<std::string> lines = RequestLines();
    // Has to hold before lines.back() is used: it rules out an empty list and shows that the last
    // request is the token exchange.
    ASSERT_EQ(Methods(), (Calls{"flickr.auth.getFrob", "flickr.auth.getToken"}));
    // The ampersand at the end of the searched text fixes where the value stops, so a frob with
    // extra bytes after the euro sign would not match.
    EXPECT_NE(lines.back().find("frob=fr%C3%B6b-%E2%82%AC&"), std::string::npos) << lines.back();
}

TEST_F(Authentication, ARefusedStoredTokenIsReplacedThroughTheWebAuthorisation)
{
    // ValidToken is not called for this token, so the service refuses the check and the whole path
    // follows: frob, dialog, token exchange.
    StoreRecordFor(L"user", L"secret", L"token-revoked");
    CommunityRef object(Create(&host));

    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.checkToken", "flickr.auth.getFrob", "flickr.auth.getToken"}));
    ASSERT_EQ(dialogs.size(), 1u);
    const std::wstring token(object.flickr()->GetToken());
    // Only the beginning of an issued token is known here. The revoked one begins the same way, so
    // the next line is needed to tell a new token from the old one.
    EXPECT_EQ(token.compare(0, 6, L"token-"), 0) << token;
    EXPECT_NE(token, L"token-revoked");

    // Read back from the store rather than from the object, to show that the new token was saved
    // and that saving it left the user's other texts in place.
    KvUserDataRecord record;
    ASSERT_TRUE(ReadRecord(record));
    EXPECT_STREQ(record.text[KV_USERDATA_TOKEN], token.c_str());
    // The other texts as the store read them.
    EXPECT_STREQ(record.text[0], L"user");
    EXPECT_STREQ(record.text[1], L"secret");
}

TEST_F(Authentication, WithoutARecordTheTokenIsNotCheckedButObtainedAndStored)
{
    CommunityRef object(Create(&host));
    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.getFrob", "flickr.auth.getToken"}));
    EXPECT_EQ(dialogs.size(), 1u);
    // The token in memory and the one in the record must agree; this one is short enough to be
    // stored without being cut.
    EXPECT_EQ(StoredToken(), std::wstring(object.flickr()->GetToken()));

    // The service's own record of the frob: granted on the page, then exchanged once.
    EXPECT_NE(Service().Control(L"/control/frobs").find("\"used\""), std::string::npos);
}

TEST_F(Authentication, TheDialogShowsTheSignedAuthorisationPage)
{
    Configure({{"community*flickr_name", "Flickr Stand-In"}});
    CommunityRef object(Create(&host));
    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    ASSERT_EQ(dialogs.size(), 1u);
    const CKvLoginDialogRequest& dialog = dialogs[0];
    const std::wstring path = PathOf(dialog.url);
    // Compared only as far as the start of the frob, because the rest depends on what the service
    // issued. The order perms, api_key, frob is fixed by this text; the signature is looked for
    // separately.
    const std::wstring start = L"/services/auth/?perms=write&api_key=0123456789abcdef0123456789abcdef&frob=frob-";
    EXPECT_EQ(path.compare(0, start.size(), start), 0) << path;
    EXPECT_NE(path.find(L"&api_sig="), std::wstring::npos) << path;
    EXPECT_EQ(dialog.size.cx, 800);
    EXPECT_EQ(dialog.size.cy, 600);
    EXPECT_EQ(dialog.title, CString(L"Flickr Stand-In"));
    EXPECT_TRUE(dialog.resizable);
    EXPECT_TRUE(dialog.mimeFilter);
    EXPECT_FALSE(dialog.autoClose);
}

TEST_F(Authentication, AccessNotGrantedEndsWithoutAToken)
{
    // The page is still shown, but the frob stays without the user's consent, so the exchange that
    // follows is refused.
    grantAccess = false;
    CommunityRef object(Create(&host));
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));
    // The token call is made all the same; the service refuses the frob.
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.getFrob", "flickr.auth.getToken"}));
    EXPECT_EQ(object.flickr()->GetLastErrorCode(), CString(L"108"));
    // StoredToken gives this text when there is no record to read, so the refused exchange has
    // written nothing.
    EXPECT_EQ(StoredToken(), L"<no record>");
    // A refusal at the exchange ends silently, unlike a refused frob request, which shows the
    // service's message in a box.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Authentication, StatusOkInCapitalsCountsAsSuccess)
{
    // Makes the service write its status as OK instead of ok; an exact comparison would take each
    // of its good answers for a failure.
    Service().Control(L"/control/config?ok_status=OK");
    CommunityRef object(Create(&host));
    EXPECT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Authentication, ALongTokenIsKeptWholeAndStoredCutToTheRecord)
{
    Service().Control(L"/control/config?token_length=600");
    CommunityRef object(Create(&host));
    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    const CString token = object.flickr()->GetToken();
    EXPECT_EQ(token.GetLength(), 600);
    // A text of the record holds 511 characters. Of the 600 issued, the first 511 are stored and
    // the last 89 exist only in the object, so the next start reads a shorter token than the one
    // in use now.
    EXPECT_EQ(StoredToken(), std::wstring(static_cast<LPCWSTR>(token.Left(511))));
}

TEST_F(Authentication, AFailedCheckWhileOfflineGivesFalseWithoutTheDialog)
{
    StoreRecordFor(L"user", L"secret", L"token-kept");
    // The check now gets no answer at all, which is not the same as a refusal: the object must
    // neither open the dialog nor discard the stored token.
    SetOnline(false);
    CommunityRef object(Create(&host));
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(RequestLines().empty());
    EXPECT_EQ(StoredToken(), L"token-kept");
}

TEST_F(Authentication, TheCheckTokenUrlCarriesItsParametersInOrder)
{
    // The service takes the token in its escaped form: tok%20en%261 stands for the text "tok en&1"
    // that is put into the record on the next line.
    Service().Control(L"/control/token?add=tok%20en%261");
    StoreRecordFor(L"", L"", L"tok en&1");
    CommunityRef object(Create(&host));
    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    const std::vector<std::string> lines = RequestLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const size_t query = line.find('?');
    ASSERT_NE(query, std::string::npos) << line;
    // Cuts out the text from the question mark up to the signature. The token's own ampersand must
    // appear as %26, since a bare one would end auth_token after "tok en" and begin another
    // parameter.
    EXPECT_EQ(line.substr(query, line.find("&api_sig=") - query),
              "?method=flickr.auth.checkToken&api_key=0123456789abcdef0123456789abcdef&auth_token=tok%20en%261")
        << line;
    // The signature covers the raw value: the service accepted it.
    EXPECT_EQ(line.substr(line.find("&api_sig=") + 9).size(), 32u) << line;
}

TEST_F(Authentication, ARefusedFrobShowsTheServiceMessageInTheErrorBox)
{
    // The box text is built from string resources, so the English library has to be in place
    // before the object reports the error.
    ScopedResourceLibrary resources(L"korvazel_res-EN.dll");
    ASSERT_TRUE(resources.Loaded());
    Service().InjectFault(R"({"path": "/services/rest", "action": "answer", "body":
        "<rsp stat=\"fail\"><err code=\"105\" msg=\"Service currently unavailable\"/></rsp>"})");
    CommunityRef object(Create(&host));
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.getFrob"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::wstring& text = boxes.boxes[0].text;
    EXPECT_NE(text.find(L"The service reported an error:"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Service currently unavailable"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"0x800f1b32"), std::wstring::npos) << text;
    EXPECT_EQ(object.flickr()->GetLastErrorCode(), CString(L"105"));
}

// Answers that give no frob: none opens the dialog. An answer that is no document is fetched
// again by the fallback download, so those faults last for every request.
TEST_F(Authentication, AFrobAnswerWithoutAFrobOpensNoDialog)
{
    // In turn: no frob element, a frob of blanks only, HTML that is not well formed, and a server
    // error. The last two carry a count of -1 so that the fallback download meets the same fault.
    const char* const answers[] = {
        R"({"path": "/services/rest", "action": "answer", "body": "<rsp stat=\"ok\"></rsp>"})",
        R"({"path": "/services/rest", "action": "answer", "body": "<rsp stat=\"ok\"><frob>  </frob></rsp>"})",
        R"({"path": "/services/rest", "action": "answer", "type": "text/html", "body": "<html><p>busy</html>", "count": -1})",
        R"({"path": "/services/rest", "action": "fail", "status": 500, "count": -1})",
    };
    for (const char* answer : answers) {
        // Removes the fault of the previous pass; one with a count of -1 would otherwise go on
        // answering.
        Service().Control(L"/control/reset");
        Service().InjectFault(answer);
        CommunityRef object(Create(&host));
        EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown())) << answer;
        EXPECT_TRUE(dialogs.empty()) << answer;
        EXPECT_EQ(StoredToken(), L"<no record>") << answer;
    }
}

TEST_F(Authentication, ACheckAcceptedWithoutATokenGivesFalse)
{
    StoreRecordFor(L"", L"", L"token-kept");
    // The status says ok but the auth element is empty. The object must not report success without
    // a token, and must not treat the answer as a refusal and start the web authorisation either.
    Service().InjectFault(R"({"path": "/services/rest", "action": "answer", "body": "<rsp stat=\"ok\"><auth/></rsp>"})");
    CommunityRef object(Create(&host));
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.checkToken"}));
    EXPECT_TRUE(dialogs.empty());
}

// The last service error code stays as the last examined answer left it when a later request
// fails.
TEST_F(Authentication, AFailedRequestKeepsTheLastServiceErrorCode)
{
    grantAccess = false;
    CommunityRef object(Create(&host));
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(object.flickr()->GetLastErrorCode(), CString(L"108"));
    // The same object is used again on purpose: offline there is no answer to examine, so 108 from
    // the first attempt must still be there.
    SetOnline(false);
    EXPECT_FALSE(object.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(object.flickr()->GetLastErrorCode(), CString(L"108"));
}

TEST_F(Authentication, NoSecretTokenOrFrobReachesTheLog)
{
    // A refused token makes the run pass through check, frob and exchange, so the old token, the
    // frob and the new token all have a chance to show up in the log.
    StoreRecordFor(L"", L"", L"token-revoked");
    CommunityRef object(Create(&host));
    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    const std::wstring token(object.flickr()->GetToken());
    for (const auto& line : log.lines) {
        // The API key is no secret, but it begins with the same digits as the shared secret.
        std::wstring text = line.text;
        // Cuts the 32 characters of the key out wherever they occur, searching from the start each
        // time; every pass shortens the text, so the loop ends. Only the search for the shared
        // secret needs the shortened copy, the others use the line as logged.
        for (size_t at = text.find(StandInService::ApiKey()); at != std::wstring::npos;
             at = text.find(StandInService::ApiKey()))
            text.erase(at, 32);
        EXPECT_EQ(text.find(StandInService::SharedSecret()), std::wstring::npos) << line.text;
        EXPECT_EQ(line.text.find(L"token-revoked"), std::wstring::npos) << line.text;
        EXPECT_EQ(line.text.find(token), std::wstring::npos) << line.text;
        EXPECT_EQ(line.text.find(L"frob-0"), std::wstring::npos) << line.text;
    }
}

} // namespace
