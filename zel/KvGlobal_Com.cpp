// COM object creation from ProgID lists, and the narrow-text conversion of the browser window.
#include "zel/KvComCreate.h"

#include "classlib/classlib.h"
#include "logging/basic_log.h"
#include "logging/C_BasicLog_Scope.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"
#include "res/resource.h"

namespace {

const wchar_t kDomDocumentProgIds[] = L"Msxml2.DOMDocument.6.0;Msxml2.DOMDocument.4.0";
const wchar_t kXmlHttpProgIds[] = L"Msxml2.XMLHTTP.6.0;Msxml2.XMLHTTP.4.0";
// Where the user gets the XML parser when none of the listed versions is installed.
const wchar_t kXmlParserDownloadUrl[] = L"https://www.microsoft.com/en-us/download/details.aspx?id=3988";

template <class T> struct ComTypeName;
template <> struct ComTypeName<IXMLDOMDocument> { static constexpr LPCWSTR value = L"CComPtr<IXMLDOMDocument>"; };
template <> struct ComTypeName<IXMLHTTPRequest> { static constexpr LPCWSTR value = L"CComPtr<IXMLHTTPRequest>"; };

ULONG LowBits(const void* pointer)
{
    return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(pointer));
}

void ReportMissingComponent()
{
    AfxMessageBox(IDS_NO_XML_COMPONENT, MB_OK);
    OpenUrlInBrowser(KvReadSetting(L"main", L"xmlparser_download_url", kXmlParserDownloadUrl));
}

} // namespace

template <class T>
HRESULT CoCreateCOMObject(CComPtr<T>& object, LPCWSTR progIds)
{
    C_BasicLog_Scope scope(LOG_DEBUG, g_pBasicLog, L"CoCreateCOMObject type='%s' objNameList='%s'",
                           ComTypeName<T>::value, progIds ? progIds : L"");
    object.Release();

    HRESULT hr = E_FAIL;
    const CString list(progIds);
    int position = 0;
    while (position >= 0 && position < list.GetLength()) {
        CString progId = list.Tokenize(L";", position);
        if (progId.Trim().IsEmpty())
            continue;
        CLSID clsid;
        hr = ::CLSIDFromProgID(progId, &clsid);
        if (SUCCEEDED(hr))
            hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T), reinterpret_cast<void**>(&object.p));
        BasicLog_Write(g_pBasicLog, LOG_DEBUG, L"Trying '%s' -> obj=0x%08lx hres=0x%08lx",
                       progId.GetString(), LowBits(object.p), hr);
        if (SUCCEEDED(hr) && object)
            break;
        object.Release();
        if (SUCCEEDED(hr))
            hr = E_NOINTERFACE;
    }

    scope.SetExit(LOG_DEBUG, L"HRES=0x%08lx -> Obj=0x%08lx", hr, LowBits(object.p));
    if (!object)
        ReportMissingComponent();
    return hr;
}

template HRESULT CoCreateCOMObject<IXMLDOMDocument>(CComPtr<IXMLDOMDocument>&, LPCWSTR);
template HRESULT CoCreateCOMObject<IXMLHTTPRequest>(CComPtr<IXMLHTTPRequest>&, LPCWSTR);

CString GetDomDocumentProgIds()
{
    return KvReadSetting(L"main", L"xmlname_domdoc", kDomDocumentProgIds);
}

CString GetXmlHttpProgIds()
{
    return KvReadSetting(L"main", L"xmlname_xmlhttp", kXmlHttpProgIds);
}

char* WideToMultiByte(char* out, LPCWSTR text, int outBytes, UINT codePage)
{
    // Without room even for the terminator nothing may be written; a size of 0 would also make
    // the conversion report the needed size instead of failing.
    if (!out || !text || outBytes <= 0)
        return nullptr;
    out[0] = '\0';
    if (::WideCharToMultiByte(codePage, 0, text, -1, out, outBytes, nullptr, nullptr) == 0) {
        out[0] = '\0';
        return nullptr;
    }
    return out;
}
