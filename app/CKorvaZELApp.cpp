/*
 * Starts and ends the module in a fixed order. InitInstance sets the profile and a first name,
 * lists the configuration files, loads the resource library the settings select, and turns to the
 * logger and the settings hook last. The file list comes before the library because the choice of
 * library is read from the settings. ExitInstance shuts the logger down first, then runs the base
 * class's exit, then frees the libraries held in m_loadedResources. Between the two,
 * CloseHostThreadParts and ReopenHostThreadParts may close and restart the log file and keyboard
 * hook, with m_bClosedEarly keeping those calls in pairs.
 */
#include "app/CKorvaZELApp.h"

#include "app/KvStartupClock.h"
#include "classlib/KvDetachedThread.h"
#include "osal/CStringPath.h"
#include "res/resource.h"
#include "zel/KvGlobal.h"
#include "zel/KvSystemManager.h"

namespace {

constexpr LPCWSTR kMainSection = L"main";
constexpr LPCWSTR kInstallSection = L"install";
constexpr LPCWSTR kDefaultLanguage = L"DE";
// The log file's defaults: no file, errors only, delayed, cut back from 20 MB to 10 MB.
constexpr int kLogLevel = LOG_ERR;
constexpr BOOL kLogDelayed = TRUE;
constexpr DWORD kLogMinSize = 10485760;
constexpr DWORD kLogMaxSize = 20971520;

// Counts a running DoMessageBox for as long as it lives.
class GuardCount
{
public:
    explicit GuardCount(UINT& count) : m_count(count) { ++m_count; }
    ~GuardCount() { --m_count; }
    GuardCount(const GuardCount&) = delete;
    GuardCount& operator=(const GuardCount&) = delete;
private:
    UINT& m_count;
};

CString JoinPath(const CString& folder, LPCWSTR fileName)
{
    CStringPath path;
    path.SetDirectory(KvOSAL::KvString(static_cast<LPCWSTR>(folder)));
    path.SetFileName(KvOSAL::KvString(fileName));
    return CString(path.c_str());
}

CString FolderOf(const CString& filePath)
{
    return CStringPath(filePath).GetFolderString();
}

// The log lines keep their 32-bit form for handles.
unsigned long Low32(const void* handle)
{
    // On a 64-bit build the upper half is dropped: 0x00007FF812340000 is logged as 12340000. The
    // result is fit for a log line only and cannot be turned back into a handle.
    return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(handle));
}

// A resource library is loaded from the module's folder only.
BOOL IsPlainFileName(const CString& name)
{
    // The colon rules out drive prefixes such as "C:x.dll". Two dots are refused anywhere in the
    // name, so "a..b.dll" fails as well as "..".
    return !name.IsEmpty() && name.FindOneOf(L"\\/:") < 0 && name.Find(L"..") < 0;
}

// The logger registers its word with the hook through this.
class HookWords : public IKvMagicWords
{
public:
    constexpr HookWords() = default;
    void AddMagic(LPCWSTR word, KvMagicCallback callback) override { CKvHook::AddMagic(word, callback); }
    void RemoveMagic(LPCWSTR word) override { CKvHook::RemoveMagic(word); }
};
// The constexpr constructor makes this constant-initialised, so it is ready even when an
// application object is built by another file's global constructor.
HookWords g_hookWords;

} // namespace

CKorvaZELApp::CKorvaZELApp()
    : CWinApp(nullptr), KvIniParser(), CKvLogger(static_cast<KvIniParser*>(this), &g_hookWords),
      m_nMessageBoxGuard(0)
{
    KvStartupClock::Mark(L"application object built");
}

CKorvaZELApp::~CKorvaZELApp()
{
    // Shut-down has freed them already unless start-up never ran (an object of a test).
    if (!m_loadedResources.empty())
        FreeResourceLibraries();
}

CKorvaZELApp* KvGetApp() noexcept
{
    // Gives nullptr both when there is no application object and when it is of another class, so
    // callers have to test the result.
    return dynamic_cast<CKorvaZELApp*>(AfxGetApp());
}

CString CKorvaZELApp::GetModuleFolder() const
{
    return FolderOf(GetModuleFilePath(m_hInstance));
}

CString CKorvaZELApp::LoadAppNameString() const
{
    CString name;
    name.LoadString(IDS_APPLICATION_NAME);
    return name;
}

BOOL CKorvaZELApp::InitInstance()
{
    KvStartupClock::Mark(L"InitInstance");
    if (!CWinApp::InitInstance())
        return FALSE;

    SetRegistryKey(kRegistryKey);
    SetProfileName(kProfileName);
    // A first name from the resources in use at this point; it is set again once the resource
    // library is in place.
    SetAppName(LoadAppNameString());
    AfxEnableControlContainer();
    KvStartupClock::Mark(L"profile, name, control container");

    AddHostFolderFiles();
    KvStartupClock::Mark(L"host folder's files");
    AddFile(JoinPath(GetModuleFolder(), L"Install.cfg"), FALSE);
    // Has to follow the Install.cfg entries, since it looks up UserDataDir before it can name its
    // own files.
    AddUserDataFiles();
    KvStartupClock::Mark(L"user-data files and folders");

    // FALSE comes back only when a library was named or found and would not load; start-up then
    // ends before the logger and the settings hook are set up.
    if (!LoadConfiguredResourceLibrary())
        return FALSE;
    // Read a second time because the resource handle may now be the localisation library, with its
    // own text for the name.
    SetAppName(LoadAppNameString());
    KvStartupClock::Mark(L"resource library");

    Init(L"", kLogLevel, kLogDelayed, kLogMinSize, kLogMaxSize);
    KvStartupClock::Mark(L"logger");
    CKvSystemManager(HKEY_CURRENT_USER).RegisterSettingsHook();
    KvStartupClock::Mark(L"settings hook");
    return TRUE;
}

void CKorvaZELApp::AddHostFolderFiles()
{
    const CString exePath = GetExeFilePath();
    if (exePath.IsEmpty())
        return;
    const CString hostFolder = FolderOf(exePath);
    AddFile(JoinPath(hostFolder, L"Install.cfg"), FALSE);
    // The folder already ends with a backslash, so the subfolder is appended directly.
    AddFile(JoinPath(hostFolder + L"bitmaps\\default\\", L"surface.ini"), FALSE);
    AddFile(JoinPath(hostFolder, L"strel.cfg"), FALSE);
    AddFile(JoinPath(hostFolder, L"wavsmith.cfg"), FALSE);
    AddFile(JoinPath(hostFolder, L"korvazel.cfg"), FALSE);
}

void CKorvaZELApp::AddUserDataFiles()
{
    const CString productName = GetProductName(CString());
    CString dataName;
    GetFileString(dataName, kInstallSection, L"UserDataDir", productName);
    AddFile(JoinPath(GetProductDataFolder(dataName, FALSE), L"korvazel.cfg"), TRUE);

    GetFileString(dataName, kInstallSection, L"UserDataDir", productName);
    // The test for an empty name comes first because the index would otherwise be -1. "Product"
    // and "Product\" both end up as "Product\UserData".
    if (dataName.IsEmpty() || dataName[dataName.GetLength() - 1] != L'\\')
        dataName += L"\\";
    dataName += L"UserData";

    // The host's own file name with its extension exchanged: host.exe gives host.ini.
    CStringPath hostIni(GetExeFilePath());
    hostIni.SetExtension(KvOSAL::KvString(L".ini"));
    const CString hostIniName = hostIni.GetFileNameString();
    // Both folders are made even when the host's file name is unknown.
    const CString userFolder = GetProductDataFolder(dataName, FALSE);
    const CString commonFolder = GetProductDataFolder(dataName, TRUE);
    if (hostIniName.IsEmpty())
        return;
    AddFile(JoinPath(userFolder, hostIniName), TRUE);
    AddFile(JoinPath(commonFolder, hostIniName), TRUE);
}

CString CKorvaZELApp::FindResourceLibrary()
{
    CString language;
    GetFileString(language, kInstallSection, L"language", kDefaultLanguage);
    // The one-letter setting "D" or "d" stands for the default "DE"; other one-letter values are
    // searched for as they are.
    if (language.GetLength() == 1 && language.CompareNoCase(L"D") == 0)
        language = kDefaultLanguage;
    // Only a five-character code is taken apart. "de-AT" is tried as "de-AT", then "de", then
    // "AT"; "DE" is tried once.
    const int tries = language.GetLength() == 5 ? 3 : 1;

    CString baseName = CStringPath(GetModuleFilePath(m_hInstance)).GetFileTitle();
    // The build suffixes are removed so that the variants of the module share one set of
    // libraries: "filter_u_x64" becomes "filter", and with "DE" the pattern is "filter*-DE.dll".
    baseName.Replace(L"_u", L"");
    baseName.Replace(L"_x64", L"");

    const CString folder = GetModuleFolder();
    for (int attempt = 0; attempt < tries; ++attempt) {
        const CString code = attempt == 0 ? language
                           : attempt == 1 ? language.Left(2)
                                          : language.Right(2);
        CString pattern;
        pattern.Format(L"%s*-%s.dll", static_cast<LPCWSTR>(baseName), static_cast<LPCWSTR>(code));
        WIN32_FIND_DATAW found;
        const CFindHandle search(::FindFirstFileW(folder + pattern, &found));
        // The first match wins; when several files fit the pattern, the order in which the file
        // system lists them decides. Only the bare name is returned, which is the form
        // LoadResourceLibrary accepts.
        if (search)
            return CString(found.cFileName);
    }
    return CString();
}

BOOL CKorvaZELApp::LoadConfiguredResourceLibrary()
{
    CString name;
    // An explicit "localization" entry takes precedence, and the language search runs only when it
    // is empty. A wrong entry therefore ends in the error box and does not fall back to the
    // search.
    GetString(name, kMainSection, L"localization", L"");
    if (name.IsEmpty())
        name = FindResourceLibrary();
    if (name.IsEmpty())
        return TRUE;   // no library: the module runs without its texts and dialogs

    const HINSTANCE library = LoadResourceLibrary(name);
    if (!library) {
        CString message;
        message.Format(L"...can not load %s", static_cast<LPCWSTR>(name));
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    SetResourceHandle(library);
    return TRUE;
}

HINSTANCE CKorvaZELApp::LoadResourceLibrary(const CString& fileName)
{
    if (!IsPlainFileName(fileName)) {
        BasicLog_Write(g_pBasicLog, LOG_ERR,
                       L"Resource library refused, not a file of the module's folder: %s",
                       static_cast<LPCWSTR>(fileName));
        return nullptr;
    }
    // The full path is both what is loaded and the key in m_loadedResources. It is compared
    // without regard to case, so "A-DE.dll" and "a-de.dll" share one mapping.
    const CString path = GetModuleFolder() + fileName;
    for (const LoadedLibrary& loaded : m_loadedResources)
        if (loaded.path.CompareNoCase(path) == 0)
            return loaded.library;
    // As data: the library's entry point and code never run. A plain data mapping: mapped as
    // an image as well, its loading takes half as long again.
    CLibraryHandle library(::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!library) {
        BasicLog_Write(g_pBasicLog, LOG_ERR, L"Resource library %s not loaded, error %lu",
                       static_cast<LPCWSTR>(path), ::GetLastError());
        return nullptr;
    }
    // Taken before the move, because afterwards the entry in the vector owns the library and the
    // local wrapper no longer holds it. The caller gets a borrowed handle, valid until
    // FreeResourceLibraries.
    const HINSTANCE handle = library;
    m_loadedResources.push_back({path, std::move(library)});
    return handle;
}

CString CKorvaZELApp::PathOfLibrary(HINSTANCE library) const
{
    // A library loaded as data has no module file name of its own.
    for (const LoadedLibrary& loaded : m_loadedResources)
        if (loaded.library == library)
            return loaded.path;
    return GetModuleFilePath(library);
}

void CKorvaZELApp::FreeResourceLibraries()
{
    // Nothing may look up a resource in a library once it is unmapped.
    AfxSetResourceHandle(nullptr);
    m_loadedResources.clear();   // each library is freed with its entry
}

void CKorvaZELApp::SetResourceHandle(HINSTANCE library)
{
    C_BasicLog_Scope scope(LOG_INFO, g_pBasicLog, L"SetResourceHandle hInstResource=0x%08lx",
                           Low32(library));
    // Name and version are logged before the switch. For a handle this object did not load,
    // PathOfLibrary asks the system for the path.
    const CString path = PathOfLibrary(library);
    BasicLog_Write(g_pBasicLog, LOG_INFO, L"Resource Name   : %s", static_cast<LPCWSTR>(path));
    BasicLog_Write(g_pBasicLog, LOG_INFO, L"Resource Version: %s",
                   static_cast<LPCWSTR>(GetModuleProductVersion(library)));
    AfxSetResourceHandle(library);
}

int CKorvaZELApp::ExitInstance()
{
    Shutdown();
    SetExtraLogOutput(nullptr);
    // The base class's exit runs while the libraries are still mapped and the resource handle
    // still points to them. Its result is kept so that they can be freed before returning.
    const int result = CWinApp::ExitInstance();
    FreeResourceLibraries();
    return result;
}

void CKorvaZELApp::CloseHostThreadParts()
{
    if (m_bClosedEarly)
        return;
    m_bClosedEarly = true;
    // Has to be written before Shutdown closes the log file.
    BasicLog_Write(g_pBasicLog, LOG_INFO, L"Last object released while %ld threads keep the module loaded: "
                   L"log file and keyboard hook closed now", static_cast<long>(DetachedThreadsRunning()));
    Shutdown();
    CKvHook::UnhookOnItsThread();
}

void CKorvaZELApp::ReopenHostThreadParts()
{
    if (!m_bClosedEarly)
        return;
    m_bClosedEarly = false;
    // Uses the same values as Init in InitInstance, so a reopened log file keeps the level and
    // size limits of the first. Install does nothing if the hook was left in place by a close from
    // another thread.
    InitFileOutput(L"", kLogLevel, kLogDelayed, kLogMinSize, kLogMaxSize);
    CKvHook::Install();
}

int CKorvaZELApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId)
{
    // A box raised while the name is read keeps the name that stands.
    if (m_nMessageBoxGuard == 0) {
        // The guard covers only the reading of the name and ends before the box is shown. A box
        // raised inside GetString finds the count at 1 and goes straight to the base class, which
        // stops an endless recursion; one raised while another is on display reads the name again.
        GuardCount guard(m_nMessageBoxGuard);
        CString name;
        GetString(name, kMainSection, L"applname_override", LoadAppNameString());
        SetAppName(name);
    }
    return CWinApp::DoMessageBox(prompt, type, helpId);
}

void CKorvaZELApp::LogAppSettings()
{
    C_BasicLog_Scope scope(LOG_INFO, g_pBasicLog, L"Setting modifying ini files");
    for (int i = 0; i < GetFileCount(); ++i) {
        BasicLog_Write(g_pBasicLog, LOG_INFO, L"%s -> %s", GetFileExists(i) ? L"YES" : L"no ",
                       static_cast<LPCWSTR>(GetFilePath(i)));
    }
}
