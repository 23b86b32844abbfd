#pragma once
// Test support for the multipart upload: a transfer object that records its progress calls,
// a fixture with its own settings profile, a recording server, a fixed boundary, files to
// send and the seams of the error display under control.
#include "RecordingServer.h"
#include "XmlTestSupport.h"

#include "app/CKorvaZELApp.h"
#include "support/PrivateCurrentUser.h"
#include "support/SparseFile.h"
#include "zel/KvHttpFile.h"
#include "zel/KvLoginDlg.h"
#include "zel/KvSettings.h"
#include "zel/KvSystemManager.h"
#include "support/ScopedSeam.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CUploadTestHttpFile final : public CKvHttpFile
{
public:
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override { return KvDestroy(this, flags); }

    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override
    {
        progress.push_back(percent);
        sources.push_back(source);
        EXPECT_EQ(maximum, 100);
        if (onProgress)
            onProgress(percent);
        return progressAnswer;
    }

    using CKvHttpFile::m_arrExtraHeaders;

    std::vector<int> progress;
    std::vector<CKvHttpFile*> sources;
    HRESULT progressAnswer = S_OK;
    std::function<void(int percent)> onProgress;
};

class UploadTest : public XmlTest
{
protected:
    static constexpr const char* kBoundary = "b0undary-42";

    void SetUp() override
    {
        XmlTest::SetUp();
        ASSERT_TRUE(user.Redirected());
        app.SetRegistryKey(CKorvaZELApp::kRegistryKey);
        app.SetProfileName(CKorvaZELApp::kProfileName);
        g_pBasicLog = &log;
        s_htmlShown.clear();
        ASSERT_NE(server.Port(), 0);
        file.reset(new CUploadTestHttpFile);
        wchar_t folder[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, folder);
        m_folder = std::wstring(folder) + L"kvup" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        file.reset();
        for (const std::wstring& path : m_files)
            ::DeleteFileW(path.c_str());
        ::RemoveDirectoryW(m_folder.c_str());
        XmlTest::TearDown();
    }

    // A file of the given bytes in the test's folder.
    CString MakeFile(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = m_folder + name;
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        if (!bytes.empty())
            ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(handle);
        m_files.push_back(path);
        return CString(path.c_str());
    }
    CString MakeSparseFile(const std::wstring& name, ULONGLONG size)
    {
        const std::wstring path = m_folder + name;
        EXPECT_TRUE(::MakeSparseFile(path, size));
        m_files.push_back(path);
        return CString(path.c_str());
    }

    CString Url(const std::wstring& path) const { return CString(server.Url(path).c_str()); }

    HRESULT Post(const CString& path, const std::wstring& urlPath = L"/upload", BOOL multipart = TRUE,
                 DWORD flags = 0)
    {
        answer.Release();
        CString url = Url(urlPath);
        CString filePath(path);
        return file->PostFile(url, filePath, &answer, multipart, CString(L"multipart/form-data"), flags);
    }

    // Upload of a small file to /upload; the document when there is one.
    HRESULT UploadFile(CComPtr<IXMLDOMDocument>& document, bool withOut = true)
    {
        document.Release();
        CString url = Url(L"/upload");
        CString path = MakeFile(L"upload.bin", "x");
        return file->Upload(url, path, withOut ? &document : nullptr, TRUE, CString(L"multipart/form-data"), 0);
    }

    // The bytes of the answer stream, read from its start.
    static std::string StreamBytes(IStream* stream)
    {
        std::string bytes;
        const LARGE_INTEGER start = {};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        char chunk[1024];
        ULONG read = 0;
        while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read != 0)
            bytes.append(chunk, read);
        return bytes;
    }
    static ULONGLONG StreamPosition(IStream* stream)
    {
        const LARGE_INTEGER none = {};
        ULARGE_INTEGER position = {};
        stream->Seek(none, STREAM_SEEK_CUR, &position);
        return position.QuadPart;
    }

    struct Releaser {
        void operator()(CUploadTestHttpFile* object) const { object->Release(); }
    };

    PrivateCurrentUser user;
    CKorvaZELApp app;
    RecordingServer server;
    std::unique_ptr<CUploadTestHttpFile, Releaser> file;
    CComPtr<IStream> answer;
    std::vector<std::wstring> boxTexts;
    inline static std::vector<std::wstring> s_htmlShown;

private:
    const ScopedSeam m_boundary{CKvHttpFile::SetBoundarySource, [] { return CString(L"b0undary-42"); }};
    const ScopedSeam m_box{KvSeams::SetMessageBoxHook, [this](HWND, LPCWSTR text, LPCWSTR, UINT) {
                               boxTexts.push_back(text ? text : L"");
                               return IDOK;
                           }};
    // An HTML error answer is recorded, not shown.
    const ScopedSeam m_htmlViewer{CKvHttpFile::SetHtmlAnswerViewer,
                                  [](const CString& html) { s_htmlShown.push_back(std::wstring(html)); }};
    std::wstring m_folder;
    std::vector<std::wstring> m_files;
};
