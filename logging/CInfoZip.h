#pragma once
// Packs files into and unpacks a zip archive through the maker's zip library KvZip_u.dll,
// serving as the library's callback. The library is loaded only by its full path in the
// module's own folder, never through the DLL search path, and stays loaded.
// Runs on the calling thread, which it initialises for COM for its lifetime.
#include "classlib/CKvRefCount.h"
#include "classlib/classlib.h"
#include "logging/IKvZip.h"

#include <vector>

class CInfoZip : public IKvZipCallback
{
public:
    static constexpr LPCWSTR kLibraryName = L"KvZip_u.dll";
    static constexpr DWORD kModeExtract = 3;

    CInfoZip();
    virtual ~CInfoZip();
    CInfoZip(const CInfoZip&) = delete;
    CInfoZip& operator=(const CInfoZip&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IKvZipCallback
    STDMETHODIMP OnBegin(DWORD mode) override;
    // Keeps the thread's windows alive; Escape held down stops the library.
    STDMETHODIMP OnProgress(ULONGLONG value) override;
    STDMETHODIMP OnEnd() override;
    STDMETHODIMP OnFile(LPCWSTR firstName, LPCWSTR secondName) override;

    virtual void ResetInfo();

    BOOL Reset();
    // One entry "*.*" stands for every file of the current directory.
    BOOL Zip(LPCWSTR archivePath, LPCWSTR* filePaths, int count);
    // An empty folder is the current directory; an archive named without a folder is looked
    // for in the destination folder.
    BOOL Unzip(LPCWSTR archivePath, LPCWSTR destinationFolder);

    DWORD GetMode() const { return m_mode; }
    const std::vector<CString>& GetFiles() const { return m_files; }

    // The folder the library is loaded from; empty (the default) is the module's own folder.
    static void SetLibraryFolder(LPCWSTR folder);
    static CString GetLibraryPath();

private:
    struct Info {
        ULONGLONG lastProgress;
        DWORD operations;   // OnBegin calls since the last reset
    };

    static IKvZip* CreateZipObject();
    static HRESULT Finish(IKvZip* zip, HRESULT result);

    DWORD m_mode;
    CKvRefCount m_refs;
    std::vector<CString> m_files;
    Info m_info;
    bool m_comInitialised;
};
