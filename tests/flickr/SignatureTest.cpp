// Request signatures: the order of the signature base, UTF-8 bytes, the masked log line, and
// signed URLs that the stand-in service accepts.
#include "CommunityFixture.h"

#include "flickr/md5.h"
#include "support/StandInService.h"

#include <utility>
#include <vector>

namespace {

using Signature = CommunityFixture;

constexpr const wchar_t* kSecret = L"0123456789abcdef";
constexpr const wchar_t* kApiKey = L"0123456789abcdef0123456789abcdef";

void Fill(CSortableStringArray& list, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> entries)
{
    for (const auto& entry : entries)
        CKvFlickr::AddParameter(list, entry.first, entry.second);
}

TEST_F(Signature, BaseIsTheSecretThenTheParametersInNameOrder)
{
    CommunityRef object(Create(&host));
    CSortableStringArray list;
    Fill(list, {{L"method", L"flickr.auth.getFrob"}, {L"api_key", kApiKey}});
    EXPECT_EQ(list[0], CString(L"method(#DELIMITER#)flickr.auth.getFrob"));

    CString signature;
    ASSERT_TRUE(object.flickr()->_CreateSignature(list, signature, TRUE));
    const CString base = CString(kSecret) + L"api_key" + kApiKey + L"method" + L"flickr.auth.getFrob";
    EXPECT_EQ(signature, MD5Hex(base));
    EXPECT_EQ(signature, CString(L"3d74bc1adc9c7a06ad97b703f6769747"));   // computed elsewhere
}

// Signatures computed elsewhere for the base each case names.
TEST_F(Signature, TheBaseSortsByNameAndTakesTheTextAsUtf8)
{
    using Parameters = std::vector<std::pair<const wchar_t*, const wchar_t*>>;
    const struct {
        const char* what;
        Parameters parameters;
        const wchar_t* signature;
    } cases[] = {
        // A name that begins another sorts first, whatever the values: secret, tag, zz, tags, aa.
        {"a name that begins another", {{L"tags", L"aa"}, {L"tag", L"zz"}}, L"353c7286d3ec2721fd33fd26fcf42122"},
        {"text as UTF-8", {{L"title", L"caf\u00e9"}}, L"c5acd7b87416bf1c01e9a1d70d9af43a"},   // "é" as C3 A9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommunityRef object(Create(&host));
        CSortableStringArray list;
        for (const auto& parameter : c.parameters)
            CKvFlickr::AddParameter(list, parameter.first, parameter.second);
        CString signature;
        ASSERT_TRUE(object.flickr()->_CreateSignature(list, signature, TRUE));
        EXPECT_EQ(signature, CString(c.signature));
    }
}

TEST_F(Signature, AnEmptyListSignsNothing)
{
    CommunityRef object(Create(&host));
    CSortableStringArray list;
    CString signature(L"untouched");
    EXPECT_FALSE(object.flickr()->_CreateSignature(list, signature, TRUE));
    EXPECT_EQ(signature, CString(L"untouched"));
}

TEST_F(Signature, TheLoggedBaseHidesTheSecretAndTheToken)
{
    Configure({{"community*flickr_public_key", "s3cr3t"}});
    CommunityRef object(Create(&host));
    CSortableStringArray list;
    Fill(list, {{L"method", L"flickr.auth.checkToken"}, {L"auth_token", L"tok-12345"},
                                            {L"api_key", L"k"}});
    CString signature;
    ASSERT_TRUE(object.flickr()->_CreateSignature(list, signature, TRUE));
    EXPECT_EQ(signature, MD5Hex(L"s3cr3tapi_keykauth_tokentok-12345methodflickr.auth.checkToken"));

    // One line per line of the message, after the source line.
    EXPECT_TRUE(Logged(L"LOG_WRITE[File: flickr.cpp, Line: "));
    EXPECT_TRUE(Logged(L"CKvFlickr::_CreateSignature: "));
    EXPECT_TRUE(Logged(L"\t******api_keykauth_token*********methodflickr.auth.checkToken"));
    for (const auto& line : log.lines) {
        EXPECT_EQ(line.text.find(L"s3cr3t"), std::wstring::npos) << line.text;
        EXPECT_EQ(line.text.find(L"tok-12345"), std::wstring::npos) << line.text;
    }
}

TEST_F(Signature, SignedUrlsEncodeTheValuesAndSignTheRawTexts)
{
    CommunityRef object(Create(&host));
    CString url;
    ASSERT_TRUE(object.flickr()->MakeSignedUrl(L"http://h/services/rest/",
                                               {{L"method", L"flickr.auth.getToken"}, {L"frob", L"a b&c"}}, url));
    const CString expected = MD5Hex(CString(kSecret) + L"froba b&cmethodflickr.auth.getToken");
    EXPECT_EQ(url.Left(url.Find(L"&api_sig=")),
              CString(L"http://h/services/rest/?method=flickr.auth.getToken&frob=a%20b%26c"));
    EXPECT_EQ(url.Mid(url.Find(L"&api_sig=") + 9), expected);
}

TEST_F(Signature, TheStandInServiceAcceptsTheSignature)
{
    StandInService service;
    ASSERT_TRUE(service.IsRunning());
    CommunityRef object(Create(&host));
    CKvFlickr* flickr = object.flickr();

    CString url;
    ASSERT_TRUE(flickr->MakeSignedUrl(L"/services/rest/",
                                      {{L"method", L"flickr.auth.getFrob"}, {L"api_key", flickr->GetApiKey()}}, url));
    const std::string answer = service.Control(static_cast<LPCWSTR>(url));
    EXPECT_NE(answer.find("stat=\"ok\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("<frob>"), std::string::npos) << answer;

    // A token it does not know, but a good signature: the service names the token, not the signature.
    ASSERT_TRUE(flickr->MakeSignedUrl(L"/services/rest/",
                                      {{L"method", L"flickr.auth.checkToken"}, {L"api_key", flickr->GetApiKey()},
                                       {L"auth_token", L"not-a-token"}},
                                      url));
    EXPECT_NE(service.Control(static_cast<LPCWSTR>(url)).find("code=\"98\""), std::string::npos);
}

TEST_F(Signature, TheStandInServiceRefusesAnotherSecret)
{
    StandInService service;
    ASSERT_TRUE(service.IsRunning());
    Configure({{"community*flickr_public_key", "fedcba9876543210"}});
    CommunityRef object(Create(&host));
    CString url;
    ASSERT_TRUE(object.flickr()->MakeSignedUrl(
        L"/services/rest/", {{L"method", L"flickr.auth.getFrob"}, {L"api_key", object.flickr()->GetApiKey()}}, url));
    EXPECT_NE(service.Control(static_cast<LPCWSTR>(url)).find("code=\"96\""), std::string::npos);
}

} // namespace
