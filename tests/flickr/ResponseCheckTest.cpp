// The service's answers as documents: the status, the error code kept, the error box, and the
// photo id of an upload answer.
#include "CommunityFixture.h"

#include "tests/app/ScopedResourceLibrary.h"
#include "zel/xmlhelper.h"

namespace {

class ResponseCheck : public CommunityFixture
{
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override
    {
        ::CoUninitialize();
        CommunityFixture::TearDown();
    }

    static CComPtr<IXMLDOMDocument> Answer(LPCWSTR text)
    {
        CComPtr<IXMLDOMDocument> document;
        EXPECT_EQ(CreateXmlDocument(document), S_OK);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        EXPECT_EQ(LoadXmlText(document, text, &loaded), S_OK) << text;
        return document;
    }
};

struct StatusCase
{
    LPCWSTR answer;
    BOOL ok;
    LPCWSTR code;   // the last service error code afterwards
};

TEST_F(ResponseCheck, TheStatusDecidesAndTheCodeIsKeptWhateverItSays)
{
    const StatusCase cases[] = {
        {L"<rsp stat=\"ok\"/>", TRUE, L""},
        {L"<rsp stat=\"Ok\"><err code=\"7\"/></rsp>", TRUE, L"7"},
        {L"<rsp stat=\"fail\"><err code=\"98\" msg=\"Invalid auth token\"/></rsp>", FALSE, L"98"},
        {L"<rsp/>", FALSE, L""},
        {L"<other stat=\"ok\"/>", FALSE, L""},
        {L"<rsp stat=\"okay\"/>", FALSE, L""},
    };
    CommunityRef object(Create(&host));
    for (const StatusCase& c : cases) {
        EXPECT_EQ(object.flickr()->CheckResponse(Answer(c.answer), L"", E_FAIL, FALSE), c.ok) << c.answer;
        EXPECT_EQ(object.flickr()->GetLastErrorCode(), CString(c.code)) << c.answer;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ResponseCheck, NoDocumentChangesNothing)
{
    CommunityRef object(Create(&host));
    object.flickr()->CheckResponse(Answer(L"<rsp stat=\"fail\"><err code=\"98\"/></rsp>"), L"", E_FAIL, FALSE);
    EXPECT_FALSE(object.flickr()->CheckResponse(nullptr, L"", E_FAIL, TRUE));
    EXPECT_EQ(object.flickr()->GetLastErrorCode(), CString(L"98"));
    CString photoId(L"kept");
    EXPECT_FALSE(object.flickr()->ParseUploadResponse(nullptr, L"", photoId));
    EXPECT_EQ(photoId, CString(L"kept"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ResponseCheck, AnUploadAnswerGivesThePhotoId)
{
    ScopedResourceLibrary resources(L"korvazel_res-EN.dll");
    CommunityRef object(Create(&host));
    CString photoId(L"kept");
    EXPECT_TRUE(object.flickr()->ParseUploadResponse(Answer(L"<rsp stat=\"ok\"><photoid> 42 </photoid></rsp>"), L"",
                                                     photoId));
    EXPECT_EQ(photoId, CString(L"42"));

    // Refused: the box is shown and the output stays.
    EXPECT_FALSE(object.flickr()->ParseUploadResponse(
        Answer(L"<rsp stat=\"fail\"><err code=\"5\" msg=\"Filetype was not recognised\"/></rsp>"), L"", photoId));
    EXPECT_EQ(photoId, CString(L"42"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(L"Filetype was not recognised"), std::wstring::npos);

    // "ok" without an id.
    EXPECT_FALSE(object.flickr()->ParseUploadResponse(Answer(L"<rsp stat=\"ok\"/>"), L"", photoId));
    EXPECT_TRUE(photoId.IsEmpty());
}

} // namespace
