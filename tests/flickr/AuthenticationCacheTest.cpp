// A sign-in against the stand-in service writes nothing of the user's authorisation to the
// Internet cache: no cached address carries the token or the frob, and no cached file holds the
// token, also when an answer had to be fetched again as a file.
#include "FlickrServiceFixture.h"

#include <shlobj.h>
#include <wininet.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class AuthenticationCache : public FlickrServiceFixture
{
protected:
    void SetUp() override
    {
        FlickrServiceFixture::SetUp();
        ForgetLoopbackEntries();
        // The cache's index keeps the bytes of deleted entries: tokens of earlier runs in the same
        // profile must not look like this test's.
        m_tokenPrefix = "cachetest-" + std::to_string(::GetCurrentProcessId()) + "-" +
                        std::to_string(::GetTickCount64()) + "-";
        Service().Control(L"/control/config?token_prefix=" + std::wstring(m_tokenPrefix.begin(), m_tokenPrefix.end()));
    }

    std::string m_tokenPrefix;

    // Cache entries of earlier tests would be counted as this one's.
    static void ForgetLoopbackEntries()
    {
        for (const Entry& entry : Entries())
            if (entry.url.find(L"127.0.0.1") != std::wstring::npos)
                ::DeleteUrlCacheEntryW(entry.url.c_str());
    }

    struct Entry {
        std::wstring url;
        std::wstring file;
    };
    static std::vector<Entry> Entries()
    {
        std::vector<Entry> entries;
        std::vector<BYTE> buffer(64 * 1024);
        DWORD size = static_cast<DWORD>(buffer.size());
        auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        HANDLE find = ::FindFirstUrlCacheEntryW(nullptr, info, &size);
        if (!find)
            return entries;
        do {
            entries.push_back({info->lpszSourceUrlName ? info->lpszSourceUrlName : L"",
                               info->lpszLocalFileName ? info->lpszLocalFileName : L""});
            size = static_cast<DWORD>(buffer.size());
        } while (::FindNextUrlCacheEntryW(find, info, &size));
        ::FindCloseUrlCache(find);
        return entries;
    }

    static bool FileHolds(const std::wstring& path, const std::string& text)
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(text) != std::string::npos;
    }

    // Every file under the folder that holds the text.
    static void FilesHolding(const std::wstring& folder, const std::string& text, std::vector<std::wstring>& found)
    {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                FilesHolding(path, text, found);
            else if (FileHolds(path, text))
                found.push_back(path);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }

    void ExpectNothingCached(const std::string& token)
    {
        ASSERT_FALSE(token.empty());
        for (const Entry& entry : Entries()) {
            EXPECT_EQ(entry.url.find(L"auth_token"), std::wstring::npos) << std::string(entry.url.begin(), entry.url.end());
            EXPECT_EQ(entry.url.find(L"frob"), std::wstring::npos) << std::string(entry.url.begin(), entry.url.end());
            if (!entry.file.empty())
                EXPECT_FALSE(FileHolds(entry.file, token)) << std::string(entry.url.begin(), entry.url.end());
        }
        std::vector<std::wstring> found;
        CString folder = GetSpecialFolderPath(CSIDL_INTERNET_CACHE);
        folder.TrimRight(L'\\');
        FilesHolding(static_cast<LPCWSTR>(folder), token, found);
        for (const std::wstring& path : found)
            ADD_FAILURE() << "the token is in " << std::string(path.begin(), path.end());
    }

    static std::string Narrow(const CString& text)
    {
        std::string narrow;
        for (int i = 0; i < text.GetLength(); ++i)
            narrow += static_cast<char>(text[i]);
        return narrow;
    }
};

TEST_F(AuthenticationCache, ASignInLeavesNoTokenInTheCache)
{
    CommunityRef object(Create(&host));
    ASSERT_TRUE(object.flickr()->Authenticate(host.Unknown()));
    // The check of the new token carries it in its address.
    CommunityRef again(Create(&host));
    ASSERT_TRUE(again.flickr()->Authenticate(host.Unknown()));
    EXPECT_EQ(Methods(), (Calls{"flickr.auth.getFrob", "flickr.auth.getToken", "flickr.auth.checkToken"}));
    ExpectNothingCached(Narrow(object.flickr()->GetToken()));
}

TEST_F(AuthenticationCache, ATokenAnswerFetchedAgainAsAFileLeavesNoTrace)
{
    // The first token answer is no XML: the answer is fetched again as a file.
    Service().InjectFault("{\"path\": \"/services/rest\", \"query\": \"flickr.auth.getToken\", "
                          "\"action\": \"answer\", \"body\": \"no xml <<<\", \"type\": \"text/plain\"}");
    CommunityRef object(Create(&host));
    object.flickr()->Authenticate(host.Unknown());
    const std::string log = Service().RequestLog();
    ASSERT_NE(log.find("flickr.auth.getToken"), std::string::npos);
    // Whichever request the service gave the token to.
    ExpectNothingCached(m_tokenPrefix);
}

} // namespace
