#pragma once
// The MIME filter and protocol handler that lets the login dialog see the XML answers its
// browser receives. Registered in the process's URL-moniker session (never in the registry) as
// a filter for the XML content types and a namespace handler for http and https: URL monikers
// then make an instance per answer, which captures the body and hands it to the owner through
// IKvNotifyMimeEvents, and one per request, which only logs the request.
//
// The browser host window has a CKvMimeFilter part: it is the registering object and the class
// factory, and the browser's IUnknown stands in for the part's. Instances made by the factory
// are stand-alone or aggregated COM objects. One user-interface thread only.
#include "classlib/CHandleT.h"
#include "classlib/classlib.h"
#include "zel/IKvNotifyEvents.h"
#include "zel/msxml_decl.h"

#include <urlmon.h>

#include <vector>

class CKvMimeFilter : public IInternetProtocol, public IInternetProtocolSink, public IClassFactory
{
public:
    // {EBB3E5FB-2751-4CB6-B023-C550EBD2CF7F}
    static const CLSID kClsid;

    // The XML content types that the login dialog registers, separated by ",", and the
    // protocols, separated by ";".
    static CString GetXmlMimeTypes();
    static constexpr LPCWSTR kProtocols = L"http;https";
    static constexpr ULONG kChunkSize = 1024;

    // E_FAIL when already registered or without a session; else the result of the last type's
    // registration (E_FAIL with no type). The part counts as registered whatever the results.
    HRESULT Register(CString mimeTypes, CString protocols);
    // E_FAIL when not registered or without a session. Empty lists stored: the XML types and
    // "http;https".
    HRESULT Unregister();
    BOOL IsRegistered() const { return m_bRegistered; }

    // The owner told by the instances this factory makes. NULL when the owner goes: every live
    // instance forgets it then, so no notification can reach a destroyed owner.
    void SetEventSink(IUnknown* sink);

    // A new filter with the sink as its owner: aggregated when outer is given (iid must then be
    // IID_IUnknown), else stand-alone. The object answers iid in *out.
    static HRESULT CreateObject(IUnknown* outer, IUnknown* sink, CKvMimeFilter* factory, REFIID iid, void** out);

    // The file of the capture while one is open, else empty.
    const CString& GetTempFilePath() const { return m_strTempPath; }

    // The first string of the kind for a GET or POST binding; empty otherwise or on failure.
    static CString GetBindString(IInternetBindInfo* bindInfo, ULONG kind);
    // Writes the request's bind strings (never the user name, password or post data) when the
    // log takes level 3 lines and the system is version 7 or later.
    static void LogRequestData(IInternetBindInfo* bindInfo);
    // The text it writes: one line per bind string kind.
    static CString FormatRequestData(IInternetBindInfo* bindInfo);

    // IInternetProtocolRoot
    HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                                    DWORD flags, HANDLE_PTR reserved) override;
    HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) override;
    HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) override;
    HRESULT STDMETHODCALLTYPE Terminate(DWORD options) override;
    HRESULT STDMETHODCALLTYPE Suspend() override;
    HRESULT STDMETHODCALLTYPE Resume() override;
    // IInternetProtocol
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE LockRequest(DWORD options) override;
    HRESULT STDMETHODCALLTYPE UnlockRequest() override;
    // IInternetProtocolSink: what the next protocol reports, passed on to the outgoing sink.
    HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA* data) override;
    HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE ReportData(DWORD flags, ULONG progress, ULONG progressMax) override;
    HRESULT STDMETHODCALLTYPE ReportResult(HRESULT result, DWORD error, LPCWSTR text) override;
    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

protected:
    CKvMimeFilter();
    // Not virtual: the concrete class deletes itself.
    ~CKvMimeFilter();
    CKvMimeFilter(const CKvMimeFilter&) = delete;
    CKvMimeFilter& operator=(const CKvMimeFilter&) = delete;

    // The capture (KvMimeFilter_Capture.cpp).
    HRESULT WriteData(const BYTE* data, ULONG length);
    void ProcessData(const BYTE* data, ULONGLONG size);

    ULONG m_nRefCount = 0;                  // of a stand-alone or aggregated instance
    DWORD m_grfPI = 0;
    BYTE m_bReadPending = 0;
    CComPtr<IXMLDOMDocument> m_pXmlDocument;
    CComPtr<IStream> m_pStream;
    BYTE m_chunk[kChunkSize] = {};
    ULONG m_nChunkLength = 0;
    CComPtr<IInternetProtocolSink> m_pOutgoingSink;
    CComPtr<IInternetProtocol> m_pNextProtocol;
    CByteArray m_arrOutput;
    ULONG m_nOutputPosition = 0;
    BOOL m_bTempFileMode = FALSE;
    CFileHandle m_hTempFile;
    CString m_strTempPath;
    CString m_strUrl;
    CComPtr<IInternetSession> m_pSession;
    BOOL m_bRegistered = FALSE;
    CString m_strMimeTypes;
    CString m_strProtocols;
    ULONGLONG m_nBytesTotal = 0;
    ULONGLONG m_nBytesDone = 0;
    ULONGLONG m_nMaxBodyBytes = 0;          // read from the settings at the start
    IUnknown* m_pEventSink = nullptr;       // held with a reference; see ReleaseEventSink

private:
    // The event sink's interface, or NULL: the owner may answer only some of them.
    template <class T>
    CComPtr<T> EventSinkAs() const
    {
        CComPtr<T> answer;
        if (m_pEventSink)
            m_pEventSink->QueryInterface(&answer);
        return answer;
    }

    HRESULT StartFilter(IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, PROTOCOLFILTERDATA* data);
    HRESULT ChooseStore(CComPtr<IKvMimeDataSink>& dataSink);
    HRESULT OpenTempFile();
    void CloseTempFile();
    void ReleaseEventSink();
    HRESULT NotifyMimeBegin(ULONGLONG total);
    void NotifyMimeEnd();
    HRESULT PullChunks(HRESULT& last);
    HRESULT StoreChunk(const BYTE* data, ULONG length);
    void FinishCapture();
    void ReadBackAndProcess();
    bool ReadBack(std::vector<BYTE>& body);
    void AbandonCapture();
    HRESULT ServeOutput(void* buffer, ULONG size, ULONG* read);

    CKvMimeFilter* m_pFactory = nullptr;            // the part that made this instance
    std::vector<CKvMimeFilter*> m_arrInstances;     // the live instances this part made
};
