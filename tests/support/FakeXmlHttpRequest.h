/*
 * Answers the getters of a request object from public fields that a test fills in beforehand;
 * open, send and abort merely return S_OK, so no answer depends on their having been called. The
 * string getters go through Text, which turns a string and a result code into a BSTR owned by the
 * caller, and the body stream is built afresh on each successful read. Reads of the document, text
 * and stream are counted, and request headers are recorded for the test to inspect. The object is
 * reference counted and deletes itself, so it has to be created with new.
 */
#pragma once
// Test support: an IXMLHTTPRequest whose answer (document, text, status, headers) and the
// results of its getters the test sets. Requests are never sent.
#include "zel/msxml_decl.h"

#include <string>
#include <utility>
#include <vector>

class FakeXmlHttpRequest : public IXMLHTTPRequest
{
public:
    // The answer as the component would give it.
    IDispatch* responseXml = nullptr;     // held by the fake; null: no document
    // A failure code here withholds responseXml even when one is set; another success code such as
    // S_FALSE still hands the document out.
    HRESULT responseXmlHr = S_OK;
    std::wstring responseText;
    HRESULT responseTextHr = S_OK;
    long status = 200;
    HRESULT statusHr = S_OK;
    std::wstring statusText = L"OK";
    std::wstring headers;
    HRESULT headersHr = S_OK;
    // The body as bytes; by default the UTF-8 of responseText. A failure: no body stream.
    bool bodyFromText = true;
    // Used only while bodyFromText is false; it is sent as it stands, so it can hold zero bytes or
    // bytes that are not valid UTF-8.
    std::string responseBody;
    HRESULT responseStreamHr = S_OK;
    // Values getResponseHeader answers, by name (compared without regard to case).
    std::vector<std::pair<std::wstring, std::wstring>> headerValues;

    // The headers set on the request, in order.
    std::vector<std::pair<std::wstring, std::wstring>> requestHeaders;

    // How often the answer was read.
    int responseXmlReads = 0;
    int responseTextReads = 0;
    int responseStreamReads = 0;

    FakeXmlHttpRequest() = default;
    // A copy would hold responseXml without a reference of its own, and both destructors would
    // release it.
    FakeXmlHttpRequest(const FakeXmlHttpRequest&) = delete;
    FakeXmlHttpRequest& operator=(const FakeXmlHttpRequest&) = delete;

    // Takes a reference of the document (or anything answering IDispatch).
    void SetResponseXml(IUnknown* document)
    {
        if (responseXml)
            responseXml->Release();
        // Cleared first, so that a null document simply removes the earlier one. QueryInterface
        // adds the reference that the destructor or the next call gives back.
        responseXml = nullptr;
        if (document)
            document->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&responseXml));
    }

    // IUnknown
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // With single inheritance the three interfaces share one pointer, so a caller comparing
        // IUnknown pointers sees one object.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXMLHTTPRequest)) {
            *out = static_cast<IXMLHTTPRequest*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG WINAPI Release() override
    {
        // The count is kept in a local because m_refs no longer exists after delete this.
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

    // IDispatch
    HRESULT WINAPI GetTypeInfoCount(UINT* count) override { if (count) *count = 0; return S_OK; }
    HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT WINAPI Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IXMLHTTPRequest
    HRESULT WINAPI open(BSTR, BSTR, VARIANT, VARIANT, VARIANT) override { return S_OK; }
    HRESULT WINAPI setRequestHeader(BSTR name, BSTR value) override
    {
        // Setting the same name twice leaves two entries; nothing is merged or replaced. A null
        // name or value is recorded as an empty string.
        requestHeaders.emplace_back(name ? name : L"", value ? value : L"");
        return S_OK;
    }
    HRESULT WINAPI getResponseHeader(BSTR name, BSTR* value) override
    {
        // The first matching entry wins, so a later duplicate name is not reached. A null name
        // matches nothing.
        for (const auto& header : headerValues)
            if (name && _wcsicmp(header.first.c_str(), name) == 0)
                return Text(header.second, S_OK, value);
        // An unknown header is still a success by SUCCEEDED, with an allocated empty string the
        // caller must free; only a comparison with S_OK tells it from a header that is present but
        // empty.
        return Text(L"", S_FALSE, value);
    }
    HRESULT WINAPI getAllResponseHeaders(BSTR* value) override { return Text(headers, headersHr, value); }
    HRESULT WINAPI send(VARIANT) override { return S_OK; }
    HRESULT WINAPI abort() override { return S_OK; }
    HRESULT WINAPI get_status(__LONG32* value) override
    {
        if (!value)
            return E_POINTER;
        *value = SUCCEEDED(statusHr) ? status : 0;
        return statusHr;
    }
    HRESULT WINAPI get_statusText(BSTR* value) override { return Text(statusText, S_OK, value); }
    HRESULT WINAPI get_responseXML(IDispatch** value) override
    {
        // Counted before the checks, so calls that fail or pass a null pointer count as reads too.
        ++responseXmlReads;
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (FAILED(responseXmlHr))
            return responseXmlHr;
        if (responseXml) {
            // The caller gets a reference of its own; the fake keeps the one it holds and can
            // answer again.
            responseXml->AddRef();
            *value = responseXml;
        }
        return responseXmlHr;
    }
    HRESULT WINAPI get_responseText(BSTR* value) override
    {
        ++responseTextReads;
        return Text(responseText, responseTextHr, value);
    }
    HRESULT WINAPI get_responseBody(VARIANT* value) override { return E_NOTIMPL; }
    HRESULT WINAPI get_responseStream(VARIANT* value) override
    {
        ++responseStreamReads;
        if (!value)
            return E_POINTER;
        ::VariantInit(value);
        // The VARIANT is already VT_EMPTY here, so a caller may clear it after a failure as well.
        if (FAILED(responseStreamHr))
            return responseStreamHr;
        const std::string bytes = bodyFromText ? Utf8(responseText) : responseBody;
        // TRUE ties the memory block to the stream: it is freed when the last reference to the
        // stream goes.
        IStream* stream = nullptr;
        if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
            return E_OUTOFMEMORY;
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        // Writing left the position at the end; without going back to the start the reader would
        // get no bytes.
        LARGE_INTEGER start = {};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        // The reference from CreateStreamOnHGlobal passes to the VARIANT, so the caller's
        // VariantClear releases the stream.
        value->vt = VT_UNKNOWN;
        value->punkVal = stream;
        return S_OK;
    }
    HRESULT WINAPI get_readyState(__LONG32* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 4;
        return S_OK;
    }
    HRESULT WINAPI put_onreadystatechange(IDispatch*) override { return S_OK; }

protected:
    // Released through Release only; derived fakes replace the sending operations.
    virtual ~FakeXmlHttpRequest()
    {
        if (responseXml)
            responseXml->Release();
    }

    static std::string Utf8(const std::wstring& text)
    {
        // The first call only measures. The length is passed explicitly, so no terminator is
        // counted and embedded zeros survive: "a" followed by the euro sign is two units and gives
        // 1 + 3 = 4 bytes. Empty text gives size 0 and an empty result.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                               nullptr, nullptr);
        std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
        if (size > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                                  nullptr);
        return bytes;
    }

    // Shared by the string getters. On a failure code the caller gets null and that code; on
    // success it gets a new BSTR to free, along with hr unchanged, so S_FALSE passes through.
    static HRESULT Text(const std::wstring& text, HRESULT hr, BSTR* value)
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (FAILED(hr))
            return hr;
        *value = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *value ? hr : E_OUTOFMEMORY;
    }

private:
    // Starts at 1 for the creator, whose own Release is needed before the object can go.
    LONG m_refs = 1;
};
