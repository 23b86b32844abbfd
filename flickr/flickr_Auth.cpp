// The service's answers and the user's authorisation: the stored token verified, or a new one
// obtained through the web authorisation (frob, authorisation page, token) and stored.
#include "flickr/flickr.h"

#include "app/CKvZELException.h"
#include "flickr/KvLoginDialogRunner.h"
#include "flickr/KvUserData.h"
#include "logging/basic_log.h"
#include "res/resource.h"
#include "zel/KvGlobal.h"
#include "zel/xmlhelper.h"

#include <urlmon.h>

#include <cstring>

namespace {

// The browser's own user agent, as URL monikers report it; empty when there is none.
CString GetBrowserUserAgent()
{
    char buffer[1024] = {};
    DWORD length = 0;
    // The buffer is read whatever the result: some systems fill it and still report a failure.
    ::UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, buffer, sizeof(buffer) - 1, &length, 0);
    buffer[sizeof(buffer) - 1] = '\0';
    return CString(buffer);
}

template <size_t N>
CString FieldText(const wchar_t (&field)[N])
{
    return CString(field, static_cast<int>(wcsnlen(field, N)));
}

} // namespace

BOOL CKvFlickr::CheckResponse(IXMLDOMDocument* answer, LPCWSTR /*context*/, HRESULT errorId, BOOL show)
{
    if (!answer)
        return FALSE;
    const CString status = GetXmlValue(answer, L"rsp/@stat", L"");
    const CString message = GetXmlValue(answer, L"rsp/err/@msg", L"");
    m_strLastErrorCode = GetXmlValue(answer, L"rsp/err/@code", L"");
    if (!status.IsEmpty() && status.CompareNoCase(L"ok") == 0)
        return TRUE;
    if (show)
        ReportZELError(BASICLOG_SOURCE_FILE, __LINE__, errorId, IDS_SERVICE_ERROR, message);
    return FALSE;
}

BOOL CKvFlickr::CallRest(std::initializer_list<CParameter> parameters, CComPtr<IXMLDOMDocument>& answer)
{
    answer.Release();
    CString url;
    if (!MakeSignedUrl(GetRestUrl(), parameters, url))
        return FALSE;
    const HRESULT hr = LoadXML(url, &answer, kFlagShowMessages | kFlagCheckOnline);
    return SUCCEEDED(hr) && answer ? TRUE : FALSE;
}

BOOL CKvFlickr::Authenticate(IUnknown* host)
{
    CKvUserData store;
    KvUserDataRecord record;
    std::memset(&record, 0, sizeof(record));
    record.cbSize = KvUserDataRecord::kSize;

    // Asked for, never cast: a host that is no callback simply has none.
    CComPtr<IKvUserDataCB> callback;
    if (host)
        host->QueryInterface(IID_IKvUserDataCB, reinterpret_cast<void**>(&callback));

    UINT serviceId = 0;
    wchar_t serviceName[128] = {};
    const BOOL haveService = SUCCEEDED(GetUserDataServiceId(static_cast<int>(GetCommunityId()), &serviceId)) &&
                             SUCCEEDED(store.GetServiceName(serviceId, serviceName, _countof(serviceName)));
    if (haveService)
        store.GetUserData(callback, &record, 0, serviceName, nullptr, KV_USERDATA_NO_HOST);

    SetToken(FieldText(record.text[KV_USERDATA_TOKEN]));
    if (!m_strToken.IsEmpty()) {
        CString method;
        GetMethodName(method, ActionCheckToken);
        CComPtr<IXMLDOMDocument> answer;
        if (!CallRest({{L"method", method}, {L"api_key", GetApiKey()}, {L"auth_token", m_strToken}}, answer))
            return FALSE;
        if (CheckResponse(answer, L"", E_FAIL, FALSE))
            return GetXmlValue(answer, L"rsp/auth/token", L"").IsEmpty() ? FALSE : TRUE;
    }

    if (!Login() || m_strToken.IsEmpty())
        return FALSE;
    // Without the service's own name the record would land on the mandant's: nothing is stored.
    if (haveService) {
        BoundedCopy(record.text[KV_USERDATA_TOKEN], kKvUserDataTextBytes, m_strToken);
        store.SetUserData(callback, &record, serviceName);
    }
    return TRUE;
}

BOOL CKvFlickr::Login()
{
    const CString apiKey = GetApiKey();
    CString method;
    GetMethodName(method, ActionGetFrob);
    CComPtr<IXMLDOMDocument> answer;
    if (!CallRest({{L"method", method}, {L"api_key", apiKey}}, answer))
        return FALSE;
    if (!CheckResponse(answer, L"", E_KV_RESPONSE_FAILED, TRUE))
        return FALSE;
    const CString frob = GetXmlValue(answer, L"rsp/frob", L"");
    if (frob.IsEmpty())
        return FALSE;
    // Until it is exchanged, the frob is as good as a token.
    C_BasicLog_Secret frobSecret;
    frobSecret.Set(frob);

    CKvLoginDialogRequest dialog;
    if (!MakeSignedUrl(GetAuthUrl(), {{L"perms", L"write"}, {L"api_key", apiKey}, {L"frob", frob}}, dialog.url))
        return FALSE;
    dialog.size = {800, 600};
    dialog.title = FieldText(m_Data.name);
    dialog.resizable = TRUE;
    dialog.mimeFilter = TRUE;
    dialog.autoClose = FALSE;
    dialog.userAgent = GetBrowserUserAgent();
    // However the dialog ended, the service says whether the user granted access.
    KvRunLoginDialog(dialog);

    GetMethodName(method, ActionGetToken);
    if (!CallRest({{L"method", method}, {L"api_key", apiKey}, {L"frob", frob}}, answer))
        return FALSE;
    if (!CheckResponse(answer, L"", E_KV_RESPONSE_FAILED, FALSE))
        return FALSE;
    SetToken(GetXmlValue(answer, L"rsp/auth/token", L""));
    return m_strToken.IsEmpty() ? FALSE : TRUE;
}

void CKvFlickr::SetToken(const CString& token)
{
    m_tokenSecret.Set(token);
    m_strToken = token;
}

BOOL CKvFlickr::ParseUploadResponse(IXMLDOMDocument* answer, LPCWSTR /*context*/, CString& photoId)
{
    if (!answer)
        return FALSE;
    if (!CheckResponse(answer, L"", E_KV_RESPONSE_FAILED, TRUE))
        return FALSE;
    photoId = GetXmlValue(answer, L"rsp/photoid", L"");
    return photoId.IsEmpty() ? FALSE : TRUE;
}
