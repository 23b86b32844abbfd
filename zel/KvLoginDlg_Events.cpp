// What the login dialog does on each notification of its browser and of the MIME filter.
#include "zel/KvLoginDlg.h"

#include "classlib/CEventArgs.h"
#include "classlib/KvHostCall.h"
#include "classlib/KvQueryInterface.h"
#include "logging/basic_log.h"
#include "zel/KvGlobal.h"
#include "zel/XmlSecrets.h"
#include "zel/xmlhelper.h"

#include <algorithm>
#include <mshtml.h>
#include <wininet.h>

namespace {

bool LoggingOn()
{
    return g_pBasicLog != nullptr && BasicLog_IsLevelEnabled(g_pBasicLog, LOG_ALERT);
}


// Through the ANSI code page and back: what the code page cannot hold does not survive.
CString ThroughAnsi(const CString& text)
{
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return CString();
    std::vector<char> ansi(static_cast<size_t>(bytes));
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), bytes, nullptr, nullptr);
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, nullptr, 0);
    if (chars <= 0)
        return CString();
    CString result;
    LPWSTR buffer = result.GetBuffer(chars);
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, buffer, chars);
    result.ReleaseBuffer(chars - 1);
    return result;
}

CString Masked(CString text)
{
    MaskTokenParameters(text);
    return text;
}

// Each cookie's value (after its "=" up to the next ";") becomes three asterisks.
CString MaskCookieValues(const CString& cookies)
{
    CString result;
    bool inValue = false;
    for (int i = 0; i < cookies.GetLength(); ++i) {
        const wchar_t c = cookies[i];
        if (inValue) {
            if (c == L';') {
                inValue = false;
                result += c;
            }
            continue;
        }
        result += c;
        if (c == L'=') {
            result += L"***";
            inValue = true;
        }
    }
    return result;
}

// Header lines as logged: cookie values masked, tokens masked.
CString MaskHeaders(const CString& headers)
{
    CStringArray lines;
    SplitString(lines, headers, FALSE, L"\n");
    CString result;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString line = lines[i];
        CString name = line.Left(line.Find(L':') + 1);
        name.TrimLeft();
        if (name.CompareNoCase(L"cookie:") == 0 || name.CompareNoCase(L"set-cookie:") == 0) {
            const int colon = line.Find(L':');
            line = line.Left(colon + 1) + MaskCookieValues(line.Mid(colon + 1));
        } else if (name.CompareNoCase(L"authorization:") == 0) {
            line = line.Left(line.Find(L':') + 1) + L" ***";
        }
        if (i > 0)
            result += L"\n";
        result += line;
    }
    return Masked(result);
}

// Post data is never written, only whether there is any.
bool CarriesPostData(const VARIANT* postData)
{
    if (!postData)
        return false;
    if (V_VT(postData) == (VT_VARIANT | VT_BYREF))
        return CarriesPostData(V_VARIANTREF(postData));
    return (V_VT(postData) & VT_ARRAY) != 0;
}

CComPtr<IHTMLDocument2> HtmlDocumentOf(IWebBrowser2* browser)
{
    CComPtr<IHTMLDocument2> html;
    CComPtr<IDispatch> document;
    if (browser && SUCCEEDED(browser->get_Document(&document)) && document)
        document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
    return html;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// IUnknown: the dialog lives on its caller's stack.

HRESULT STDMETHODCALLTYPE CKvLoginDlg::QueryInterface(REFIID iid, void** out)
{
    using T = CKvLoginDlg;
    static const KvInterfaceEntry table[] = {
        KvInterfaceEntryOf<T, IKvNotifyEvents>(IID_IKvNotifyEvents),
        KvInterfaceEntryOf<T, IKvNotifyMimeEvents>(IID_IKvNotifyMimeEvents),
    };
    return KvQueryInterface(this, table, iid, out, E_NOINTERFACE);
}

ULONG STDMETHODCALLTYPE CKvLoginDlg::AddRef()
{
    return 1;
}

ULONG STDMETHODCALLTYPE CKvLoginDlg::Release()
{
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The current URL

void CKvLoginDlg::UpdateCurrentUrl(VARIANT* url)
{
    const CString address = UrlDecode(ThroughAnsi(CEventArgs::Text(url)));
    const bool blank = address.CompareNoCase(L"about:blank") == 0;
    const bool pending = !m_strPendingHtml.IsEmpty();
    if (m_bFinished ? pending : !(blank && !pending))
        m_strCurrentUrl = address;

    if (LoggingOn()) {
        CString line;
        line.Format(L"GetCookie(URL: %s)\n\t%s\n", static_cast<LPCWSTR>(Masked(m_strCurrentUrl)),
                    static_cast<LPCWSTR>(MaskedStartUrlCookies()));
        LOG_WRITE(line);
    }
}

CString CKvLoginDlg::MaskedStartUrlCookies() const
{
    DWORD size = 0;
    if (m_strStartUrl.IsEmpty() || !::InternetGetCookieW(m_strStartUrl, nullptr, nullptr, &size) || size == 0)
        return CString();
    // Twice as many bytes as reported, zeroed, since the size may count characters or bytes;
    // the capacity handed over is the reported size, so that neither reading overruns it.
    std::vector<BYTE> buffer(static_cast<size_t>(size) * 2 + sizeof(wchar_t), 0);
    DWORD capacity = size;
    if (!::InternetGetCookieW(m_strStartUrl, nullptr, reinterpret_cast<LPWSTR>(buffer.data()), &capacity))
        return CString();
    return MaskCookieValues(UrlDecode(CString(reinterpret_cast<LPCWSTR>(buffer.data()))));
}

// ---------------------------------------------------------------------------------------------
// IKvNotifyEvents

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyBrowserCreated(HWND browserWindow, IWebBrowser2* browser)
{
    if (!browserWindow || !browser)
        return E_FAIL;
    m_pBrowser = browser;
    m_hWndBrowser = browserWindow;
    if (m_bMimeFilter)
        m_browser.Register(m_strMimeTypes, m_strProtocols);
    m_browser.Navigate(m_strStartUrl);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyBrowserDestroyed(HWND)
{
    if (CComPtr<IWebBrowser2> browser = m_pBrowser) {
        VARIANT_BOOL busy = VARIANT_FALSE;
        if (SUCCEEDED(browser->get_Busy(&busy)) && busy == VARIANT_TRUE) {
            browser->Stop();
            browser->Quit();
        }
    }
    EndDialog(ID_LOGIN_FINISHED);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifySecureChange(BOOL secure)
{
    m_bSecure = secure != FALSE;
    ShowSecureIcon(m_bSecure);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyWindowClosing()
{
    EndDialog(ID_LOGIN_FINISHED);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                            VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel)
{
    UpdateCurrentUrl(url);
    if (LoggingOn())
        LogBeforeNavigate(flags, targetFrameName, postData, headers);
    if (cancel && IsCloseUrl(m_strCurrentUrl))
        *cancel = VARIANT_TRUE;
    return S_OK;
}

void CKvLoginDlg::LogBeforeNavigate(VARIANT*, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers)
{
    // A line that cannot be formed is dropped; the navigation goes on regardless.
    try {
        CString line;
        line.Format(L"NotifyBeforeNavigate\n\tURL: %s\n\tPostData: %s\n\tHeaders: %s\n\tTargetFrameName: %s\n",
                    static_cast<LPCWSTR>(Masked(UrlDecode(m_strCurrentUrl))), CarriesPostData(postData) ? L"***" : L"",
                    static_cast<LPCWSTR>(MaskHeaders(CEventArgs::Text(headers))),
                    static_cast<LPCWSTR>(CEventArgs::Text(targetFrameName)));
        LOG_WRITE(line);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyNavigateComplete(VARIANT* url)
{
    UpdateCurrentUrl(url);
    if (LoggingOn()) {
        CString line;
        line.Format(L"NotifyNavigateComplete(URL: %s)\n", static_cast<LPCWSTR>(Masked(m_strCurrentUrl)));
        LOG_WRITE(line);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyStatusTextChange(BSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyProgressChange(long, long)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyTitleChange(BSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyNewWindow(BSTR urlContext, BSTR url, VARIANT_BOOL* cancel)
{
    if (LoggingOn()) {
        CString line;
        line.Format(L"NotifyNewWindow(UrlContext: %s Url: %s)\n", static_cast<LPCWSTR>(Masked(BstrToCString(urlContext))),
                    static_cast<LPCWSTR>(Masked(BstrToCString(url))));
        LOG_WRITE(line);
    }
    if (!cancel)
        return S_OK;
    *cancel = VARIANT_TRUE;
    // Opened by this dialog's own browser once its message loop gets there, not inside the
    // control's event. The copy has its owner before the list grows; the list and the message
    // take it over once it is posted. Without memory for them the window is not opened.
    KvHostCall([this, url] {
        CComBSTR copy(url ? url : L"");
        m_postedUrls.push_back(copy);
        if (PostMessage(WM_LOGIN_NAVIGATE, reinterpret_cast<WPARAM>(static_cast<BSTR>(copy)), 0))
            copy.Detach();
        else
            m_postedUrls.pop_back();
    });
    return S_OK;
}

LRESULT CKvLoginDlg::OnNavigateUrl(WPARAM wParam, LPARAM)
{
    // Only a URL this dialog posted is taken (and freed).
    const BSTR url = reinterpret_cast<BSTR>(wParam);
    auto posted = std::find(m_postedUrls.begin(), m_postedUrls.end(), url);
    if (posted == m_postedUrls.end())
        return 0;
    m_postedUrls.erase(posted);
    try {
        m_browser.Navigate(BstrToCString(url));
    } catch (CException* e) {
        e->Delete();
    }
    ::SysFreeString(url);
    return 0;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyDocumentComplete(VARIANT* url)
{
    UpdateCurrentUrl(url);
    if (LoggingOn())
        LogDocument();
    if (CheckFinished(m_strCurrentUrl)) {
        CloseDialog(ID_LOGIN_FINISHED, kFinishDelay);
        return S_OK;
    }
    if (m_strCurrentUrl.CompareNoCase(L"about:blank") == 0 && !m_strPendingHtml.IsEmpty())
        WritePendingHtml();
    return S_OK;
}

void CKvLoginDlg::LogDocument()
{
    CComPtr<IHTMLDocument2> html = HtmlDocumentOf(m_pBrowser);
    CComBSTR mime;
    if (html)
        html->get_mimeType(&mime);
    CString line;
    line.Format(L"NotifyDocumentComplete(URL: %s)\n\tMime:%s\n", static_cast<LPCWSTR>(Masked(m_strCurrentUrl)),
                static_cast<LPCWSTR>(BstrToCString(mime)));
    LOG_WRITE(line);

    CComPtr<IHTMLElement> body;
    CComBSTR outer;
    if (html && SUCCEEDED(html->get_body(&body)) && body && SUCCEEDED(body->get_outerHTML(&outer)) && outer)
        LOG_WRITE(Masked(BstrToCString(outer)));
}

void CKvLoginDlg::WritePendingHtml()
{
    CComPtr<IHTMLDocument2> html = HtmlDocumentOf(m_pBrowser);
    if (!html)
        return;   // stays pending for the next blank page
    SAFEARRAY* texts = ::SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (!texts)
        return;
    VARIANT* item = nullptr;
    if (SUCCEEDED(::SafeArrayAccessData(texts, reinterpret_cast<void**>(&item)))) {
        V_VT(item) = VT_BSTR;
        V_BSTR(item) = ::SysAllocString(m_strPendingHtml);
        ::SafeArrayUnaccessData(texts);
        html->write(texts);
    }
    ::SafeArrayDestroy(texts);
    // Written once.
    m_strCurrentUrl.Empty();
    m_strPendingHtml.Empty();
}

// ---------------------------------------------------------------------------------------------
// IKvNotifyMimeEvents

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyXMLDocument(CString, IXMLDOMDocument* document)
{
    m_pDocument = document;
    EndDialog(ID_LOGIN_FINISHED);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyData(CString, const BYTE*, ULONGLONG)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyProgress(CString, ULONGLONG, ULONGLONG)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyBegin(CString, ULONGLONG, CStringArray*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CKvLoginDlg::NotifyEnd(BOOL)
{
    return S_OK;
}
