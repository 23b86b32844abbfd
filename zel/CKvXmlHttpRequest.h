#pragma once
// The module's own XML request object: the XMLHTTP interface that the XML requests use, over a
// WinINet GET whose answer is read here within the request's deadline and the answer bound
// (KvXmlLimits.h, CKvTransferBounds.h). The system's component takes a whole answer inside one
// dispatched message on some platforms, so that no bound of the caller can hold; this one
// refuses an answer announced too large before its body, stops reading one that grows past the
// bound, and writes nothing to the Internet cache.
//
// send is synchronous whatever open was told: it returns S_OK once the answer is complete
// (readyState 4), kXmlTimeoutResult when the deadline passed first, kXmlTooLargeResult for an
// answer past the bound (logged), or the WinINet failure as HRESULT_FROM_WIN32. Its blocking
// WinINet calls run on the request's own thread while the caller waits in the one message pump
// (CKvInternetRequest.h): at the deadline the request is given up and its handles closed, so
// that no service, however it answers, holds the caller longer.
#include "classlib/CKvRefCount.h"
#include "classlib/classlib.h"
#include "zel/msxml_decl.h"

#include <string>
#include <utility>
#include <vector>

class CKvXmlHttpRequest final : public IXMLHTTPRequest
{
public:
    static HRESULT Create(CComPtr<IXMLHTTPRequest>& request);

    CKvXmlHttpRequest(const CKvXmlHttpRequest&) = delete;
    CKvXmlHttpRequest& operator=(const CKvXmlHttpRequest&) = delete;

    // IUnknown, IDispatch (no type information)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IXMLHTTPRequest
    HRESULT STDMETHODCALLTYPE open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) override;
    HRESULT STDMETHODCALLTYPE setRequestHeader(BSTR name, BSTR value) override;
    HRESULT STDMETHODCALLTYPE getResponseHeader(BSTR name, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE getAllResponseHeaders(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE send(VARIANT body) override;
    HRESULT STDMETHODCALLTYPE abort() override;
    HRESULT STDMETHODCALLTYPE get_status(__LONG32* value) override;
    HRESULT STDMETHODCALLTYPE get_statusText(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_responseXML(IDispatch** value) override;
    HRESULT STDMETHODCALLTYPE get_responseText(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_responseBody(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_responseStream(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_readyState(__LONG32* value) override;
    HRESULT STDMETHODCALLTYPE put_onreadystatechange(IDispatch*) override { return S_OK; }

private:
    CKvXmlHttpRequest() = default;
    ~CKvXmlHttpRequest() = default;

    void ForgetAnswer();
    CString HeaderLines() const;

    CKvRefCount m_refs{1};
    long m_state = 0;                   // readyState
    CString m_method;
    CString m_url;
    std::vector<std::pair<CString, CString>> m_headers;   // set on the request, in order
    long m_status = 0;
    CString m_statusText;
    CString m_responseHeaders;          // without the status line
    std::string m_body;
};
