// The location named by an answer's header lines, and the same read from a WinINet answer.
#include "XmlRequestTestSupport.h"

#include <vector>

namespace {

struct LocationCase {
    const char* name;
    std::vector<const wchar_t*> lines;
    const wchar_t* expected;
};

const LocationCase kCases[] = {
    {"LocationWinsOverAnEarlierContentLocation",
     {L"HTTP/1.1 302 Found", L"Content-Location: /a", L"Location:   /b  "}, L"/b"},
    {"ContentLocationAlone", {L"HTTP/1.1 200 OK", L"Content-Location: /a"}, L"/a"},
    {"LowerCaseWithoutBlank", {L"location:/b"}, L"/b"},
    {"LocationBeforeContentLocationEndsTheSearch", {L"Location: /b", L"Content-Location: /a"}, L"/b"},
    {"LastOfSeveralContentLocations", {L"Content-Location: /a", L"Content-Location: /c"}, L"/c"},
    {"BlankBeforeTheColon", {L"Location : /b"}, L"/b"},
    {"DoubledColon", {L"Location:: /b"}, L"/b"},
    {"AbsoluteUrlKeepsItsColons", {L"Location: http://127.0.0.1:8080/x?a=b"}, L"http://127.0.0.1:8080/x?a=b"},
    {"AValueMentioningALocationIsNoLocation",
     {L"Link: </location>; rel=next", L"X-Location-Hint: /z", L"Content-Location: /a"}, L"/a"},
    {"NoLocation", {L"HTTP/1.1 200 OK", L"Content-Type: text/xml"}, L""},
    {"NoLines", {}, L""},
    {"EmptyValue", {L"Location:"}, L""},
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class FindLocationHeaderTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(FindLocationHeaderTest, FindsTheLocation)
{
    CStringArray lines;
    for (const wchar_t* line : GetParam().lines)
        lines.Add(line);
    EXPECT_EQ(CKvHttpFile::FindLocationHeader(lines), CString(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Lines, FindLocationHeaderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

class LocationFromResponseTest : public XmlRequestTest {};

TEST_F(LocationFromResponseTest, ReadsTheRawHeadersOfAnAnsweredRequest)
{
    CInternetSession session(L"LocationTest", 1, INTERNET_OPEN_TYPE_DIRECT);
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(Service().Port())));
    std::unique_ptr<CHttpFile> request(connection->OpenRequest(
        L"GET", L"/redirect?to=/target%3Fx%3D1&code=303", nullptr, 1, nullptr, nullptr,
        INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE));
    request->SendRequest();
    DWORD status = 0;
    ASSERT_TRUE(request->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 303u);
    EXPECT_EQ(CKvHttpFile::GetLocationFromResponse(request.get()), CString(L"/target?x=1"));
}

TEST_F(LocationFromResponseTest, AnAnswerWithoutLocationOrNoRequestGivesNothing)
{
    EXPECT_EQ(CKvHttpFile::GetLocationFromResponse(nullptr), CString());

    CInternetSession session(L"LocationTest", 1, INTERNET_OPEN_TYPE_DIRECT);
    std::unique_ptr<CHttpFile> answer(session.OpenURL(StaticUrl(L"<ok/>"), 1, INTERNET_FLAG_RELOAD));
    EXPECT_EQ(CKvHttpFile::GetLocationFromResponse(answer.get()), CString());
    answer->Close();
    EXPECT_EQ(CKvHttpFile::GetLocationFromResponse(answer.get()), CString());
}

} // namespace
