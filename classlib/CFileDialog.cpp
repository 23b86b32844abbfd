/*
 * Runs a file dialog and leaves the chosen path in m_szFileName and the filter in
 * m_ofn.nFilterIndex. DoModal asks the test hook first, then the item dialog, then the classic
 * one. While a dialog is open, m_pItemDialog or m_hClassicDialog points at it, so that
 * GetFilterIndex and SetDefExt can act on the live window from within OnTypeChange. Type changes
 * arrive through the Events object or through ClassicHook, depending on the dialog.
 */
#include "classlib/CFileDialog.h"

#include "classlib/CComPtr.h"

#include <shobjidl.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// A function-local static is built on first use, so a hook can be set even during static
// initialisation. It is shared by all CFileDialog objects.
CFileDialog::ModalHook& HookSlot()
{
    static CFileDialog::ModalHook hook;
    return hook;
}

// The filter's "text|pattern" pairs.
std::vector<COMDLG_FILTERSPEC> FilterSpecs(const std::vector<wchar_t>& zeroSeparated)
{
    // The specs hold pointers into the given buffer, so the buffer must outlive them and stay
    // unchanged. "Text|*.txt||" yields one pair, "Text" and "*.txt".
    std::vector<COMDLG_FILTERSPEC> specs;
    const wchar_t* at = zeroSeparated.data();
    while (*at) {
        const wchar_t* name = at;
        at += wcslen(at) + 1;
        // A text without a pattern after it ends the list and is dropped.
        if (!*at)
            break;
        specs.push_back({name, at});
        at += wcslen(at) + 1;
    }
    return specs;
}

// "text|pattern|...||" as the classic dialog reads it: each '|' a zero, two zeros at the end.
std::vector<wchar_t> ZeroSeparated(const CString& filter)
{
    // The two extra zeros end the list even when the filter lacks its closing "||", and an empty
    // filter becomes an empty list.
    std::vector<wchar_t> text(filter.GetLength() + 2, L'\0');
    for (int i = 0; i < filter.GetLength(); ++i)
        text[i] = filter[i] == L'|' ? L'\0' : filter[i];
    return text;
}

FILEOPENDIALOGOPTIONS OptionsOf(DWORD flags)
{
    // Restricting the choice to file system items matters because ShowItemDialog later asks the
    // result for a file system path.
    FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM;
    if (flags & OFN_OVERWRITEPROMPT)
        options |= FOS_OVERWRITEPROMPT;
    if (flags & OFN_NOREADONLYRETURN)
        options |= FOS_NOREADONLYRETURN;
    if (flags & OFN_FILEMUSTEXIST)
        options |= FOS_FILEMUSTEXIST;
    if (flags & OFN_PATHMUSTEXIST)
        options |= FOS_PATHMUSTEXIST;
    return options;
}

} // namespace

// Forwards the new-style dialog's type change; nothing else is answered.
class CFileDialog::Events : public IFileDialogEvents
{
public:
    explicit Events(CFileDialog& owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IFileDialogEvents))
            return E_NOINTERFACE;
        *object = static_cast<IFileDialogEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // The count never deletes anything: the object is a local of ShowItemDialog, which unadvises
    // it before it goes out of scope.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }   // lives on DoModal's stack
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override
    {
        try {
            m_owner.OnTypeChange();
        } catch (...) {
            // Nothing may leave a COM method.
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override
    {
        return E_NOTIMPL;
    }

private:
    CFileDialog& m_owner;
    ULONG m_refs = 1;
};

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, HWND parent, DWORD /*size*/, BOOL vistaStyle)
    : m_ofn(), m_bOpenFileDialog(openFileDialog), m_bVistaStyle(vistaStyle),
      m_strDefExt(defaultExtension ? defaultExtension : L""), m_strFilter(filter ? filter : L""),
      m_szFileName(), m_pItemDialog(nullptr), m_hClassicDialog(nullptr)
{
    // The buffer starts zeroed and its last element is not written here, so a name longer than
    // 1039 characters is cut but still terminated.
    if (fileName)
        wcsncpy(m_szFileName, fileName, _countof(m_szFileName) - 1);
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = parent;
    // The structure points into this object's own buffer, so the object must stay where it is; the
    // deleted copy operations keep it so.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = _countof(m_szFileName);
    m_ofn.Flags = flags;
    // Filter indexes count from 1.
    m_ofn.nFilterIndex = 1;
}

CFileDialog::~CFileDialog() = default;

void CFileDialog::SetModalHook(ModalHook hook)
{
    HookSlot() = std::move(hook);
}

void CFileDialog::SetPathForTest(LPCWSTR path)
{
    wcsncpy(m_szFileName, path ? path : L"", _countof(m_szFileName) - 1);
}

void CFileDialog::ChooseFilterForTest(UINT filterIndex)
{
    m_ofn.nFilterIndex = filterIndex;
    // The index is stored first, so an OnTypeChange override that calls GetFilterIndex sees the
    // new choice.
    OnTypeChange();
}

UINT CFileDialog::GetFilterIndex() const
{
    UINT index = 0;
    // During the item dialog m_ofn still holds the old index, so the dialog itself is asked; the
    // stored value serves at other times or if the call fails.
    if (m_pItemDialog && SUCCEEDED(m_pItemDialog->GetFileTypeIndex(&index)))
        return index;
    return m_ofn.nFilterIndex;
}

void CFileDialog::SetDefExt(LPCWSTR extension)
{
    m_strDefExt = extension ? extension : L"";
    // The new extension is stored for the next showing and also sent to a dialog that is already
    // open. The hook receives a child window of the classic dialog, so the message goes to its
    // parent.
    if (m_pItemDialog)
        m_pItemDialog->SetDefaultExtension(m_strDefExt);
    else if (m_hClassicDialog)
        ::SendMessageW(::GetParent(m_hClassicDialog), CDM_SETDEFEXT, 0,
                       reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_strDefExt)));
}

INT_PTR CFileDialog::DoModal()
{
    // An installed hook replaces both dialogs, and its return value becomes the result unchanged.
    if (const ModalHook& hook = HookSlot())
        return hook(*this);
    if (m_bVistaStyle) {
        const HRESULT shown = ShowItemDialog();
        if (shown == S_OK)
            return IDOK;
        // Cancelling also arrives as a failure code. It has to be told apart here, or the user
        // would cancel one dialog and be shown a second.
        if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
            return IDCANCEL;
        // The new-style dialog could not be shown (headless under Wine it answers E_FAIL).
    }
    return ShowClassicDialog();
}

HRESULT CFileDialog::ShowItemDialog()
{
    CComPtr<IFileDialog> dialog;
    HRESULT hr = ::CoCreateInstance(m_bOpenFileDialog ? CLSID_FileOpenDialog : CLSID_FileSaveDialog, nullptr,
                                    CLSCTX_INPROC_SERVER, IID_IFileDialog, reinterpret_cast<void**>(&dialog));
    if (FAILED(hr))
        return hr;
    // This vector must stay alive beside the specs, which point into it.
    const std::vector<wchar_t> filter = ZeroSeparated(m_strFilter);
    const std::vector<COMDLG_FILTERSPEC> specs = FilterSpecs(filter);
    if (!specs.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
        dialog->SetFileTypeIndex(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1);
    }
    if (!m_strDefExt.IsEmpty())
        dialog->SetDefaultExtension(m_strDefExt);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The dialog's default options are kept and the translated ones added, so a flag missing from
    // m_ofn.Flags does not clear a default.
    dialog->SetOptions(options | OptionsOf(m_ofn.Flags));
    // The initial name: its folder as the dialog's folder, its file name in the name field.
    const wchar_t* const name = ::PathFindFileNameW(m_szFileName);
    // The pointers differ only when the name has a folder part. For "C:\dir\a.txt" the folder is
    // "C:\dir\" and the name field gets "a.txt". A folder that cannot be resolved is skipped.
    if (name != m_szFileName) {
        const std::wstring folder(m_szFileName, name - m_szFileName);
        CComPtr<IShellItem> item;
        if (SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(&item))))
            dialog->SetFolder(item);
    }
    dialog->SetFileName(name);

    Events events(*this);
    DWORD cookie = 0;
    const bool advised = SUCCEEDED(dialog->Advise(&events, &cookie));
    // Set before Show, because OnTypeChange may run while Show is blocking and needs the live
    // dialog.
    m_pItemDialog = dialog;
    hr = dialog->Show(m_ofn.hwndOwner);
    // Must come before the pointer is cleared, as GetFilterIndex reads the final choice from the
    // dialog. It runs after a cancel too.
    m_ofn.nFilterIndex = GetFilterIndex();
    m_pItemDialog = nullptr;
    if (advised)
        dialog->Unadvise(cookie);
    if (FAILED(hr))
        return hr;
    CComPtr<IShellItem> result;
    LPWSTR path = nullptr;
    // A failure here is returned like a failed Show, so DoModal goes on to the classic dialog.
    if (FAILED(hr = dialog->GetResult(&result)) || FAILED(hr = result->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return hr;
    wcsncpy(m_szFileName, path, _countof(m_szFileName) - 1);
    ::CoTaskMemFree(path);
    return S_OK;
}

INT_PTR CFileDialog::ShowClassicDialog()
{
    const std::vector<wchar_t> filter = ZeroSeparated(m_strFilter);
    // Working on a copy keeps the pointer to the local filter text out of m_ofn. The copy's
    // lpstrFile still points at m_szFileName, so the chosen path lands there directly.
    OPENFILENAMEW ofn = m_ofn;
    ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : filter.data();
    ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_strDefExt);
    ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING;
    ofn.lpfnHook = &CFileDialog::ClassicHook;
    // Carries this object to the static hook, which has no other way to reach it.
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
    m_hClassicDialog = nullptr;
    m_ofn.nFilterIndex = ofn.nFilterIndex;
    return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CFileDialog::ClassicHook(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // With WM_INITDIALOG, lParam is the OPENFILENAMEW passed to the call. The object pointer
        // is saved in the window here because later messages do not bring it directly.
        auto* const ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
        ::SetWindowLongPtrW(dialog, DWLP_USER, ofn->lCustData);
        reinterpret_cast<CFileDialog*>(ofn->lCustData)->m_hClassicDialog = dialog;
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* const notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
        auto* const self = reinterpret_cast<CFileDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        // The pointer is null for notifications that arrive before WM_INITDIALOG has stored it.
        if (self && notify->hdr.code == CDN_TYPECHANGE) {
            self->m_ofn.nFilterIndex = notify->lpOFN->nFilterIndex;
            try {
                self->OnTypeChange();
            } catch (...) {
                // The dialog's own message loop goes on.
            }
        }
    }
    // Zero leaves the message to the dialog's default handling.
    return 0;
}
