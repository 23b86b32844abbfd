#pragma once
// The object through which the library talks HTTP: the state of one transfer at a time, the
// multipart pieces of an upload, the boundary, the user agent and the request header values.
// It is the base of the community object and of the browser host window; the transfer
// operations themselves live in KvHttpFile_*.cpp.
//
// Table layout (see IKvNotifyStatus.h): this class adds no virtual operation of its own, and
// its destructor is protected and not virtual; concrete classes implement
// ScalarDeletingDestructor with KvDestroy.
#include "classlib/classlib.h"
#include "classlib/CKvRefCount.h"
#include "zel/IKvNotifyStatus.h"
#include "zel/msxml_decl.h"

class CKvHttpFile : public IKvNotifyStatus
{
public:
    // The transfer in progress, or the last one; the progress operations report from it.
    class CTransferState
    {
    public:
        CTransferState() = default;

        // Clears the file name, counters, status and texts; keeps owner, URL and folder.
        void Reset();

        CKvHttpFile* m_pOwner = nullptr;
        CString m_strUrl;
        CString m_strFolder;
        CString m_strFileName;          // name and extension of the local file
        CFileStatus m_RemoteStatus;     // filled by the remote-file queries
        ULONGLONG m_nBytesDone = 0;     // a resumed part included
        ULONGLONG m_nBytesTotal = 0;    // 0 until the size is known
        UINT m_nPercent = 0;            // 0 to 100
        CString m_strTimeLeft;          // "hh:mm:ss"
        CString m_strRate;              // "<size>/s", empty while the rate is 0
    };

    // Values of the XML request headers, built on the stack for each request.
    class CRequestOptions
    {
    public:
        CRequestOptions();

        CString m_strUserAgent;
        CString m_strMandant;           // "korva"
        CString m_strService;
        DWORD m_dwLanguageId;           // of the module that resources currently come from
        DWORD m_bSendIfModifiedSince;
    };

    // IUnknown: only IKvNotifyStatus is answered, IUnknown's own IID included in the refusal.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_nRefCount.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return m_nRefCount.Release([this] { ScalarDeletingDestructor(KV_DELETE_FREE); });
    }

    // IKvNotifyStatus: both report this object's own transfer state to the attached sink and
    // ignore their arguments. Derived classes override them.
    HRESULT STDMETHODCALLTYPE OnDownloadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override;
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile* source, BYTE percent, BYTE maximum) override;

    // NULL or empty gives "korva"; stored in lower case.
    void SetMandant(LPCWSTR mandant);
    const CString& GetMandant() const { return m_strMandant; }

    const CString& GetUserAgent() const { return m_strUserAgent; }
    void SetUserAgent(LPCWSTR userAgent) { m_strUserAgent = userAgent; }
    const CString& GetBoundary() const { return m_strBoundary; }

    CTransferState& GetTransferState() { return m_TransferState; }
    const CTransferState& GetTransferState() const { return m_TransferState; }

    // Before a new upload form: resets the transfer state and empties the extra header lines,
    // the preamble and the postamble.
    void ResetRequest();

    // Per process, shared by all instances and used without a lock on the one transfer thread.
    // Both lists are emptied when the last instance goes.
    static CStringList& GetReachableHosts();    // hosts found reachable
    static CStringList& GetPrimedHosts();       // https hosts opened once in the browser
    static void ClearHostLists();

    // Where the boundary comes from (NewGuidString); tests make it fail. NULL restores the
    // default. Returns the previous source.
    using BoundarySource = CString (*)();
    static BoundarySource SetBoundarySource(BoundarySource source);

    // XML requests (KvHttpFile_Xml.cpp) -------------------------------------------------------
    // Transfer flags: 0x1 the online check may show its messages, 0x2 check first that the
    // computer is online. A GET through an XMLHTTP request object (SetXmlHttpSource); on success
    // *out holds the caller's document, on failure *out is left alone. Redirects the object
    // hands back are followed, at most kMaxRedirects in a row. The whole request, its fallback
    // download included, ends within the Internet time-out (KvXmlLimits.h), with
    // kXmlTimeoutResult and a log line when it does not; its WinINet requests keep the same
    // deadline and answer bound (CKvTransferBounds.h) and write nothing to the Internet cache.
    HRESULT LoadXML(CString& url, IXMLDOMDocument** out, DWORD flags);
    // The module's request headers on an opened request; nothing for NULL.
    void SetRequestHeaders(IXMLHTTPRequest* request, BOOL sendIfModifiedSince);
    static void BuildRequestHeaders(CMapStringToString& headers, const CRequestOptions& options);
    // Opens an https host once in the hidden login dialog, so that later requests to it succeed.
    static void PrimeHttpsHost(CString url);
    // The target of a redirect answered for the URL, or the URL itself.
    CString ResolveRedirect(CString url);
    // The value of the "Location" line, else of the last "Content-Location" line, else empty.
    static CString FindLocationHeader(CStringArray& lines);
    static CString GetLocationFromResponse(CHttpFile* request);

    // Reachability (KvHttpFile_Reachability.cpp) ---------------------------------------------
    // TRUE when the URL's host resolves and the ICMP machinery works; an https host is primed
    // first. Hosts found reachable are remembered until the last instance goes.
    static BOOL IsServerReachable(LPCWSTR url);

    static constexpr int kMaxRedirects = 10;
    // What a transfer answers when the computer is offline, WinINet fails or the body arrives
    // incomplete.
    static constexpr HRESULT kOfflineResult = static_cast<HRESULT>(0x800C04C6);
    static constexpr DWORD kFlagShowMessages = 0x1;
    static constexpr DWORD kFlagCheckOnline = 0x2;

    // Where LoadXML gets its request object; tests hand in their own. NULL restores the
    // default, the module's own bounded request (CKvXmlHttpRequest.h). Returns the previous
    // source.
    using XmlHttpSource = HRESULT (*)(CComPtr<IXMLHTTPRequest>& request);
    static XmlHttpSource SetXmlHttpSource(XmlHttpSource source);

    // Multipart upload (KvHttpFile_Upload.cpp) -----------------------------------------------
    // A new part starts with its boundary line ("--b\r\n" first, "\r\n--b\r\n" later) and the
    // text follows; a continuation appends the text and CRLF. An empty text adds nothing.
    void AddPreamble(const CString& text, BOOL newPart);
    // With newPart "\r\n--b\r\n" first, then the text alone. An empty text adds nothing.
    void AddPostamble(const CString& text, BOOL newPart);
    const CString& GetPreamble() const { return m_strPreamble; }
    const CString& GetPostamble() const { return m_strPostamble; }

    // Upload flags.
    static constexpr DWORD kUploadShowErrors = 0x1;       // an error answer is shown to the user
    static constexpr DWORD kUploadCheckOnline = 0x2;
    static constexpr DWORD kUploadResolveRedirect = 0x4;  // before the upload
    static constexpr DWORD kUploadPut = 0x8;              // PUT instead of POST

    // Sends the file as the body of one POST (PUT), framed by preamble and postamble; in
    // multipart mode the body is closed with the boundary. S_OK after a 200 or 201, with the
    // answer stream (the caller's, positioned after its end) in *answer when answer is not NULL.
    // Redirects 301-303 repeat the upload, only to the same host (and scheme, or http to
    // https), at most kMaxRedirects in a row. A body of 2 GiB or more is refused
    // (HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) before anything is sent.
    HRESULT PostFile(CString& url, CString& filePath, IStream** answer, BOOL multipart, CString contentType,
                     DWORD flags);
    // PostFile, and the answer parsed into a document in *out (the caller's). E_FAIL for a NULL
    // out or an answer that is not XML.
    HRESULT Upload(CString& url, CString& filePath, IXMLDOMDocument** out, BOOL multipart, CString contentType,
                   DWORD flags);

    // How an HTML error answer of an upload is shown (flag kUploadShowErrors): by default in the
    // login dialog, modal; tests hand in their own. NULL restores the default. Returns the
    // previous viewer.
    using HtmlAnswerViewer = void (*)(const CString& html);
    static HtmlAnswerViewer SetHtmlAnswerViewer(HtmlAnswerViewer viewer);

    // Resumable download and remote file status (KvHttpFile_Download.cpp) ------------------
    // Fetches the URL into folder + file name (the name given, else the URL's, cleaned to a
    // plain name, else "Temp.tmp"); a partial file of a known remote size is continued with a
    // byte range. Empty URL or folder: the previous transfer's. *fileName receives the full path
    // once the download has named it. Flags as for LoadXML. Within a transfer's bounds
    // (CKvTransferBounds.h) it ends by the deadline and refuses an answer past the byte bound
    // (HRESULT_FROM_WIN32 (ERROR_FILE_TOO_LARGE)), announced or not. Nothing goes to the Internet
    // cache.
    HRESULT Download(CString& url, CString& folder, BOOL deleteFirst, CString* fileName, DWORD flags);
    // Size and times of the remote file by a GET; with codes and values also the answer's
    // headers for those WinINet query codes.
    HRESULT QueryRemoteFileStatus(CString& url, CFileStatus* status, CDWordArray* codes, CStringArray* values);
    // The same with extra request flags (a redirect can be kept from being followed) and the raw
    // header lines.
    HRESULT QueryRemoteInfo(CString& url, CFileStatus* status, CStringArray* lines, DWORD extraFlags);

    // A file name taken from a URL made safe to put into a folder: no folder part, no device
    // name, no stream, no "..". Empty when nothing usable is left.
    static CString PlainFileName(const CString& name);
    // At most this much of an answer without "Content-Length" is read to learn its size.
    static constexpr ULONGLONG kMaxSizeProbe = 1024 * 1024;

    // Shared by the transfer operations: a failure recorded so far, or the given one when the
    // record holds a success; a URL as it may be logged (the token's value masked).
    static HRESULT FailureOr(HRESULT recorded, HRESULT otherwise) { return FAILED(recorded) ? recorded : otherwise; }
    static CString MaskedUrl(const CString& url);

    static constexpr LPCWSTR kDefaultMandant = L"korva";
    static constexpr LPCWSTR kFallbackBoundary = L"119281817426312";

protected:
    CKvHttpFile();
    // Not virtual: destruction runs through ScalarDeletingDestructor of the concrete class.
    ~CKvHttpFile();

    CKvHttpFile(const CKvHttpFile&) = delete;
    CKvHttpFile& operator=(const CKvHttpFile&) = delete;

    CKvRefCount m_nRefCount;
    CComPtr<IUnknown> m_pNotifySink;        // released after the members below
    CTransferState m_TransferState;
    CString m_strPreamble;
    CString m_strPostamble;
    CString m_strUserAgent;
    CString m_strBoundary;
    CStringArray m_arrExtraHeaders;         // complete header lines added to an upload request
    CString m_strMandant;
    CString m_strService;                   // sent as a header only when not empty

    // The fallback's last steps: the downloaded answer at path parsed into *out, the file
    // deleted once it has loaded.
    HRESULT LoadXmlFromFile(const CString& path, IXMLDOMDocument** out);

private:
    class CUploadRequest;
    class CDownloadJob;
    CString PrepareDownload(CDownloadJob& job, const CString& url, const CString& folder, const CString* fileName);
    HRESULT RunDownload(CDownloadJob& job);
    HRESULT EndDownload(CDownloadJob& job, HRESULT hr, CString* fileName);
    HRESULT RequestDownload(CDownloadJob& job);
    HRESULT StartAfresh(CDownloadJob& job);
    HRESULT ReceiveDownload(CDownloadJob& job);
    static HRESULT RefuseLargeDownload(ULONGLONG size);
    void Init();
    HRESULT PostFileHop(const CString& url, const CString& filePath, IStream** answer, BOOL multipart,
                        const CString& contentType, DWORD flags, int hop);
    HRESULT SendUpload(CUploadRequest& upload, const CString& url, BOOL multipart, const CString& contentType,
                       DWORD flags, int hop, CString& redirect);
    HRESULT AddUploadHeaders(CHttpFile& request, BOOL multipart, const CString& contentType, ULONGLONG fileSize,
                             int hop, DWORD& total);
    HRESULT SendUploadBody(CUploadRequest& upload, BOOL multipart, HRESULT& recorded);
    HRESULT HandleUploadAnswer(CUploadRequest& upload, const CString& url, DWORD status, DWORD flags,
                               CString& redirect);
    // One hop of an XML request, within the bounds LoadXML set for the whole request.
    HRESULT LoadXmlHop(const CString& url, IXMLDOMDocument** out, DWORD flags, int redirectsLeft);
    HRESULT RequestXml(const CString& url, CComPtr<IXMLDOMDocument>& document, CString& redirectTarget);
    HRESULT SendXmlRequest(IXMLHTTPRequest* request, const CString& url);
    HRESULT RecoverFailedSend(IXMLHTTPRequest* request, const CString& url, CString& redirectTarget);
    HRESULT ReadXmlAnswer(IXMLHTTPRequest* request, const CString& url, CComPtr<IXMLDOMDocument>& document);
    HRESULT LoadXmlFallback(const CString& url, CComPtr<IXMLDOMDocument>& document);
    HRESULT FollowXmlRedirect(const CString& target, IXMLDOMDocument** out, int redirectsLeft);
    HRESULT NotifySink(BOOL download);
};

static_assert(!std::has_virtual_destructor_v<CKvHttpFile>,
              "a virtual destructor would shift the community object's host operations");
