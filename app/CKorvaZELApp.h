#pragma once
// The module's application object: configures the module when the host loads it (registry
// profile, configuration files, localisation resource library, logger, magic words) and shuts
// the logger down when the host unloads it (or at the release of the host's last object, when
// a thread left behind would keep the module mapped: app/CKvHostObject.h). Its parts are the settings reader, the logger and
// the magic-word hook, so every component reaches them through it (KvGetApp()).
#include "app/CKvHook.h"
#include "app/KvIniParser.h"
#include "classlib/CHandleT.h"
#include "classlib/CWinApp.h"
#include "classlib/classlib.h"
#include "logging/CKvLogger.h"

#include <vector>

class CKorvaZELApp : public CWinApp, public KvIniParser, public CKvLogger, public CKvHook
{
public:
    static constexpr LPCWSTR kRegistryKey = L"Korva";
    static constexpr LPCWSTR kProfileName = L"KorvaZEL";

    CKorvaZELApp();
    ~CKorvaZELApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId) override;

    // Makes the library the module's resource handle and logs its name and version.
    void SetResourceHandle(HINSTANCE library);
    // Loads a localisation resource library by its file name from the module's own folder, as
    // data only: none of its code runs. A name with a folder part or ".." is refused. Returns
    // nullptr when the library cannot be loaded.
    HINSTANCE LoadResourceLibrary(const CString& fileName);

    // What start-up set up on the host's thread, the log file and the keyboard hook, shut down
    // ahead of the unloading and started again (app/CKvHostObject.h). Each does nothing when
    // those parts are already closed or open; ExitInstance after an early close finds nothing
    // left to close.
    void CloseHostThreadParts();
    void ReopenHostThreadParts();

    void LogAppSettings() override;
    void SetExtraLogOutput(C_BasicLog_LogOut* output) { SetExtraOutput(output); }

    // Folder of the module's own file, ending with "\\".
    CString GetModuleFolder() const;

    // The full path of a module or of a localisation library this object loaded as data.
    CString PathOfLibrary(HINSTANCE library) const;

private:
    void AddHostFolderFiles();
    void AddUserDataFiles();
    // The file name of the first localisation library found beside the module for the
    // configured language; empty when none is found.
    CString FindResourceLibrary();
    BOOL LoadConfiguredResourceLibrary();
    CString LoadAppNameString() const;

    UINT m_nMessageBoxGuard;
    bool m_bClosedEarly = false;
    // Every localisation library loaded, by full path (data-file handles have no file name of
    // their own); one mapping per file however often it is asked for, freed at shut-down.
    struct LoadedLibrary {
        CString path;
        CLibraryHandle library;
    };
    std::vector<LoadedLibrary> m_loadedResources;
    void FreeResourceLibraries();
};

// The running application object; nullptr when the module has none (unit-test executables
// construct their own when they need one).
CKorvaZELApp* KvGetApp() noexcept;
