// The Flickr client's settings, fixed values, URL templates and method names.
#include "CommunityFixture.h"
#include "support/ScopedSeam.h"

namespace {

using FlickrSettings = CommunityFixture;

TEST_F(FlickrSettings, DefaultsNameTheServiceAndCarryPlaceholderCredentials)
{
    CommunityRef object(Create(&host));
    CKvFlickr* flickr = object.flickr();
    EXPECT_STREQ(flickr->GetName(), L"flickr");
    EXPECT_NE(std::wstring(flickr->GetStartUrl()).find(L"/services/(#ACTION_ID#)/"), std::wstring::npos);
    EXPECT_NE(flickr->GetUploadUrl().Find(L"/services/upload/"), -1);
    EXPECT_EQ(flickr->GetApiKey(), CString(L"0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(flickr->GetSharedSecret(), CString(L"0123456789abcdef"));
    EXPECT_EQ(flickr->GetCommunityCode(), CString(L"fr"));
    EXPECT_EQ(flickr->GetCommunityId(), 9u);
    EXPECT_TRUE(flickr->GetToken().IsEmpty());
    EXPECT_TRUE(flickr->GetLastPhotoId().IsEmpty());
    EXPECT_TRUE(flickr->GetLastErrorCode().IsEmpty());
}

TEST_F(FlickrSettings, SiteUrlsHaveNoPathAndTheTermsTheirOwn)
{
    CommunityRef object(Create(&host));
    const std::wstring site = object->GetSiteUrl();
    for (LPCWSTR url : {object->GetSiteUrl(), object->GetSiteUrl2(), object->GetSiteUrl3()}) {
        EXPECT_EQ(std::wstring(url), site);
        const std::wstring text = url;
        const size_t scheme = text.find(L"://");
        ASSERT_NE(scheme, std::wstring::npos);
        EXPECT_EQ(text.find(L'/', scheme + 3), std::wstring::npos) << text;
    }
    EXPECT_EQ(std::wstring(object->GetTermsUrl()), site + L"/terms.gne");
}

TEST_F(FlickrSettings, EndpointsComeFromTheTemplateWhichStaysUnchanged)
{
    Configure({{"community*flickr_starturl", "http://127.0.0.1:9/x/services/(#ACTION_ID#)/"},
               {"community*flickr_uploadurl", "http://127.0.0.1:9/up/services/upload/"},
               {"community*flickr_api_key", "key-from-file"},
               {"community*flickr_public_key", ""}});
    CommunityRef object(Create(&host));
    CKvFlickr* flickr = object.flickr();
    EXPECT_EQ(flickr->GetRestUrl(), CString(L"http://127.0.0.1:9/x/services/rest/"));
    EXPECT_EQ(flickr->GetAuthUrl(), CString(L"http://127.0.0.1:9/x/services/auth/"));
    EXPECT_STREQ(flickr->GetStartUrl(), L"http://127.0.0.1:9/x/services/(#ACTION_ID#)/");
    EXPECT_EQ(flickr->GetUploadUrl(), CString(L"http://127.0.0.1:9/up/services/upload/"));
    EXPECT_EQ(flickr->GetApiKey(), CString(L"key-from-file"));
    EXPECT_TRUE(flickr->GetSharedSecret().IsEmpty());   // an empty value is used as it is
}

TEST_F(FlickrSettings, ALongNameIsCutToTheBlocksField)
{
    const std::string name(200, 'n');
    Configure({{"community*flickr_name", name}});
    CommunityRef object(Create(&host));
    EXPECT_EQ(std::wstring(object->GetName()).size(), 200u);
    const KvCommunityData& block = object->GetBlock();
    EXPECT_EQ(std::wstring(block.name), std::wstring(127, L'n'));
    EXPECT_EQ(block.name[127], L'\0');
    EXPECT_EQ(block.communityId, 9u);
}

TEST_F(FlickrSettings, MethodNames)
{
    CommunityRef object(Create(&host));
    const std::pair<int, const wchar_t*> cases[] = {
        {1, L"flickr.auth.getFrob"}, {2, L"flickr.auth.getToken"}, {3, L"flickr.auth.checkToken"},
        {0, L""}, {4, L""}, {-1, L""},
    };
    for (const auto& c : cases) {
        CString name(L"previous");
        object.flickr()->GetMethodName(name, c.first);
        EXPECT_EQ(name, CString(c.second)) << c.first;
    }
    EXPECT_TRUE(object.flickr()->GetResponseContext().IsEmpty());
}

TEST_F(FlickrSettings, OpenSiteOpensTheSite)
{
    std::vector<std::wstring> opened;
    const ScopedSeam browser(KvSeams::SetOpenUrlHook, [&opened](LPCWSTR url) {
        opened.push_back(url);
        return TRUE;
    });
    CommunityRef object(Create(&host));
    EXPECT_EQ(object->OpenSite(), S_OK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::wstring(object->GetSiteUrl()));
}

} // namespace
