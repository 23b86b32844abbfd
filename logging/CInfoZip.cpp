#include "logging/CInfoZip.h"

#include "classlib/AfxFullPath.h"
#include "classlib/CKvMessagePump.h"
#include "classlib/KvQueryInterface.h"
#include "osal/KvPath.h"

#include <shlobj.h>

extern "C" const IID IID_IKvZipCallback = {0xff5dd7da, 0x67cd, 0x4bc9, {0xa7, 0x20, 0x30, 0xd1, 0x29, 0xcb, 0x73, 0x3b}};

namespace {

CString& LibraryFolderOverride()
{
    static CString folder;
    return folder;
}

// Any object of this module tells the system which module is meant.
const char g_moduleAnchor = 0;

CString ModuleFolder()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&g_moduleAnchor), &module);
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return CString();
    CString folder(path);
    return folder.Left(folder.ReverseFind(L'\\') + 1);
}

CString WithBackslash(CString folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    return folder;
}

CString CurrentDirectory()
{
    wchar_t folder[MAX_PATH] = L"";
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
    return length < MAX_PATH ? CString(folder) : CString();
}

BOOL FileExists(LPCWSTR path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL MakeFolder(const CString& folder)
{
    const int result = ::SHCreateDirectoryExW(nullptr, folder, nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS;
}

} // namespace

CInfoZip::CInfoZip()
    : m_mode(0), m_refs(0), m_info(), m_comInitialised(SUCCEEDED(::CoInitialize(nullptr)))
{
    AddRef();
    Reset();
}

CInfoZip::~CInfoZip()
{
    if (m_comInitialised)
        ::CoUninitialize();
    Reset();
}

STDMETHODIMP CInfoZip::QueryInterface(REFIID iid, void** object)
{
    // The library asks for its callback only; IUnknown itself is not answered.
    static const KvInterfaceEntry kInterfaces[] = {
        KvInterfaceEntryOf<CInfoZip, IKvZipCallback>(IID_IKvZipCallback),
    };
    return KvQueryInterface(this, kInterfaces, iid, object, E_NOINTERFACE);
}

STDMETHODIMP_(ULONG) CInfoZip::AddRef()
{
    return m_refs.AddRef();
}

STDMETHODIMP_(ULONG) CInfoZip::Release()
{
    return m_refs.Release([this] { delete this; });
}

STDMETHODIMP CInfoZip::OnBegin(DWORD mode)
{
    m_mode = mode;
    ++m_info.operations;
    return S_OK;
}

STDMETHODIMP CInfoZip::OnProgress(ULONGLONG value)
{
    m_info.lastProgress = value;
    CKvMessagePump(CKvMessagePump::kSliceMs, CKvMessagePump::Queue::Posted).DispatchQueued();
    return (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) ? E_FAIL : S_OK;
}

STDMETHODIMP CInfoZip::OnEnd()
{
    m_mode = 0;
    return S_OK;
}

STDMETHODIMP CInfoZip::OnFile(LPCWSTR firstName, LPCWSTR secondName)
{
    const LPCWSTR name = m_mode == kModeExtract ? firstName : secondName;
    if (name && *name)
        m_files.push_back(CString(name));
    return S_OK;
}

void CInfoZip::ResetInfo()
{
    m_info = Info();
}

BOOL CInfoZip::Reset()
{
    ResetInfo();
    m_files.clear();
    return TRUE;
}

void CInfoZip::SetLibraryFolder(LPCWSTR folder)
{
    LibraryFolderOverride() = folder ? WithBackslash(folder) : CString();
}

CString CInfoZip::GetLibraryPath()
{
    const CString folder = LibraryFolderOverride().IsEmpty() ? ModuleFolder() : LibraryFolderOverride();
    return folder.IsEmpty() ? CString() : folder + kLibraryName;
}

IKvZip* CInfoZip::CreateZipObject()
{
    const CString path = GetLibraryPath();
    if (path.IsEmpty())
        return nullptr;
    HMODULE library = ::GetModuleHandleW(path);
    if (!library)
        library = ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return nullptr;
    const auto create = reinterpret_cast<PFN_CreateZipInstance>(::GetProcAddress(library, "CreateZipInstance"));
    return create ? create() : nullptr;
}

HRESULT CInfoZip::Finish(IKvZip* zip, HRESULT result)
{
    zip->Release();
    return result;
}

BOOL CInfoZip::Zip(LPCWSTR archivePath, LPCWSTR* filePaths, int count)
{
    if (!archivePath || !filePaths || !*archivePath)
        return FALSE;
    IKvZip* const zip = CreateZipObject();
    if (!zip)
        return FALSE;
    if (count != 1)
        return SUCCEEDED(Finish(zip, zip->Add(archivePath, filePaths, count, this)));

    CString entry(filePaths[0] ? filePaths[0] : L"");
    if (entry.IsEmpty())
        return SUCCEEDED(Finish(zip, E_INVALIDARG));
    if (entry.CompareNoCase(L"*.*") == 0)
        entry = WithBackslash(CurrentDirectory()) + L"*.*";
    LPCWSTR one = entry;
    return SUCCEEDED(Finish(zip, zip->Add(archivePath, &one, 1, this)));
}

BOOL CInfoZip::Unzip(LPCWSTR archivePath, LPCWSTR destinationFolder)
{
    Reset();
    if (!archivePath || !destinationFolder)
        return FALSE;
    CString folder(destinationFolder);
    if (folder.IsEmpty())
        folder = CurrentDirectory();
    if (folder.IsEmpty())
        return FALSE;
    folder = WithBackslash(AfxFullPath(folder));   // the folder creation takes only full paths

    const KvOSAL::KvPath archive{KvOSAL::KvString(archivePath)};
    const CString existing = archive.GetDirectory().IsEmpty() ? folder + archivePath : CString(archivePath);
    if (!FileExists(existing) || !MakeFolder(folder))
        return FALSE;

    IKvZip* const zip = CreateZipObject();
    if (!zip)
        return FALSE;
    return SUCCEEDED(Finish(zip, zip->Extract(archivePath, folder, this)));
}
