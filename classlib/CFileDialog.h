#pragma once
// The common file dialog: the new-style (item) dialog where it can be shown, else the classic
// one with the same settings. Filters in the "text|pattern|...||" form. Tests replace DoModal's
// dialog through SetModalHook, so no test waits for a window.
#include "classlib/CString.h"

#include <windows.h>
#include <commdlg.h>

#include <functional>

class CFileDialog
{
public:
    CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                HWND parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog();

    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with the chosen path, or IDCANCEL.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return CString(m_szFileName); }
    // 1-based index of the filter chosen (also while the dialog is open).
    UINT GetFilterIndex() const;
    void SetDefExt(LPCWSTR extension);   // without the dot
    CString GetDefExt() const { return m_strDefExt; }

    // Stands in for the dialog in tests: gets the dialog, may choose a path and filters as the
    // user would, returns what DoModal returns. Empty: the real dialog.
    using ModalHook = std::function<INT_PTR(CFileDialog& dialog)>;
    static void SetModalHook(ModalHook hook);
    void SetPathForTest(LPCWSTR path);
    void ChooseFilterForTest(UINT filterIndex);   // as the user's choice: OnTypeChange follows
    CString GetInitialNameForTest() const { return CString(m_szFileName); }
    CString GetFilterForTest() const { return m_strFilter; }

    OPENFILENAMEW m_ofn;

protected:
    // The user chose another filter.
    virtual void OnTypeChange() {}

private:
    class Events;
    friend class Events;
    // S_OK, HRESULT_FROM_WIN32(ERROR_CANCELLED), or the failure that sends DoModal to the classic one.
    HRESULT ShowItemDialog();
    INT_PTR ShowClassicDialog();
    static UINT_PTR CALLBACK ClassicHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    BOOL m_bOpenFileDialog;
    BOOL m_bVistaStyle;
    CString m_strDefExt;
    CString m_strFilter;                 // '|' turned into the zeros the classic dialog reads
    wchar_t m_szFileName[MAX_PATH * 4];
    struct IFileDialog* m_pItemDialog;   // while the new-style dialog is open
    HWND m_hClassicDialog;               // while the classic one is open
};
