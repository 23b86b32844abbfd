#include "zel/CKvInternetSettings.h"

#include <commctrl.h>

#include <iterator>

#include "res/resource.h"
#include "zel/KvSettings.h"

CKvInternetSettings::CKvInternetSettings(CWnd* parent)
    : CDialog(IDD_INTERNET_SETTINGS, parent), m_nRetries(0), m_nTimeout(0), m_nCallbackTimeout(0)
{
    // The slider's window class comes with the common controls.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
}

CKvInternetSettings::~CKvInternetSettings() = default;

void CKvInternetSettings::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_INET_BUFFERSIZE_SLIDER, m_BufferSizeSlider);
    DDX_Text(dx, IDC_INET_BUFFERSIZE_LABEL, m_strBufferSizeLabel);
    DDX_Text(dx, IDC_INET_RETRIES, m_nRetries);
    DDX_Text(dx, IDC_INET_TIMEOUT, m_nTimeout);
    DDX_Text(dx, IDC_INET_CALLBACKTIMEOUT, m_nCallbackTimeout);
}

namespace {

void AddStyle(HWND window, DWORD style)
{
    if (!window)
        return;
    ::SetWindowLongPtrW(window, GWL_STYLE, ::GetWindowLongPtrW(window, GWL_STYLE) | static_cast<LONG_PTR>(style));
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

} // namespace

BOOL CKvInternetSettings::OnInitDialog()
{
    CDialog::OnInitDialog();

    AddStyle(m_BufferSizeSlider.m_hWnd, TBS_AUTOTICKS | TBS_BOTH);
    m_BufferSizeSlider.SetRange(kSliderMin, kSliderMax);
    m_BufferSizeSlider.SetTicFreq(kSliderTick);
    m_BufferSizeSlider.SetPos(GetInternetBufferSize() / 1024);

    SetLabelFromSlider();
    AddStyle(::GetDlgItem(m_hWnd, IDC_INET_BUFFERSIZE_LABEL), WS_BORDER);

    m_nRetries = static_cast<UINT>(GetInternetRetries());
    m_nTimeout = static_cast<UINT>(GetInternetTimeout());
    m_nCallbackTimeout = static_cast<UINT>(GetInternetCallbackTimeout());
    UpdateData(FALSE);
    return TRUE;
}

void CKvInternetSettings::SetLabelFromSlider()
{
    m_strBufferSizeLabel.Format(L"%d", m_BufferSizeSlider.GetPos() * 1024);
}

const AFX_MSGMAP* CKvInternetSettings::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {
        AfxMessageEntry<CKvInternetSettings, &CKvInternetSettings::OnHScroll>(WM_HSCROLL),
    };
    return AfxMessageMapOf<CKvInternetSettings, CDialog>(entries);
}

LRESULT CKvInternetSettings::OnHScroll(WPARAM, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(lParam) == m_BufferSizeSlider.m_hWnd && m_BufferSizeSlider.m_hWnd)
        SetLabelFromSlider();
    // Values typed into the fields and not saved yet give way to the members'.
    UpdateData(FALSE);
    return Default();
}

void CKvInternetSettings::OnOK()
{
    // A field that does not parse stops the exchange there; what was taken is stored all the
    // same, and the library's OK reports the field again and keeps the dialog open.
    UpdateData(TRUE);
    SetInternetBufferSize(m_BufferSizeSlider.GetPos() * 1024);
    SetInternetCallbackTimeout(static_cast<int>(m_nCallbackTimeout));
    SetInternetRetries(static_cast<int>(m_nRetries));
    SetInternetTimeout(static_cast<int>(m_nTimeout));
    CDialog::OnOK();
}

void ShowInternetSettingsDialog()
{
    // Runs inside the keyboard hook's callback: nothing may leave it.
    try {
        CKvInternetSettings dialog(nullptr);
        dialog.DoModal();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}
