#include "flickr/flickr.h"

#include "classlib/KvHostCall.h"
#include "flickr/md5.h"
#include "logging/basic_log.h"
#include "zel/CWideToAnsi.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"

namespace {

// Placeholders: the application's key and secret are issued by the service; users configure
// theirs in section "community".
constexpr LPCWSTR kDefaultApiKey = L"0123456789abcdef0123456789abcdef";
constexpr LPCWSTR kDefaultSharedSecret = L"0123456789abcdef";

constexpr LPCWSTR kDefaultName = L"flickr";
constexpr LPCWSTR kDefaultStartUrl = L"https://www.flickr.com/services/(#ACTION_ID#)/";
constexpr LPCWSTR kDefaultUploadUrl = L"https://api.flickr.com/services/upload/";
constexpr LPCWSTR kSiteUrl = L"https://www.flickr.com";
constexpr LPCWSTR kTermsPath = L"/terms.gne";

struct LanguageRow
{
    LPCWSTR name;
    uint32_t localeId;
};
constexpr LanguageRow kLanguages[KvCommunityData::kLanguageRows] = {
    {L"Germany", 0x0407}, {L"English", 0x0809}, {L"Spanish", 0x0C0A}, {L"Japanese", 0x0411},
    {L"Chinese", 0x0804}, {L"French", 0x040C},  {L"", 0},
};

// The user's token and the frob that is exchanged for one never reach the log.
bool IsSecretParameter(const CString& name)
{
    return name == L"auth_token" || name == L"frob";
}

CString Asterisks(int count)
{
    return count > 0 ? CString(L'*', count) : CString();
}

} // namespace

CKvFlickr::CKvFlickr(IUnknown* host, UINT flags) : CKvCommunityBase(host, flags)
{
    InitSettings();
}

CKvFlickr::~CKvFlickr() = default;

void* CKvFlickr::ScalarDeletingDestructor(unsigned int flags)
{
    return KvDestroy(this, flags);
}

void CKvFlickr::InitSettings()
{
    m_strName = KvReadSetting(kSection, L"flickr_name", kDefaultName);
    m_strStartUrl = KvReadSetting(kSection, L"flickr_starturl", kDefaultStartUrl);
    m_strSiteUrl = kSiteUrl;
    m_strSiteUrl2 = kSiteUrl;
    m_strSiteUrl3 = kSiteUrl;
    m_strTermsUrl = CString(kSiteUrl) + kTermsPath;
    m_strCommunityCode = kCommunityCode;

    m_Data.communityId = kCommunityId;
    BoundedCopy(m_Data.name, sizeof(m_Data.name), m_strName);
    for (int i = 0; i < KvCommunityData::kLanguageRows; ++i) {
        BoundedCopy(m_Data.languages[i].name, sizeof(m_Data.languages[i].name), CString(kLanguages[i].name));
        m_Data.languages[i].localeId = kLanguages[i].localeId;
    }
}

BOOL CKvFlickr::IsTypeSupported(int type)
{
    return type == 2 || type == 3;
}

HRESULT CKvFlickr::OpenSite()
{
    return KvHostCall([this] { OpenUrlInBrowser(GetSiteUrl()); });
}

// ---------------------------------------------------------------------------------------------

CString CKvFlickr::GetApiKey()
{
    return KvReadSetting(kSection, L"flickr_api_key", kDefaultApiKey);
}

CString CKvFlickr::GetSharedSecret()
{
    return KvReadSetting(kSection, L"flickr_public_key", kDefaultSharedSecret);
}

CString CKvFlickr::GetUploadUrl()
{
    return KvReadSetting(kSection, L"flickr_uploadurl", kDefaultUploadUrl);
}

CString CKvFlickr::ExpandStartUrl(LPCWSTR action) const
{
    CString url = m_strStartUrl;
    url.Replace(kActionPlaceholder, action);
    return url;
}

CString CKvFlickr::GetAuthUrl()
{
    return ExpandStartUrl(L"auth");
}

CString CKvFlickr::GetRestUrl() const
{
    return ExpandStartUrl(L"rest");
}

CString CKvFlickr::GetResponseContext()
{
    return CString();
}

void CKvFlickr::GetMethodName(CString& name, int action)
{
    switch (action) {
    case ActionGetFrob:
        name = L"flickr.auth.getFrob";
        break;
    case ActionGetToken:
        name = L"flickr.auth.getToken";
        break;
    case ActionCheckToken:
        name = L"flickr.auth.checkToken";
        break;
    default:
        name.Empty();
        break;
    }
}

// ---------------------------------------------------------------------------------------------

void CKvFlickr::AddParameter(CSortableStringArray& parameters, LPCWSTR name, LPCWSTR value)
{
    CString entry;
    entry.Format(L"%s%s%s", name, kDelimiter, value);
    parameters.Add(entry);
}

BOOL CKvFlickr::_CreateSignature(CSortableStringArray& parameters, CString& signature, BOOL utf8)
{
    if (parameters.GetSize() == 0)
        return FALSE;
    // The delimiter's "(" sorts below letters, digits and "_": the order is that of the names.
    parameters.Sort();

    const CString secret = GetSharedSecret();
    m_sharedSecret.Set(secret);
    CString base = secret;
    CString logged = Asterisks(secret.GetLength());
    const int delimiterLength = static_cast<int>(wcslen(kDelimiter));
    for (INT_PTR i = 0; i < parameters.GetSize(); ++i) {
        const CString& entry = parameters[i];
        CString piece = entry;
        piece.Replace(kDelimiter, L"");
        base += piece;

        const int at = entry.Find(kDelimiter);
        if (at >= 0 && IsSecretParameter(entry.Left(at))) {
            CString value = entry.Mid(at + delimiterLength);
            value.Replace(kDelimiter, L"");
            logged += entry.Left(at) + Asterisks(value.GetLength());
        } else {
            logged += piece;
        }
    }

    CString message;
    message.Format(L"CKvFlickr::_CreateSignature: \n\t%s", logged);
    LOG_WRITE(message);

    if (utf8) {
        signature = MD5Hex(base);
    } else {
        const CWideToAnsi ansi(base);
        signature = MD5HexOfBytes(ansi.GetText(), static_cast<size_t>(ansi.GetLength()));
    }
    return TRUE;
}

BOOL CKvFlickr::MakeSignedUrl(const CString& baseUrl, std::initializer_list<CParameter> parameters, CString& url)
{
    CSortableStringArray list;
    CString request = baseUrl;
    for (const CParameter& parameter : parameters) {
        AddParameter(list, parameter.name, parameter.value);
        request = AddUrlParameter(request, parameter.name, parameter.value, TRUE);
    }
    CString signature;
    if (!_CreateSignature(list, signature, TRUE))
        return FALSE;
    url = AddUrlParameter(request, L"api_sig", signature, TRUE);
    return TRUE;
}
