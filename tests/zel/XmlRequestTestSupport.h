#pragma once
// Test support for the XML requests: a concrete transfer object, and a fixture with the XML
// test set-up, one stand-in service for the whole suite and the online check under control.
#include "XmlTestSupport.h"
#include "HandBackXmlHttp.h"
#include "support/OnlineCheckControl.h"
#include "support/StandInService.h"
#include "zel/KvHttpFile.h"
#include "zel/KvSystemManager.h"
#include "zel/KvXmlLimits.h"

#include <memory>
#include <string>

// A concrete transfer object, as the community object is one.
class CXmlTestHttpFile final : public CKvHttpFile
{
public:
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override
    {
        return KvDestroy(this, flags);
    }
    using CKvHttpFile::LoadXmlFromFile;
    using CKvHttpFile::m_strService;
};

class XmlRequestTest : public XmlTest
{
protected:
    static void SetUpTestSuite() { s_service = new StandInService(L"--auto-authorize"); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        XmlTest::SetUp();
        ASSERT_TRUE(s_service && s_service->IsRunning());
        s_service->Control(L"/control/reset");
        ResetHandBack();
        SetLimits(kTestTimeoutMs, kDefaultMaxXmlAnswerBytes);
        file.reset(new CXmlTestHttpFile);
    }
    void TearDown() override
    {
        file.reset();
        OverrideXmlLimits(nullptr);
        XmlTest::TearDown();
    }

    static void SetOnline(bool online) { OnlineCheckControl::SetOnline(online); }

    // A request that the component cannot finish ends after this time here: short, since a
    // refused connection looks like a silent server to it.
    static constexpr DWORD kTestTimeoutMs = 5000;
    static void SetLimits(DWORD timeoutMs, ULONGLONG maxAnswerBytes)
    {
        const KvXmlLimits limits = {timeoutMs, maxAnswerBytes};
        OverrideXmlLimits(&limits);
    }

    static StandInService& Service() { return *s_service; }
    static CString Url(const std::wstring& path) { return CString(s_service->Url(path).c_str()); }

    // LoadXML of the URL; the document when there is one.
    HRESULT Load(const CString& url, CComPtr<IXMLDOMDocument>& document, DWORD flags = 0)
    {
        CString target(url);
        document.Release();
        return file->LoadXML(target, &document, flags);
    }

    // The text percent-encoded for a query parameter.
    static std::wstring Encoded(const std::wstring& text)
    {
        std::wstring encoded;
        for (wchar_t c : text) {
            if (iswalnum(c) || c == L'-' || c == L'_' || c == L'.') {
                encoded += c;
            } else {
                wchar_t hex[8];
                _snwprintf(hex, 8, L"%%%02X", static_cast<unsigned>(c) & 0xff);
                encoded += hex;
            }
        }
        return encoded;
    }
    // A stand-in address that answers the body with the content type.
    static CString StaticUrl(const std::wstring& body, const std::wstring& type = L"text/xml")
    {
        return Url(L"/static?type=" + Encoded(type) + L"&body=" + Encoded(body));
    }

    // How many requests the stand-in saw whose line starts with "GET <path>".
    static int Requests(const std::string& path)
    {
        const std::string log = s_service->RequestLog();
        const std::string start = "GET " + path;
        int count = 0;
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.compare(0, start.size(), start) == 0)
                ++count;
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return count;
    }

    struct Releaser {
        void operator()(CXmlTestHttpFile* object) const { object->Release(); }
    };
    std::unique_ptr<CXmlTestHttpFile, Releaser> file;

private:
    OnlineCheckControl m_online;   // online, and never a try to go online
    inline static StandInService* s_service = nullptr;
};
