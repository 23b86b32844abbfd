// Resumable download and remote file status of the transfer object: a URL fetched over WinINet
// into a local file, continued with a byte range when part of it is already there, and two
// queries that tell the size and times of a remote file without keeping its body.
#include "zel/KvHttpFile.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "logging/basic_log.h"
#include "zel/CKvDateParser.h"
#include "zel/CKvInternetRequest.h"
#include "zel/CKvNetworkStatistics.h"
#include "zel/CKvTransferBounds.h"
#include "zel/KvGlobal.h"
#include "zel/KvSettings.h"
#include "zel/KvSystemManager.h"
#include "zel/KvTransferFailure.h"

namespace {

constexpr LPCWSTR kDefaultFileName = L"Temp.tmp";
constexpr DWORD kDownloadFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY;
// HRESULT_FROM_WIN32 (ERROR_FILE_TOO_LARGE): an answer larger than the transfer may take.
constexpr HRESULT kTooLargeResult = static_cast<HRESULT>(0x800700DF);

// The WinINet objects of one query or download.
struct CRemoteHandles : CKvInternetRequest
{
    CRemoteHandles() : CKvInternetRequest(true) {}

    // A GET on its own request handle, so that the send and receive time-outs hold for the
    // answer's headers and body alike (a stalled server ends the transfer). FALSE for a URL
    // that is not http or https. WinINet failures throw.
    bool SendGet(const CString& url, DWORD flags, const CString& headers)
    {
        const CUrlParts parts(url);
        if (!parts.IsWeb())
            return false;
        if (parts.IsHttps())
            flags |= INTERNET_FLAG_SECURE;
        flags |= kKvNoCacheFlags;
        AbandonRequest();   // an earlier answer, unread: closed off the caller's thread
        connection.reset(session->GetHttpConnection(parts.server, parts.port));
        request.reset(connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, parts.object, nullptr, 1, nullptr, nullptr,
                                              flags | INTERNET_FLAG_EXISTING_CONNECT));
        SetRequestTimeouts();
        Send(headers);
        return true;
    }
};

// The size of an answer without "Content-Length", read through and dropped; 0 when it is
// larger than the bound (the size stays unknown rather than the whole body being fetched).
ULONGLONG MeasureAnswer(CKvInternetRequest& remote)
{
    std::vector<BYTE> buffer(static_cast<size_t>(GetTransferBufferSize()), 0);
    ULONGLONG total = 0;
    while (total <= CKvHttpFile::kMaxSizeProbe) {
        const UINT read = remote.ReadAvailable(buffer.data(), static_cast<UINT>(buffer.size()));
        if (read == 0)
            return total;
        total += read;
    }
    return 0;
}

// The status record from the answer's headers; FALSE when the answer has no status.
bool FillRemoteStatus(CKvInternetRequest& remote, CFileStatus& status, bool measure)
{
    CHttpFile& request = *remote.request;
    if (!request.GetStatus(status))
        return false;
    CString value;
    if (status.m_size == 0 && request.QueryInfo(HTTP_QUERY_CONTENT_LENGTH, value))
        status.m_size = _wcstoui64(value, nullptr, 10);
    if (status.m_size == 0 && measure)
        status.m_size = MeasureAnswer(remote);
    FILETIME modified = {};
    if (status.m_ctime.GetTime() == 0 && request.QueryInfo(HTTP_QUERY_LAST_MODIFIED, value)
        && ParseDateString(value, &modified)) {
        status.m_ctime = CTime(modified);
        status.m_mtime = CTime(modified);
    }
    return true;
}

bool IsDeviceName(const CString& name)
{
    CString base = name;
    const int dot = base.Find(L'.');
    if (dot >= 0)
        base = base.Left(dot);
    base.TrimRight();
    static const LPCWSTR kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (LPCWSTR device : kDevices)
        if (base.CompareNoCase(device) == 0)
            return true;
    if (base.GetLength() == 4 && base[3] >= L'0' && base[3] <= L'9') {
        const CString stem = base.Left(3);
        return stem.CompareNoCase(L"COM") == 0 || stem.CompareNoCase(L"LPT") == 0;
    }
    return false;
}

// The first number of a "Content-Range: bytes <first>-<last>/<size>" value; -1 without one.
LONGLONG RangeStart(CHttpFile& request)
{
    CString value;
    if (!request.QueryInfo(HTTP_QUERY_CONTENT_RANGE, value))
        return -1;
    value.Trim();
    if (value.Left(6).CompareNoCase(L"bytes ") != 0)
        return -1;
    value = value.Mid(6);
    value.TrimLeft();
    if (value.IsEmpty() || value[0] < L'0' || value[0] > L'9')
        return -1;
    return _wcstoi64(value, nullptr, 10);
}

} // namespace

// ---------------------------------------------------------------------------------------------

// Everything one download holds; released on every way out.
class CKvHttpFile::CDownloadJob
{
public:
    ~CDownloadJob()
    {
        file.Abort();
        find.Close();
    }

    CRemoteHandles remote;
    CFile file;
    CFileFind find;
    std::vector<BYTE> buffer;
    CKvNetworkStatistics statistics;
    CString path;
    DWORD requestFlags = kDownloadFlags;
    HRESULT preliminary = S_OK;
    bool urlGiven = false;
    bool deleteFirst = false;
    bool existed = false;
    bool noEnding = false;      // the result stands as it is, the name argument stays untouched
};

CString CKvHttpFile::PlainFileName(const CString& name)
{
    // Only what follows the last folder separator.
    const int cut = std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/'));
    CString plain = name.Mid(cut + 1);
    // No stream, no wildcard, nothing that is not part of a plain name.
    for (int i = 0; i < plain.GetLength(); ++i) {
        const wchar_t c = plain[i];
        if (c < 0x20 || wcschr(L"<>:\"|?*", c))
            plain.SetAt(i, L'_');
    }
    // The file system drops trailing dots and blanks: "..", "." and " " name no file.
    plain.TrimRight(L". ");
    plain.TrimLeft(L' ');
    if (plain.IsEmpty())
        return CString();
    if (IsDeviceName(plain))
        plain = L"_" + plain;
    return plain;
}

HRESULT CKvHttpFile::Download(CString& url, CString& folder, BOOL deleteFirst, CString* fileName, DWORD flags)
{
    if ((url.IsEmpty() && m_TransferState.m_strUrl.IsEmpty())
        || (folder.IsEmpty() && m_TransferState.m_strFolder.IsEmpty()))
        return E_FAIL;
    // The address checked is the one that will be fetched.
    const CString target = url.IsEmpty() ? m_TransferState.m_strUrl : url;
    if ((flags & kFlagCheckOnline)
        && CKvSystemManager::IsOffline(target, (flags & kFlagShowMessages) ? TRUE : FALSE, TRUE, nullptr))
        return kOfflineResult;

    HRESULT hr = E_FAIL;
    CDownloadJob job;
    try {
        job.buffer.assign(static_cast<size_t>(GetTransferBufferSize()), 0);
        job.statistics.Reset();
        job.remote.OpenSession(m_strUserAgent);
    } catch (...) {
        return KvTransferResultOfCaughtException({kOfflineResult, L"%s"});
    }

    job.deleteFirst = deleteFirst != FALSE;
    job.urlGiven = !url.IsEmpty();
    const CString directory = PrepareDownload(job, url, folder, fileName);
    if (IsDirectory(directory) || ::CreateDirectoryW(directory, nullptr))
        hr = RunDownload(job);
    else
        hr = FailureOr(job.preliminary, E_FAIL);
    if (job.noEnding)
        return hr;
    return EndDownload(job, hr, fileName);
}

// The preliminary query, the file name, the folder and the transfer state; returns the folder.
CString CKvHttpFile::PrepareDownload(CDownloadJob& job, const CString& url, const CString& folder,
                                     const CString* fileName)
{
    m_TransferState.Reset();
    CString target(url);
    job.preliminary = QueryRemoteFileStatus(target, &m_TransferState.m_RemoteStatus, nullptr, nullptr);

    CString name = (fileName && !fileName->IsEmpty()) ? *fileName : PlainFileName(GetFileNameFromUrl(url, nullptr));
    if (name.IsEmpty())
        name = kDefaultFileName;
    CString directory = folder.IsEmpty() ? m_TransferState.m_strFolder : folder;
    if (directory.Right(1) != L"\\")
        directory += L"\\";

    m_TransferState.m_strFileName = name;
    m_TransferState.m_nPercent = 0;
    if (!url.IsEmpty())
        m_TransferState.m_strUrl = url;
    if (!folder.IsEmpty())
        m_TransferState.m_strFolder = folder;

    MakeValidPath(directory);
    job.path = directory + name;
    return directory;
}

// After every result that has named the file: everything closed, the path handed back, and a
// transfer that got fewer (or more) bytes than announced is incomplete.
HRESULT CKvHttpFile::EndDownload(CDownloadJob& job, HRESULT hr, CString* fileName)
{
    job.file.Abort();
    job.remote.Finish();
    job.find.Close();
    if (fileName)
        *fileName = job.path;
    m_TransferState.m_nPercent = 100;
    if (m_TransferState.m_nBytesTotal == 0)
        m_TransferState.m_nBytesTotal = m_TransferState.m_nBytesDone;
    if (SUCCEEDED(hr) && m_TransferState.m_nBytesTotal != m_TransferState.m_nBytesDone)
        hr = kOfflineResult;
    return hr;
}

// From the log line to the last chunk; what is thrown on the way ends here.
HRESULT CKvHttpFile::RunDownload(CDownloadJob& job)
{
    CString line;
    line.Format(L"CKvHttpFile::Download:\n\tURL: %s\n\tto:\n%s", static_cast<LPCWSTR>(MaskedUrl(m_TransferState.m_strUrl)),
                static_cast<LPCWSTR>(job.path));
    LOG_WRITE(line);
    try {
        if (CUrlParts(m_TransferState.m_strUrl).IsHttps())
            PrimeHttpsHost(m_TransferState.m_strUrl);
        return RequestDownload(job);
    } catch (...) {
        return KvTransferResultOfCaughtException({kOfflineResult, L"%s", true});
    }
}

HRESULT CKvHttpFile::RequestDownload(CDownloadJob& job)
{
    CTransferState& state = m_TransferState;
    if (job.deleteFirst)
        ::DeleteFileW(job.path);   // a missing file is fine
    job.existed = job.find.FindFile(job.path) != FALSE;
    job.find.Close();
    if (!job.file.Open(job.path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::typeBinary
                                     | CFile::shareDenyWrite)) {
        job.noEnding = true;
        return E_FAIL;
    }
    if (job.existed) {
        try {
            state.m_nBytesDone = job.file.GetLength();
        } catch (CFileException* e) {
            e->Delete();
        }
        if (state.m_nBytesTotal != 0 && state.m_nBytesDone == state.m_nBytesTotal)
            return S_OK;   // complete: nothing to fetch
    }

    if (state.m_nBytesTotal > CKvTransferBounds::MaxBytes())
        return RefuseLargeDownload(state.m_nBytesTotal);
    const bool resume = state.m_nBytesDone > 0 && state.m_nBytesDone < state.m_nBytesTotal && job.urlGiven;
    CString range;
    if (resume)
        range.Format(L"Range: bytes=%I64d-\r\n", static_cast<LONGLONG>(state.m_nBytesDone));
    if (!job.remote.SendGet(state.m_strUrl, job.requestFlags, range))
        return E_FAIL;

    DWORD status = 0;
    const BOOL known = job.remote.request->QueryInfoStatusCode(status);
    CString text;
    text.Format(L"QueryInfoStatusCode(%d)", known ? static_cast<int>(status) : 0);
    LOG_WRITE(text);
    // An answer without a status line is no answer: it must not pass for an empty file.
    if (!known || status >= 400)
        return FailureOr(job.preliminary, E_FAIL);
    if (status == 206) {
        LOG_WRITE(L"partial content request is accepted");
        // The body starts where the range starts: it is appended only when that is where the
        // local file ends.
        if (RangeStart(*job.remote.request) == static_cast<LONGLONG>(state.m_nBytesDone)) {
            try {
                job.file.Seek(static_cast<LONGLONG>(state.m_nBytesDone), CFile::begin);
            } catch (CFileException* e) {
                e->ReportError();
                e->Delete();
            }
            return ReceiveDownload(job);
        }
        LOG_WRITE(L"another range came back: the file is fetched afresh");
        const HRESULT hr = StartAfresh(job);
        if (FAILED(hr))
            return hr;
        if (!job.remote.SendGet(state.m_strUrl, job.requestFlags, CString()))
            return E_FAIL;
        // Now only the whole file will do (a 206 from its first byte is the whole file too).
        if (!job.remote.request->QueryInfoStatusCode(status)
            || !(status == 200 || (status == 206 && RangeStart(*job.remote.request) == 0)))
            return FailureOr(job.preliminary, E_FAIL);
        return ReceiveDownload(job);
    }
    const HRESULT hr = StartAfresh(job);
    return FAILED(hr) ? hr : ReceiveDownload(job);
}

HRESULT CKvHttpFile::RefuseLargeDownload(ULONGLONG size)
{
    CString line;
    line.Format(L"CKvHttpFile::Download: %I64u bytes or more refused: more than %I64u", size,
                CKvTransferBounds::MaxBytes());
    LOG_WRITE(line);
    return kTooLargeResult;
}

// The local file emptied and the counters with it.
HRESULT CKvHttpFile::StartAfresh(CDownloadJob& job)
{
    job.file.Abort();
    ::DeleteFileW(job.path);
    if (!job.file.Open(job.path, CFile::modeWrite | CFile::modeCreate | CFile::typeBinary | CFile::shareDenyWrite)) {
        job.noEnding = true;
        return E_FAIL;
    }
    m_TransferState.m_nPercent = 0;
    m_TransferState.m_nBytesDone = 0;
    m_TransferState.m_strTimeLeft.Empty();
    m_TransferState.m_strRate.Empty();
    return S_OK;
}

// The answer in chunks into the file, with throttled progress; a negative progress answer ends it.
HRESULT CKvHttpFile::ReceiveDownload(CDownloadJob& job)
{
    CTransferState& state = m_TransferState;
    job.statistics.Start(state.m_nBytesTotal);
    const ULONGLONG limit = CKvTransferBounds::MaxBytes();
    CString length;
    if (job.remote.request->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, length) && _wcstoui64(length, nullptr, 10) > limit)
        return RefuseLargeDownload(_wcstoui64(length, nullptr, 10));
    for (;;) {
        const UINT read = job.remote.ReadAvailable(job.buffer.data(), static_cast<UINT>(job.buffer.size()));
        if (read == 0)
            return S_OK;
        if (state.m_nBytesDone + read > limit)
            return RefuseLargeDownload(state.m_nBytesDone + read);
        job.file.Write(job.buffer.data(), read);
        state.m_nBytesDone += read;
        if (state.m_nBytesTotal == 0)
            continue;
        const ULONGLONG percent = state.m_nBytesDone * 100 / state.m_nBytesTotal;
        state.m_nPercent = static_cast<UINT>(percent > 100 ? 100 : percent);
        job.statistics.Update(state.m_nBytesDone);
        state.m_strTimeLeft = job.statistics.GetTimeLeftText();
        state.m_strRate = job.statistics.GetRateText();
        if ((state.m_nPercent != 0 && job.statistics.IsCallbackDue()) || state.m_nPercent == 100) {
            const HRESULT hr = state.m_pOwner->OnDownloadProgress(state.m_pOwner, static_cast<BYTE>(state.m_nPercent), 100);
            if (FAILED(hr))
                return hr;
        }
    }
}

// ---------------------------------------------------------------------------------------------

HRESULT CKvHttpFile::QueryRemoteFileStatus(CString& url, CFileStatus* status, CDWordArray* codes, CStringArray* values)
{
    if (url.IsEmpty() || !status)
        return E_INVALIDARG;
    return KvTransferCall([&]() -> HRESULT {
        CRemoteHandles remote;
        remote.OpenSession(m_strUserAgent);
        if (!remote.SendGet(url, kDownloadFlags, CString()))
            return E_FAIL;
        DWORD code = 0;
        if (!remote.request->QueryInfoStatusCode(code) || code >= 300)
            return E_FAIL;
        if (!FillRemoteStatus(remote, *status, true))
            return E_FAIL;
        if (m_TransferState.m_RemoteStatus.m_size != 0)
            m_TransferState.m_nBytesTotal = m_TransferState.m_RemoteStatus.m_size;
        if (codes && values && codes->GetSize() > 0) {
            values->SetSize(codes->GetSize());
            for (INT_PTR i = 0; i < codes->GetSize(); ++i) {
                CString value;
                if (remote.request->QueryInfo(codes->GetAt(i), value))
                    values->SetAt(i, value);
            }
        }
        return S_OK;
    });
}

HRESULT CKvHttpFile::QueryRemoteInfo(CString& url, CFileStatus* status, CStringArray* lines, DWORD extraFlags)
{
    if (url.IsEmpty() || !status)
        return E_INVALIDARG;
    return KvTransferCall([&]() -> HRESULT {
        CRemoteHandles remote;
        remote.OpenSession(m_strUserAgent);
        const CUrlParts parts(url);
        if (!parts.IsWeb())
            return E_FAIL;
        if (parts.IsHttps())
            PrimeHttpsHost(url);
        if (!remote.SendGet(url, extraFlags, CString()))
            return E_FAIL;
        DWORD code = 0;
        if (!remote.request->QueryInfoStatusCode(code) || code >= 400)
            return E_FAIL;   // redirects pass, so that their headers can be read
        if (!FillRemoteStatus(remote, *status, false))
            return E_FAIL;
        CString raw;
        if (lines && remote.request->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw))
            SplitString(*lines, raw, TRUE, L"\r\n");
        return S_OK;
    });
}
