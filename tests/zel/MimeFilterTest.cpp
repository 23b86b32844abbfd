// The MIME filter driven through its protocol interfaces with fakes of the next protocol, the
// outgoing sink, the bind information and the owner; the registration against the real
// URL-moniker session.
#include "ConfiguredApp.h"
#include "MimeFilterFakes.h"
#include "XmlTestSupport.h"
#include "support/AllocationFailure.h"
#include "support/ProcessHeap.h"
#include "zel/KvGlobal.h"
#include "zel/KvMimeFilter.h"
#include "zel/KvXmlLimits.h"

#include <shlobj.h>

namespace {

constexpr LPCWSTR kUrl = L"https://127.0.0.1/services/rest/?method=flickr.auth.getToken";

bool Exists(const CString& path)
{
    return !path.IsEmpty() && ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

std::string Xml(size_t size)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rsp stat=\"ok\"><fill>";
    const std::string end = "</fill></rsp>";
    xml.append(size - xml.size() - end.size(), 'x');
    return xml + end;
}

class MimeFilterTest : public XmlTest
{
protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        ::CreateDirectoryW(GetSpecialFolderPath(CSIDL_INTERNET_CACHE), nullptr);
        bind.strings[BINDSTRING_URL] = kUrl;
    }
    void TearDown() override
    {
        filter.Release();
        OverrideXmlLimits(nullptr);
        XmlTest::TearDown();
    }

    CComPtr<IInternetProtocol> Make(IUnknown* sink)
    {
        CComPtr<IInternetProtocol> made;
        EXPECT_EQ(CKvMimeFilter::CreateObject(nullptr, sink, nullptr, IID_IInternetProtocol,
                                              reinterpret_cast<void**>(&made)), S_OK);
        return made;
    }
    HRESULT StartFilter(IUnknown* sink = nullptr)
    {
        filter = Make(sink ? sink : static_cast<IUnknown*>(&owner));
        PROTOCOLFILTERDATA data = {sizeof(data), &outgoing, &next, nullptr, 0};
        const HRESULT hr = filter->Start(kUrl, &outgoing, &bind, PI_FILTER_MODE, reinterpret_cast<HANDLE_PTR>(&data));
        captureFile = static_cast<CKvMimeFilter*>(filter.p)->GetTempFilePath();
        return hr;
    }
    // Reads as the browser would until the filter has nothing more; the bytes the browser got.
    std::string ReadAll(HRESULT* last = nullptr)
    {
        std::string got;
        HRESULT hr = S_OK;
        for (int i = 0; i < 100; ++i) {
            char buffer[4096];
            ULONG read = 0;
            hr = filter->Read(buffer, sizeof(buffer), &read);
            got.append(buffer, read);
            if (hr == E_PENDING) {
                PROTOCOLDATA data = {};
                filter->Continue(&data);
                continue;
            }
            if (hr != S_OK)
                break;
        }
        if (last)
            *last = hr;
        return got;
    }

    FakeNextProtocol next;
    FakeOutgoingSink outgoing;
    FakeBindInfo bind;
    RecordingMimeOwner owner;
    CComPtr<IInternetProtocol> filter;
    CString captureFile;   // the capture's file after the start, if any
};

TEST_F(MimeFilterTest, AnAnswerIsCapturedInChunksAndHandedToTheOwner)
{
    next.body = Xml(2500);
    ASSERT_EQ(StartFilter(), S_OK);
    EXPECT_TRUE(Exists(captureFile));             // the capture's own file
    EXPECT_NE(captureFile.Find(L"kvm"), -1);
    HRESULT last = S_OK;
    EXPECT_EQ(ReadAll(&last), "");                // the browser gets no bytes
    EXPECT_EQ(last, S_FALSE);
    EXPECT_EQ(owner.progressDone, (std::vector<ULONGLONG>{1024, 2048, 2500}));
    EXPECT_EQ(owner.documents, 1);
    EXPECT_EQ(owner.documentUrl, kUrl);
    EXPECT_NE(owner.documentXml.find(L"<rsp stat=\"ok\">"), std::wstring::npos);
    EXPECT_EQ(owner.data, next.body);
    ASSERT_EQ(outgoing.progress.size(), 1u);
    EXPECT_EQ(outgoing.progress[0].first, static_cast<ULONG>(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE));
    EXPECT_EQ(outgoing.progress[0].second, L"text/plain");
    EXPECT_FALSE(Exists(captureFile));            // deleted after the capture

    EXPECT_EQ(filter->Terminate(0), S_OK);
    EXPECT_EQ(next.terminated, 1);
    EXPECT_EQ(owner.events.front(), L"Begin 0");
    EXPECT_EQ(owner.events.back(), L"End 1");
    EXPECT_EQ(owner.Count(L"End 1"), 2);          // processed, then terminated
    EXPECT_EQ(owner.Count(L"Progress 0/0"), 1);   // the final report after processing
}

TEST_F(MimeFilterTest, APendingReadStoresItsChunkAtContinue)
{
    next.body = Xml(1500);
    next.pendingAt = 1;
    ASSERT_EQ(StartFilter(), S_OK);
    ReadAll();
    EXPECT_GE(next.continued, 1);
    EXPECT_EQ(owner.progressDone.back(), 1500u);
    EXPECT_EQ(owner.data, next.body);
}

TEST_F(MimeFilterTest, AFileAnswerIsStoredButNotReported)
{
    bind.strings[BINDSTRING_URL] = L"file://C:/answer.xml";
    next.body = Xml(300);
    ASSERT_EQ(StartFilter(), S_OK);
    ReadAll();
    EXPECT_EQ(owner.documents, 0);
    EXPECT_EQ(owner.dataCalls, 0);
    EXPECT_FALSE(captureFile.IsEmpty());
    EXPECT_FALSE(Exists(captureFile));
}

TEST_F(MimeFilterTest, TextAfterTheElementReachesTheOwnerAsDataOnly)
{
    next.body = "<rsp stat=\"ok\"/> trailing words";
    ASSERT_EQ(StartFilter(), S_OK);
    ReadAll();
    EXPECT_EQ(owner.documents, 0);
    EXPECT_EQ(owner.dataCalls, 1);
    EXPECT_EQ(owner.Count(L"End 1"), 1);
}

TEST_F(MimeFilterTest, ANegativeProgressAnswerStopsTheCaptureAfterTheFirstChunk)
{
    next.body = Xml(2500);
    owner.progressAnswer = E_ABORT;
    ASSERT_EQ(StartFilter(), S_OK);
    HRESULT last = S_OK;
    EXPECT_EQ(ReadAll(&last), "");
    EXPECT_EQ(last, S_FALSE);
    EXPECT_EQ(owner.progressDone, (std::vector<ULONGLONG>{1024}));
    EXPECT_EQ(owner.documents, 0);
    EXPECT_EQ(owner.dataCalls, 0);
    EXPECT_EQ(owner.Count(L"End 1"), 1);
    EXPECT_FALSE(Exists(captureFile));   // an abandoned capture leaves no file either
}

TEST_F(MimeFilterTest, AnEmptyBodyIsNotReported)
{
    next.body = "";
    ASSERT_EQ(StartFilter(), S_OK);
    ReadAll();
    EXPECT_EQ(owner.documents, 0);
    EXPECT_EQ(owner.dataCalls, 0);
}

TEST_F(MimeFilterTest, AnErrorOfTheNextProtocolIsAnsweredUnchanged)
{
    next.failure = INET_E_CONNECTION_TIMEOUT;
    ASSERT_EQ(StartFilter(), S_OK);
    ULONG read = 7;
    char buffer[16];
    EXPECT_EQ(filter->Read(buffer, sizeof(buffer), &read), INET_E_CONNECTION_TIMEOUT);
    EXPECT_EQ(read, 0u);
}

TEST_F(MimeFilterTest, AProtocolThatDeliversNothingDoesNotHoldTheRead)
{
    next.stalls = true;
    ASSERT_EQ(StartFilter(), S_OK);
    ULONG read = 7;
    char buffer[16];
    EXPECT_EQ(filter->Read(buffer, sizeof(buffer), &read), E_PENDING);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(next.reads, 1);
}

TEST_F(MimeFilterTest, AUtf8AnswerKeepsEveryCharacter)
{
    // Latin Extended-A and CJK: their UTF-8 lead bytes include 0xC4 and 0xE4, which the
    // umlaut pass of legacy answers would rewrite.
    const std::wstring text = L"\u0141\u00f3d\u017a \u0100\u0101 \u6771\u4eac \u00c4";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], size, nullptr, nullptr);
    for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""}) {
        owner.documentXml.clear();
        next = FakeNextProtocol();
        next.body = std::string(declaration) + "<rsp><name>" + utf8 + "</name></rsp>";
        ASSERT_EQ(StartFilter(), S_OK);
        ReadAll();
        EXPECT_NE(owner.documentXml.find(L"<name>" + text + L"</name>"), std::wstring::npos) << declaration;
    }
}

TEST_F(MimeFilterTest, ALatin1AnswerHasItsUmlautAsAnEntity)
{
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is not Windows-1252";
    next.body = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rsp><name>\xc4rger</name></rsp>";
    ASSERT_EQ(StartFilter(), S_OK);
    ReadAll();
    EXPECT_NE(owner.documentXml.find(L"<name>\u00c4rger</name>"), std::wstring::npos) << owner.documentXml;
}

TEST_F(MimeFilterTest, ABodyOverTheBoundIsAbandoned)
{
    const KvXmlLimits limits = {kDefaultXmlTimeoutMs, 2000};
    OverrideXmlLimits(&limits);
    next.body = Xml(2500);
    ASSERT_EQ(StartFilter(), S_OK);
    ReadAll();
    EXPECT_EQ(owner.progressDone, (std::vector<ULONGLONG>{1024}));
    EXPECT_EQ(owner.documents, 0);
    EXPECT_EQ(owner.dataCalls, 0);
    EXPECT_EQ(owner.Count(L"End 1"), 1);
    EXPECT_FALSE(captureFile.IsEmpty());
    EXPECT_FALSE(Exists(captureFile));
}

TEST_F(MimeFilterTest, ARefusedBeginMakesTheFilterStepAside)
{
    owner.beginAnswer = E_FAIL;
    EXPECT_EQ(StartFilter(), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    EXPECT_TRUE(captureFile.IsEmpty());   // the file made for it is gone

    PROTOCOLFILTERDATA noProtocol = {sizeof(noProtocol), &outgoing, nullptr, nullptr, 0};
    RecordingMimeOwner sink;
    sink.dataSink = true;
    CComPtr<IInternetProtocol> other = Make(&sink);
    EXPECT_EQ(other->Start(kUrl, &outgoing, &bind, PI_FILTER_MODE, reinterpret_cast<HANDLE_PTR>(&noProtocol)),
              INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    EXPECT_EQ(sink.events, (std::vector<std::wstring>{L"End 0"}));
}

TEST_F(MimeFilterTest, ADataSinkTakesTheBodyItself)
{
    owner.dataSink = true;
    owner.beginDataAnswer = S_OK;
    owner.writeDataAnswer = S_OK;
    owner.endDataAnswer = S_OK;
    next.body = Xml(1500);
    ASSERT_EQ(StartFilter(), S_OK);
    EXPECT_TRUE(captureFile.IsEmpty());   // no file when the owner takes the data
    ReadAll();
    EXPECT_EQ(owner.taken, next.body);
    EXPECT_EQ(owner.Count(L"EndData"), 1);
    EXPECT_EQ(owner.documents, 0);            // the owner dealt with the body
}

TEST_F(MimeFilterTest, TheOwnerGoneBeforeTerminateIsToldNothing)
{
    // The factory hands its owner to the instances it makes; when the owner goes, every live
    // instance forgets it.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CKvMimeFilter::CreateObject(nullptr, &owner, nullptr, IID_IClassFactory,
                                          reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&filter)), S_OK);
    next.body = Xml(500);
    PROTOCOLFILTERDATA data = {sizeof(data), &outgoing, &next, nullptr, 0};
    ASSERT_EQ(filter->Start(kUrl, &outgoing, &bind, PI_FILTER_MODE, reinterpret_cast<HANDLE_PTR>(&data)), S_OK);
    const size_t told = owner.events.size();

    static_cast<CKvMimeFilter*>(factory.p)->SetEventSink(nullptr);
    ReadAll();
    EXPECT_EQ(filter->Terminate(0), S_OK);
    EXPECT_EQ(owner.events.size(), told);
    factory.Release();   // the factory may go before its instance
    filter.Release();
}

// Every string allocation of the start fails in turn; the blocks the system allocated for it
// (the bind string, the SID text, the security descriptor), about 100 bytes each, stay behind on
// each start when nothing owns them.
TEST_F(MimeFilterTest, NoPointOfFailureOfTheStartLeavesABlockBehind)
{
    next.body = Xml(500);
    const auto startFailing = [this](int firstFailing) {
        filter = Make(&owner);
        PROTOCOLFILTERDATA data = {sizeof(data), &outgoing, &next, nullptr, 0};
        {
            ScopedAllocationFailure fail(firstFailing);
            filter->Start(kUrl, &outgoing, &bind, PI_FILTER_MODE, reinterpret_cast<HANDLE_PTR>(&data));
        }
        const CString path = static_cast<CKvMimeFilter*>(filter.p)->GetTempFilePath();
        filter->Terminate(0);
        filter.Release();
        if (!path.IsEmpty())
            ::DeleteFileW(path);
    };
    constexpr int kPoints = 30;
    constexpr int kStarts = 25;
    for (int point = 1; point <= kPoints; ++point) {
        startFailing(point);   // first-use allocations settle
        const SIZE_T before = ProcessHeapBusyBytes();
        for (int start = 0; start < kStarts; ++start)
            startFailing(point);
        EXPECT_LT(ProcessHeapGrowthSince(before), static_cast<SIZE_T>(1024)) << "failing from string allocation " << point;
    }
}

TEST_F(MimeFilterTest, TheResetCallbackSettingDecidesWhetherTheSinkIsReleased)
{
    struct Case {
        const char* setting;
        LONG refsAfter;   // the sink's count after the filter is gone (1 before it)
    };
    for (const Case& c : {Case{"reset_callback=1", 2}, Case{"reset_callback=0", 1}}) {
        ConfiguredApp app({c.setting});
        RecordingMimeOwner sink;
        CComPtr<IInternetProtocol> made = Make(&sink);
        EXPECT_EQ(sink.refs, 2) << c.setting;   // the filter holds a reference
        made.Release();
        EXPECT_EQ(sink.refs, c.refsAfter) << c.setting;
    }
    g_pBasicLog = &log;
}

TEST_F(MimeFilterTest, AnAggregatedInstanceAnswersThroughItsInnerUnknown)
{
    TrackedUnknown outer;
    CComPtr<IUnknown> inner;
    void* refused = reinterpret_cast<void*>(1);
    EXPECT_EQ(CKvMimeFilter::CreateObject(&outer, &owner, nullptr, IID_IInternetProtocol, &refused),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(CKvMimeFilter::CreateObject(&outer, &owner, nullptr, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    CComPtr<IInternetProtocolSink> sink;
    EXPECT_EQ(inner->QueryInterface(IID_IInternetProtocolSink, reinterpret_cast<void**>(&sink)), S_OK);
    const LONG outerRefs = outer.refs;
    sink.Release();   // an interface of the inner object counts on the outer one
    EXPECT_EQ(outer.refs, outerRefs - 1);
}

TEST_F(MimeFilterTest, NamespaceModeLeavesTheRequestToTheSystem)
{
    TrackedUnknown tracked;
    bind.tracked = &tracked;
    filter = Make(&owner);
    EXPECT_EQ(filter->Start(kUrl, &outgoing, &bind, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    EXPECT_EQ(tracked.refs, 1);   // every bind information got was released
    EXPECT_TRUE(owner.events.empty());
}

TEST(MimeFilterRequestLog, HoldsFifteenBindStringsAndNoSecrets)
{
    FakeBindInfo bind;
    bind.strings = {{1, L"Accept-Language: de"}, {5, L"the-user"}, {6, L"the-password"},
                    {10, L"Agent/1"}, {14, kUrl}, {13, L"application/x-www-form-urlencoded"}};
    bind.verb = BINDVERB_POST;
    TrackedUnknown tracked;
    bind.tracked = &tracked;
    const std::wstring text = CKvMimeFilter::FormatRequestData(&bind).GetString();
    EXPECT_EQ(tracked.refs, 1);
    EXPECT_EQ(text.rfind(L"CKvMimeFilter::LogRequestData:\n", 0), 0u);
    int lines = 0;
    for (size_t at = text.find(L"\tBINDSTRING_"); at != std::wstring::npos; at = text.find(L"\tBINDSTRING_", at + 1))
        ++lines;
    EXPECT_EQ(lines, 15);
    for (LPCWSTR secret : {L"the-user", L"the-password", L"BINDSTRING_USERNAME", L"BINDSTRING_PASSWORD"})
        EXPECT_EQ(text.find(secret), std::wstring::npos) << secret;
    EXPECT_NE(text.find(L"\tBINDSTRING_USER_AGENT:Agent/1\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\tBINDSTRING_HEADERS:Accept-Language: de\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\tBINDSTRING_PTR_BIND_CONTEXT:\n"), std::wstring::npos);
}

TEST(MimeFilterBindString, OnlyGetAndPostBindingsHaveStrings)
{
    FakeBindInfo bind;
    bind.strings[BINDSTRING_URL] = L"http://127.0.0.1/";
    EXPECT_EQ(CKvMimeFilter::GetBindString(&bind, BINDSTRING_URL), CString(L"http://127.0.0.1/"));
    EXPECT_EQ(CKvMimeFilter::GetBindString(&bind, BINDSTRING_HEADERS), CString());
    bind.verb = BINDVERB_PUT;
    EXPECT_EQ(CKvMimeFilter::GetBindString(&bind, BINDSTRING_URL), CString());
    EXPECT_EQ(CKvMimeFilter::GetBindString(nullptr, BINDSTRING_URL), CString());
}

TEST_F(MimeFilterTest, RegistrationInTheSessionHappensOnce)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CKvMimeFilter::CreateObject(nullptr, nullptr, nullptr, IID_IClassFactory,
                                          reinterpret_cast<void**>(&factory)), S_OK);
    CKvMimeFilter* part = static_cast<CKvMimeFilter*>(factory.p);
    EXPECT_EQ(part->Unregister(), E_FAIL);   // not registered
    EXPECT_EQ(part->Register(L"text/xml, application/xml", L"http;https"), S_OK);
    EXPECT_TRUE(part->IsRegistered());
    EXPECT_EQ(part->Register(L"text/xml", L"http"), E_FAIL);
    EXPECT_EQ(part->Unregister(), S_OK);
    EXPECT_FALSE(part->IsRegistered());
    EXPECT_EQ(part->Unregister(), E_FAIL);

    EXPECT_EQ(part->Register(L"", L""), E_FAIL);   // no type: no result of its own
    EXPECT_TRUE(part->IsRegistered());
    EXPECT_EQ(part->Unregister(), S_OK);           // the XML types and "http;https"
}

TEST(MimeFilterTypes, TheListHoldsTheThirtySixTypes)
{
    CStringArray types;
    SplitString(types, CKvMimeFilter::GetXmlMimeTypes(), FALSE, L",");
    ASSERT_EQ(types.GetSize(), 36);
    EXPECT_EQ(types[0], CString(L"text/xml"));
    EXPECT_EQ(types[4], CString(L"text/xml; charset=UTF-8"));
    EXPECT_EQ(types[35], CString(L"application/podcast+xml"));
}

} // namespace
