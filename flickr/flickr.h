#pragma once
// The client of the Flickr photo service's REST interface: the one community object that the
// library creates. Its settings come from section "community"; every call it makes is signed
// with api_sig, the MD5 of the shared secret followed by the sorted parameters.
//
// Table layout: after the host's twenty operations (flickr/KvCommunityBase.h) come the twelve
// virtual operations declared below, in declaration order. Never add, remove or reorder one.
#include "classlib/classlib.h"
#include "flickr/KvCommunityBase.h"
#include "logging/C_BasicLog_Secret.h"
#include "zel/CSortableStringArray.h"

#include <initializer_list>

struct IXMLDOMDocument;

class CKvFlickr final : public CKvCommunityBase
{
public:
    static constexpr UINT kCommunityId = 9;
    static constexpr LPCWSTR kCommunityCode = L"fr";
    static constexpr LPCWSTR kSection = L"community";
    static constexpr LPCWSTR kActionPlaceholder = L"(#ACTION_ID#)";
    static constexpr LPCWSTR kDelimiter = L"(#DELIMITER#)";

    // Named in the error box when the service's answer is not "ok"; never returned.
    static constexpr HRESULT E_KV_RESPONSE_FAILED = static_cast<HRESULT>(0x800F1B32);
    static constexpr HRESULT E_KV_UPLOAD_FAILED = static_cast<HRESULT>(0x800F1B3A);

    // Actions of GetMethodName.
    enum Action
    {
        ActionGetFrob = 1,
        ActionGetToken = 2,
        ActionCheckToken = 3,
    };

    // One parameter of a signed call: the raw value, encoded only where the request needs it.
    struct CParameter
    {
        LPCWSTR name;
        LPCWSTR value;
    };

    CKvFlickr(IUnknown* host, UINT flags);
    ~CKvFlickr();

    // Slot 6.
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override;
    // Types 2 and 3.
    BOOL STDMETHODCALLTYPE IsTypeSupported(int type) override;
    HRESULT STDMETHODCALLTYPE Upload(IUnknown* host, UINT communityId, KvUploadItem* item) override;
    // Opens the site URL in the user's browser; S_OK unless the library threw (E_OUTOFMEMORY...).
    HRESULT STDMETHODCALLTYPE OpenSite() override;

    // The service's own operations, slots 21 to 32.
    // TRUE for an answer whose status is "ok" (any case); keeps its error code whatever the
    // status; with show, a refusal is shown in the error box with the service's message.
    virtual BOOL CheckResponse(IXMLDOMDocument* answer, LPCWSTR context, HRESULT errorId, BOOL show);
    // TRUE with a token the service accepts in the token member: the stored one, or a new one
    // from Login, which is then stored.
    virtual BOOL Authenticate(IUnknown* host);
    // The web authorisation: frob, the authorisation page in the login dialog, token.
    virtual BOOL Login();
    // Sorts the list, then MD5 of the secret and the entries without their delimiters. FALSE,
    // output untouched, for an empty list. The UTF-8 flag picks UTF-8 over the ANSI code page.
    virtual BOOL _CreateSignature(CSortableStringArray& parameters, CString& signature, BOOL utf8);
    // TRUE with the answer's photo id; a refusal is shown in the error box.
    virtual BOOL ParseUploadResponse(IXMLDOMDocument* answer, LPCWSTR context, CString& photoId);
    virtual CString GetApiKey();
    virtual CString GetSharedSecret();
    virtual CString GetUploadUrl();
    virtual CString GetAuthUrl();
    virtual CString GetResponseContext();
    virtual void GetMethodName(CString& name, int action);
    virtual void InitSettings();

    // The REST endpoint: the start URL template with "rest" for its placeholder.
    CString GetRestUrl() const;
    // Appends "name(#DELIMITER#)value" to a parameter list.
    static void AddParameter(CSortableStringArray& parameters, LPCWSTR name, LPCWSTR value);
    // The URL with every parameter URL-encoded in the order given, then "api_sig" over them.
    // FALSE when no signature could be made: such a call is not sent.
    BOOL MakeSignedUrl(const CString& baseUrl, std::initializer_list<CParameter> parameters, CString& url);
    // A signed GET of the REST endpoint; FALSE when it was not sent or gave no document.
    BOOL CallRest(std::initializer_list<CParameter> parameters, CComPtr<IXMLDOMDocument>& answer);

    const CString& GetToken() const { return m_strToken; }
    const CString& GetLastPhotoId() const { return m_strLastPhotoId; }
    const CString& GetLastErrorCode() const { return m_strLastErrorCode; }

    // The result of an upload whose authorisation failed: 0x80040000 with the service's error
    // code when it is one of 1 to 0xFFFF, else E_FAIL.
    static HRESULT AuthenticationFailure(const CString& serviceCode);

private:
    CString ExpandStartUrl(LPCWSTR action) const;
    // The upload after its argument checks (flickr_Upload.cpp).
    HRESULT UploadItem(IUnknown* host, KvUploadItem* item);
    // The upload form: the fields in their fixed order, all signed but the signature itself,
    // then the photo's headers.
    BOOL BuildUploadForm(const KvUploadItem& item);
    // One form field as a new part; NULL parameters: not signed.
    void AddFormField(CSortableStringArray* parameters, LPCWSTR name, const CString& value);

    // The token in use, masked in the log wherever it appears.
    void SetToken(const CString& token);

    CString m_strToken;             // the user's authorisation token, empty until authenticated
    CString m_strLastPhotoId;
    CString m_strLastErrorCode;     // of the service's last error answer
    C_BasicLog_Secret m_tokenSecret;
    C_BasicLog_Secret m_sharedSecret;
};
