// Multipart upload of the transfer object: one file posted over WinINet, framed by the form's
// preamble and postamble, with progress, redirects and the server's error answers.
#include "zel/KvHttpFile.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CKvZELException.h"
#include "classlib/CKvUserWait.h"
#include "logging/C_BasicLog_Secrets.h"
#include "logging/basic_log.h"
#include "res/resource.h"
#include "zel/CFile64.h"
#include "zel/CKvInternetRequest.h"
#include "zel/CKvMemoryStream.h"
#include "zel/CKvNetworkStatistics.h"
#include "zel/CKvTransferBounds.h"
#include "zel/KvGlobal.h"
#include "zel/KvLoginDlg.h"
#include "zel/KvSettings.h"
#include "zel/KvSystemManager.h"
#include "zel/KvTransferFailure.h"
#include "zel/KvXmlLimits.h"
#include "zel/XmlSecrets.h"
#include "zel/xmlhelper.h"

namespace {

constexpr HRESULT kBodyTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
constexpr HRESULT kFileEndedEarly = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
constexpr ULONGLONG kMaxBodyLength = 0x7fffffffULL;   // lengths are 32-bit signed on the wire
// Large reads: an answer is read at loopback speed, its bound reached long before a deadline.
constexpr size_t kAnswerReadSize = 1024 * 1024;

void LogUpload(LPCWSTR format, const CString& text)
{
    CString line;
    line.Format(format, static_cast<LPCWSTR>(text));
    LOG_WRITE(line);
}

// what: the step that did not end within the time-out.
HRESULT LogTimeout(const CString& url, LPCWSTR what)
{
    CString line;
    line.Format(L"PostFile: %s within %d ms, upload ended:\n\t%s\n", what, GetTransferTimeout(),
                static_cast<LPCWSTR>(CKvHttpFile::MaskedUrl(url)));
    LOG_WRITE(line);
    return kXmlTimeoutResult;
}

void WriteText(CKvInternetRequest& upload, const CString& text)
{
    const std::vector<char> bytes = ToUtf8(text);
    if (!bytes.empty())
        upload.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// The page in the login dialog, modal over the main window; its result is not needed.
void ShowHtmlInLoginDialog(const CString& html)
{
    try {
        CKvLoginDlg dialog(AfxGetMainWnd(), nullptr, SIZE{600, 600}, nullptr, TRUE, TRUE, FALSE);
        dialog.SetHtml(html);
        dialog.DoModal();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

CKvHttpFile::HtmlAnswerViewer g_pfnHtmlAnswerViewer = ShowHtmlInLoginDialog;

bool FileExists(const CString& path)
{
    if (path.IsEmpty())
        return false;
    CFileFind find;
    const BOOL found = find.FindFile(path);
    find.Close();
    return found != FALSE;
}

// A location as an absolute URL; a relative one is taken against the URL it was answered for.
CString AbsoluteLocation(const CString& base, const CString& location)
{
    wchar_t combined[INTERNET_MAX_URL_LENGTH + 1] = L"";
    DWORD length = INTERNET_MAX_URL_LENGTH;
    if (::UrlCombineW(base, location, combined, &length, 0) != S_OK)
        return CString();
    return CString(combined);
}

// The form carries the user's token and signature: it goes on only to the same host, with the
// same scheme and port, or from http up to https.
bool IsAllowedRedirect(const CString& from, const CString& to)
{
    const CUrlParts source(from);
    const CUrlParts target(to);
    if (!source.IsWeb() || !target.IsWeb() || source.server.CompareNoCase(target.server) != 0)
        return false;
    if (source.service == target.service)
        return source.port == target.port;
    return source.service == AFX_INET_SERVICE_HTTP && target.service == AFX_INET_SERVICE_HTTPS;
}

} // namespace

// The handles of one upload, closed in this order on every path: request, connection,
// session, file.
class CKvHttpFile::CUploadRequest : public CKvInternetRequest
{
public:
    ~CUploadRequest()
    {
        Finish();
        file.Abort();
    }

    CFile64 file;
    ULONGLONG fileSize = 0;
    CComPtr<IStream> answer;
    IStream** out = nullptr;
    // From the end of the body on, the whole answer has the time-out and the answer bound.
    std::optional<CKvTransferBounds> answerBounds;
};

// ---------------------------------------------------------------------------------------------

void CKvHttpFile::AddPreamble(const CString& text, BOOL newPart)
{
    if (text.IsEmpty())
        return;
    if (newPart) {
        CString boundaryLine;
        boundaryLine.Format(m_strPreamble.IsEmpty() ? L"--%s\r\n" : L"\r\n--%s\r\n",
                            static_cast<LPCWSTR>(m_strBoundary));
        m_strPreamble += boundaryLine;
        m_strPreamble += text;
    } else {
        m_strPreamble += text;
        m_strPreamble += L"\r\n";
    }
}

void CKvHttpFile::AddPostamble(const CString& text, BOOL newPart)
{
    if (text.IsEmpty())
        return;
    if (newPart) {
        CString boundaryLine;
        boundaryLine.Format(L"\r\n--%s\r\n", static_cast<LPCWSTR>(m_strBoundary));
        m_strPostamble += boundaryLine;
    }
    m_strPostamble += text;
}

CKvHttpFile::HtmlAnswerViewer CKvHttpFile::SetHtmlAnswerViewer(HtmlAnswerViewer viewer)
{
    const HtmlAnswerViewer previous = g_pfnHtmlAnswerViewer;
    g_pfnHtmlAnswerViewer = viewer ? viewer : ShowHtmlInLoginDialog;
    return previous;
}

// ---------------------------------------------------------------------------------------------

HRESULT CKvHttpFile::PostFile(CString& url, CString& filePath, IStream** answer, BOOL multipart,
                              CString contentType, DWORD flags)
{
    return KvTransferCall([&] { return PostFileHop(url, filePath, answer, multipart, contentType, flags, 0); });
}

HRESULT CKvHttpFile::PostFileHop(const CString& givenUrl, const CString& filePath, IStream** answer,
                                 BOOL multipart, const CString& contentType, DWORD flags, int hop)
{
    CString url(givenUrl);
    if (flags & kUploadResolveRedirect) {
        // A relative location is taken against the URL, as the redirects of the upload itself.
        const CString location = ResolveRedirect(givenUrl);
        if (location != givenUrl)
            url = AbsoluteLocation(givenUrl, location);
        if (url != givenUrl && !IsAllowedRedirect(givenUrl, url)) {
            LogUpload(L"PostFile: redirect to another host or scheme refused:\n\t%s\n", MaskedUrl(url));
            return INET_E_REDIRECT_FAILED;
        }
    }
    if (!FileExists(filePath))
        return E_FAIL;
    if ((flags & kUploadCheckOnline) && CKvSystemManager::IsOffline(url, TRUE, TRUE, nullptr))
        return kOfflineResult;

    m_TransferState.Reset();
    m_TransferState.m_strFileName = GetFileNameOfPath(filePath, TRUE);
    m_TransferState.m_strFolder = GetDirOfPath(filePath, TRUE);
    m_TransferState.m_strUrl = url;

    CString redirect;
    HRESULT hr = E_FAIL;
    {
        CUploadRequest upload;
        upload.out = answer;
        if (!upload.file.Open(filePath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
            return E_FAIL;
        hr = SendUpload(upload, url, multipart, contentType, flags, hop, redirect);
    }
    if (redirect.IsEmpty())
        return hr;

    if (hop >= kMaxRedirects) {
        LogUpload(L"PostFile: too many redirects in a row, stopped at:\n\t%s\n", MaskedUrl(redirect));
        return INET_E_REDIRECT_FAILED;
    }
    return PostFileHop(redirect, filePath, answer, multipart, contentType, flags, hop + 1);
}

// Steps after the file is open; exceptions end here with the result recorded so far.
HRESULT CKvHttpFile::SendUpload(CUploadRequest& upload, const CString& url, BOOL multipart,
                                const CString& contentType, DWORD flags, int hop, CString& redirect)
{
    HRESULT recorded = S_OK;
    try {
        const CUrlParts parts(url);
        DWORD requestFlags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;
        if (parts.service == AFX_INET_SERVICE_HTTPS) {
            PrimeHttpsHost(url);
            requestFlags |= INTERNET_FLAG_SECURE;
        } else if (parts.service != AFX_INET_SERVICE_HTTP) {
            return E_FAIL;
        }

        upload.OpenSession(m_strUserAgent);
        upload.connection.reset(upload.session->GetHttpConnection(parts.server, parts.port));
        upload.request.reset(upload.connection->OpenRequest((flags & kUploadPut) ? CHttpConnection::HTTP_VERB_PUT
                                                                                  : CHttpConnection::HTTP_VERB_POST,
                                                            parts.object, nullptr, 1, nullptr, nullptr, requestFlags));
        // A stalled server must end the upload; the connect time-out alone does not (Wine
        // ignores it), and these hold only when set on the request.
        upload.SetRequestTimeouts();

        upload.fileSize = upload.file.GetLength64();
        if (upload.fileSize == CFile64::kLengthFailed) {
            LogUpload(L"PostFile: the size of %s is not known\n", upload.file.GetFilePath());
            return E_FAIL;
        }
        m_TransferState.m_nBytesTotal = upload.fileSize;
        if (upload.fileSize == 0)
            return E_FAIL;

        DWORD total = 0;
        HRESULT hr = AddUploadHeaders(*upload.request, multipart, contentType, upload.fileSize, hop, total);
        if (FAILED(hr))
            return hr;
        upload.SetStage(CKvInternetRequest::Stage::Sending);
        upload.SendEx(total);
        hr = SendUploadBody(upload, multipart, recorded);
        if (FAILED(hr))
            return hr;

        // Every wait for the answer is for what is left of its time-out, so that a server that
        // drips, also its headers, cannot stretch it read by read.
        upload.answerBounds.emplace(static_cast<DWORD>(GetTransferTimeout()), GetXmlLimits().maxAnswerBytes);
        upload.SetReceiveTimeout(CKvTransferBounds::Wait(static_cast<DWORD>(GetTransferTimeout())));
        upload.SetStage(CKvInternetRequest::Stage::Receiving);
        upload.EndRequest();
        DWORD status = 0;
        if (!upload.request->QueryInfoStatusCode(status))
            return E_FAIL;
        return HandleUploadAnswer(upload, url, status, flags, redirect);
    } catch (CInternetException* e) {
        const DWORD error = e->m_dwError;
        e->Delete();
        redirect.Empty();
        if (upload.answerBounds && CKvTransferBounds::Expired())
            return LogTimeout(url, L"no complete answer");
        if (error == ERROR_INTERNET_TIMEOUT)
            return LogTimeout(url, L"no progress of the connection or the body");
        LogUpload(L"PostFile: %s\n", CKvSystemManager::GetWinINetErrorText(error));
    } catch (...) {
        KvTransferResultOfCaughtException({E_FAIL, L"PostFile: %s\n"});
    }
    // A broken transfer has no answer: it never ends as a success.
    redirect.Empty();
    return FailureOr(recorded, E_FAIL);
}

HRESULT CKvHttpFile::AddUploadHeaders(CHttpFile& request, BOOL multipart, const CString& contentType,
                                      ULONGLONG fileSize, int hop, DWORD& total)
{
    if (multipart) {
        // A repeated upload after a redirect sends the same body: the default part and the
        // closing line are there from the first one.
        if (m_strPreamble.IsEmpty()) {
            CString part;
            part.Format(L"--%s\r\n"
                        L"Content-Disposition: form-data; name=\"userfile\"; filename=\"%s\"\r\n"
                        L"Content-Type: application/octet-stream\r\n"
                        L"Content-Length: %I64u\r\n"
                        L"\r\n",
                        static_cast<LPCWSTR>(m_strBoundary), static_cast<LPCWSTR>(m_TransferState.m_strFileName),
                        fileSize);
            m_strPreamble = part;
        }
        if (hop == 0) {
            CString closing;
            closing.Format(L"\r\n--%s--", static_cast<LPCWSTR>(m_strBoundary));
            AddPostamble(closing, FALSE);
        }
    }

    // Outside multipart mode the postamble is not sent, so it is not counted either.
    const ULONGLONG length = static_cast<ULONGLONG>(GetUtf8Length(m_strPreamble))
                             + (multipart ? static_cast<ULONGLONG>(GetUtf8Length(m_strPostamble)) : 0) + fileSize;
    if (length > kMaxBodyLength) {
        CString line;
        line.Format(L"PostFile: a body of %I64u bytes is too large to announce, refused\n", length);
        LOG_WRITE(line);
        return kBodyTooLarge;
    }
    total = static_cast<DWORD>(length);

    for (INT_PTR i = 0; i < m_arrExtraHeaders.GetSize(); ++i) {
        if (!m_arrExtraHeaders[i].IsEmpty())
            request.AddRequestHeaders(m_arrExtraHeaders[i], HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }
    CString header;
    if (multipart) {
        header.Format(L"Content-Type: %s; boundary=%s\r\n", static_cast<LPCWSTR>(contentType),
                      static_cast<LPCWSTR>(m_strBoundary));
        if (!request.AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW))
            return E_FAIL;
    }
    header.Format(L"Content-Length: %d\r\n", static_cast<int>(total));
    if (!request.AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW))
        return E_FAIL;
    return S_OK;
}

// The preamble, exactly the announced bytes of the file with progress, and the postamble.
HRESULT CKvHttpFile::SendUploadBody(CUploadRequest& upload, BOOL multipart, HRESULT& recorded)
{
    const int bufferSize = GetTransferBufferSize();
    std::vector<BYTE> buffer(static_cast<size_t>(bufferSize), 0);

    WriteText(upload, m_strPreamble);

    CKvNetworkStatistics statistics;
    statistics.Start(upload.fileSize);
    ULONGLONG done = 0;
    while (done < upload.fileSize) {
        const ULONGLONG left = upload.fileSize - done;
        const UINT wanted = left < buffer.size() ? static_cast<UINT>(left) : static_cast<UINT>(buffer.size());
        const UINT read = upload.file.Read(buffer.data(), wanted);
        if (read == 0) {
            LogUpload(L"PostFile: %s ended before its announced size\n", upload.file.GetFilePath());
            return kFileEndedEarly;
        }
        upload.Write(buffer.data(), read);
        done += read;
        m_TransferState.m_nBytesDone = done;
        m_TransferState.m_nPercent = static_cast<UINT>(done * 100 / upload.fileSize);
        statistics.Update(done);

        // The texts are for the progress display: formatted only when it is called.
        const UINT percent = m_TransferState.m_nPercent;
        if ((percent != 0 && statistics.IsCallbackDue()) || percent == 100) {
            m_TransferState.m_strTimeLeft = statistics.GetTimeLeftText();
            m_TransferState.m_strRate = statistics.GetRateText();
            recorded = m_TransferState.m_pOwner->OnUploadProgress(m_TransferState.m_pOwner,
                                                                   static_cast<BYTE>(percent), 100);
            if (FAILED(recorded))
                return recorded;
        }
    }

    if (multipart)
        WriteText(upload, m_strPostamble);
    return S_OK;
}

namespace {

HRESULT RefuseLargeAnswer(LPCWSTR format, ULONGLONG bytes)
{
    CString line;
    line.Format(format, bytes);
    LOG_WRITE(line);
    return kXmlTooLargeResult;
}

// The length the answer announces, 0 when it announces none.
ULONGLONG AnnouncedLength(const CHttpFile& request)
{
    CString length;
    if (!request.QueryInfo(HTTP_QUERY_CONTENT_LENGTH, length))
        return 0;
    return _wcstoui64(length, nullptr, 10);
}

// The whole answer into a new memory stream, left after its last byte: before the deadline,
// and no larger than the answer bound, which an announced length meets before a byte is read.
HRESULT ReadAnswer(CKvInternetRequest& upload, size_t bufferSize, CComPtr<IStream>& stream)
{
    const ULONGLONG bound = CKvTransferBounds::MaxBytes();
    const ULONGLONG announced = AnnouncedLength(*upload.request);
    if (announced > bound)
        return RefuseLargeAnswer(L"PostFile: an answer of %I64u bytes refused\n", announced);
    CKvMemoryStream answer;
    HRESULT hr = answer.Create(announced);
    if (FAILED(hr))
        return hr;
    std::vector<BYTE> buffer(bufferSize, 0);
    ULONGLONG total = 0;
    try {
        while (const UINT read = upload.ReadAvailable(buffer.data(), static_cast<UINT>(buffer.size()))) {
            total += read;
            if (total > bound)
                return RefuseLargeAnswer(L"PostFile: an answer of more than %I64u bytes refused\n", bound);
            hr = answer.Write(buffer.data(), read);
            if (FAILED(hr))
                return hr;
        }
    } catch (CInternetException* e) {
        const DWORD error = e->m_dwError;
        e->Delete();
        return error == ERROR_INTERNET_TIMEOUT ? kXmlTimeoutResult
                                               : CKvHttpFile::FailureOr(HRESULT_FROM_WIN32(error), E_FAIL);
    }
    upload.SetStage(CKvInternetRequest::Stage::Done);
    return answer.Finish(stream);
}

// The parser does not honour the ban on document type declarations: an answer that carries one
// is refused before its entities can expand. The stream is back at its start afterwards.
bool StreamDeclaresDtd(IStream* stream)
{
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    for (;;) {
        ULONG read = 0;
        if (FAILED(stream->Read(chunk, sizeof(chunk), &read)) || read == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    const LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return XmlBytesDeclareDtd(bytes.data(), bytes.size());
}

// The answer as text in the thread's code page, the stream left at its start; the logged copy
// has the user's token masked.
CString AnswerText(IStream* stream, bool log)
{
    std::string bytes;
    const LARGE_INTEGER start = {};
    if (stream && SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
        char chunk[4096];
        ULONG read = 0;
        while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read != 0)
            bytes.append(chunk, read);
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
    }
    bytes.resize(strnlen(bytes.data(), bytes.size()));
    CString text;
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length > 0) {
        std::vector<wchar_t> wide(static_cast<size_t>(length));
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
        text = CString(wide.data(), length);
    }
    if (log) {
        CString masked(text);
        MaskAnswerText(masked);
        LOG_WRITE(static_cast<LPCWSTR>(masked));
    }
    return text;
}

bool IsRedirectStatus(DWORD status)
{
    return status == 301 || status == 302 || status == 303;
}

} // namespace

HRESULT CKvHttpFile::HandleUploadAnswer(CUploadRequest& upload, const CString& url, DWORD status, DWORD flags,
                                        CString& redirect)
{
    const HRESULT hr = ReadAnswer(upload, std::max<size_t>(static_cast<size_t>(GetTransferBufferSize()), kAnswerReadSize),
                                  upload.answer);
    if (hr == kXmlTimeoutResult)
        return LogTimeout(url, L"no complete answer");
    if (FAILED(hr))
        return hr;

    if (status == 200 || status == 201) {
        if (upload.out)
            *upload.out = upload.answer.Detach();
        return S_OK;
    }

    if (IsRedirectStatus(status)) {
        const CString location = GetLocationFromResponse(upload.request.get());
        if (location.IsEmpty()) {
            LogUpload(L"PostFile: redirect without a location from:\n\t%s\n", MaskedUrl(url));
            return INET_E_REDIRECT_FAILED;
        }
        const CString target = AbsoluteLocation(url, location);
        if (target.IsEmpty() || !IsAllowedRedirect(url, target)) {
            LogUpload(L"PostFile: redirect to another host or scheme refused:\n\t%s\n", MaskedUrl(location));
            return INET_E_REDIRECT_FAILED;
        }
        redirect = target;
        return S_OK;
    }

    CString text = AnswerText(upload.answer, true);
    C_BasicLog_Secrets::Mask(text);   // a service may echo the token inside its page
    if (flags & kUploadShowErrors) {
        upload.answerBounds.reset();   // the answer is in: the user's time is no transfer time
        CString lower(text);
        lower.MakeLower();
        if (lower.Find(L"<html>") >= 0) {
            const CKvUserWait user;
            g_pfnHtmlAnswerViewer(text);
        } else
            ReportZELError(L"KvHttpFile", __LINE__, 1, IDS_SERVICE_ERROR, text);
    }
    return E_FAIL;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The answer parsed into the document: S_OK once it loaded, else the failure of the rewind or
// the parser (S_FALSE when it only reported no success).
HRESULT LoadAnswer(IStream* answer, IXMLDOMDocument* document)
{
    try {
        PrepareXmlDocument(document);
        const LARGE_INTEGER start = {};
        HRESULT hr = answer->Seek(start, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
        if (StreamDeclaresDtd(answer))
            return E_FAIL;
        VARIANT_BOOL loaded = VARIANT_FALSE;
        hr = document->load(CComVariant(static_cast<IUnknown*>(answer)), &loaded);
        if (FAILED(hr))
            return hr;
        CComPtr<IXMLDOMDocumentType> doctype;
        if (loaded != VARIANT_TRUE || (SUCCEEDED(document->get_doctype(&doctype)) && doctype))
            return S_FALSE;
        return S_OK;
    } catch (...) {
        return KvTransferResultOfCaughtException({});
    }
}

} // namespace

HRESULT CKvHttpFile::Upload(CString& url, CString& filePath, IXMLDOMDocument** out, BOOL multipart,
                            CString contentType, DWORD flags)
{
    if (!out)
        return E_FAIL;
    try {
        CComPtr<IStream> answer;
        const HRESULT posted = PostFile(url, filePath, &answer, multipart, contentType, flags);
        CComPtr<IXMLDOMDocument> document;
        if (!answer || FAILED(CreateXmlDocument(document)) || !document)
            return posted;

        const HRESULT hr = LoadAnswer(answer, document);
        if (hr == S_OK) {
            LOG_WRITE_XML(document);
            *out = document.Detach();
            return S_OK;
        }
        CString text = AnswerText(answer, false);
        MaskAnswerText(text);
        LogUpload(L"CKvHttpFile::Upload: \n\t%s", text);
        return FAILED(hr) ? hr : E_FAIL;
    } catch (...) {
        return KvTransferResultOfCaughtException({});
    }
}
