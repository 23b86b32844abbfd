#pragma once
// A community object talking to the stand-in photo service: its URLs point at the service, the
// current user's registry is private to the test process, the online check is under the test's
// control, and the login dialog is a recorder that can play the user granting access.
#include "CommunityFixture.h"

#include "flickr/KvLoginDialogRunner.h"
#include "flickr/KvUserData.h"
#include "support/OnlineCheckControl.h"
#include "support/PrivateCurrentUser.h"
#include "support/StandInService.h"
#include "zel/KvGlobal.h"
#include "zel/KvSystemManager.h"
#include "zel/xmlhelper.h"
#include "support/ScopedSeam.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

class FlickrServiceFixture : public CommunityFixture
{
protected:
    static void SetUpTestSuite() { s_service = new StandInService(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        CommunityFixture::SetUp();
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(s_service && s_service->IsRunning());
        ASSERT_TRUE(user.Redirected());
        s_service->Control(L"/control/reset");
        const std::string base = "http://127.0.0.1:" + std::to_string(s_service->Port());
        Configure({{"community*flickr_starturl", base + "/services/(#ACTION_ID#)/"},
                   {"community*flickr_uploadurl", base + "/services/upload/"}});
    }
    void TearDown() override
    {
        ::CoUninitialize();
        CommunityFixture::TearDown();
    }

    static void SetOnline(bool online) { OnlineCheckControl::SetOnline(online); }

    static StandInService& Service() { return *s_service; }

    // Path and query of a stand-in URL.
    static std::wstring PathOf(const CString& url)
    {
        const std::wstring text(static_cast<LPCWSTR>(url));
        const size_t scheme = text.find(L"://");
        const size_t path = scheme == std::wstring::npos ? 0 : text.find(L'/', scheme + 3);
        return path == std::wstring::npos ? std::wstring(L"/") : text.substr(path);
    }

    // The request lines the service saw ("GET /services/rest/?method=..."), headers left out.
    static std::vector<std::string> RequestLines()
    {
        std::vector<std::string> lines;
        std::istringstream log(s_service->RequestLog());
        std::string line;
        while (std::getline(log, line))
            if (!line.empty() && line[0] != ' ')
                lines.push_back(line);
        return lines;
    }
    // The REST methods called, in order.
    static std::vector<std::string> Methods()
    {
        std::vector<std::string> methods;
        for (const std::string& line : RequestLines()) {
            const size_t at = line.find("method=");
            if (line.find("/services/rest") != std::string::npos && at != std::string::npos)
                methods.push_back(line.substr(at + 7, line.find('&', at) - at - 7));
        }
        return methods;
    }

    // The stored flickr record of the current user; false when there is none.
    static bool ReadRecord(KvUserDataRecord& record)
    {
        CKvUserData store;
        std::memset(&record, 0, sizeof(record));
        record.cbSize = KvUserDataRecord::kSize;
        return store.GetUserData(nullptr, &record, 0, L"flickr", nullptr, KV_USERDATA_NO_HOST) == S_OK;
    }
    static void StoreRecordFor(const std::wstring& text1, const std::wstring& text2, const std::wstring& token)
    {
        KvUserDataRecord record;
        std::memset(&record, 0, sizeof(record));
        record.cbSize = KvUserDataRecord::kSize;
        BoundedCopy(record.text[0], kKvUserDataTextBytes, CString(text1.c_str()));
        BoundedCopy(record.text[1], kKvUserDataTextBytes, CString(text2.c_str()));
        BoundedCopy(record.text[KV_USERDATA_TOKEN], kKvUserDataTextBytes, CString(token.c_str()));
        CKvUserData store;
        store.SetUserData(nullptr, &record, L"flickr");
    }
    static std::wstring StoredToken()
    {
        KvUserDataRecord record;
        if (!ReadRecord(record))
            return L"<no record>";
        return std::wstring(record.text[KV_USERDATA_TOKEN], wcsnlen(record.text[KV_USERDATA_TOKEN], kKvUserDataTextChars));
    }
    // A token the service accepts.
    static void ValidToken(const std::wstring& token) { s_service->Control(L"/control/token?add=" + token); }

    PrivateCurrentUser user;
    OnlineCheckControl online;
    std::vector<CKvLoginDialogRequest> dialogs;
    bool grantAccess = true;
    // The user grants access on the page: the page itself authorises the frob.
    const ScopedSeam loginDialog{KvSetLoginDialogRunner, [this](const CKvLoginDialogRequest& request) {
                                     dialogs.push_back(request);
                                     if (grantAccess)
                                         s_service->Control(PathOf(request.url));
                                 }};

private:
    static inline StandInService* s_service = nullptr;
};
