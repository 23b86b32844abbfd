#pragma once
// The module's application object in MFC's sense: one per module, reached through AfxGetApp().
// The class library's DLL entry calls InitInstance on process attach (FALSE fails the host's
// LoadLibrary after ExitInstance) and ExitInstance on detach.
//
// Profile: with a registry key set (SetRegistryKey), settings live under
// HKCU\Software\<m_pszRegistryKey>\<m_pszProfileName>\<section>, strings as REG_SZ and
// integers as REG_DWORD. Opening a section creates its key and the keys above it.
#include <windows.h>

#include "classlib/CObject.h"
#include "classlib/CString.h"

class CWinApp : public CObject {
public:
    // Registers the object as the module's application. A null name is filled in from the
    // module's file title when the DLL entry runs.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Every box of AfxMessageBox passes here; the title is m_pszAppName.
    virtual int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId);

    // m_pszRegistryKey becomes the key and m_pszProfileName the application name.
    void SetRegistryKey(LPCWSTR registryKey);

    // HKCU\Software\<key>\<profile>, created when missing; nullptr without a registry key.
    // The caller closes the key.
    HKEY GetAppRegistryKey();
    // The section's key below the application key, created when missing; nullptr on failure.
    HKEY GetSectionKey(LPCWSTR section);

    // A value that is missing or of another type gives the default.
    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
    UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
    // A null value deletes the entry, a null entry the whole section.
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
    BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);

    // Replace m_pszAppName / m_pszProfileName with a copy of the text (null: empty).
    void SetAppName(LPCWSTR appName);
    void SetProfileName(LPCWSTR profileName);

    // Owned copies (freed by the object), as in MFC.
    LPCWSTR m_pszAppName;
    LPCWSTR m_pszRegistryKey;
    LPCWSTR m_pszProfileName;
    HINSTANCE m_hInstance;

private:
    static void ReplaceText(LPCWSTR& slot, LPCWSTR text);
    // The profile's key below the user's root: Software\<registry key>\<profile name>.
    CString AppRegistryPath() const;
};

// The module's application object, or nullptr when none is constructed.
CWinApp* AfxGetApp() noexcept;

// Hosting of OLE controls (the browser control) needs no set-up of its own in this class
// library; the call marks where an application asks for it.
void AfxEnableControlContainer() noexcept;
