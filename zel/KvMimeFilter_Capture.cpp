// The capture of one answer by a filter instance: the body pulled in chunks from the next
// protocol, stored (owner's data sink, a temp file of its own, or memory), parsed as XML and
// handed to the owner when complete; the browser gets an empty "text/plain" body.
#include "zel/KvMimeFilter.h"

#include <shlobj.h>

#include "zel/CWideToAnsi.h"
#include "zel/KvGlobal.h"
#include "zel/xmlhelper.h"

#include <sddl.h>

namespace {

// "D:P(A;;FA;;;<the user's SID>)": full access for the current user alone.
CString PrivateFileDacl()
{
    CKernelHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return CString();
    BYTE buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size))
        return CString();
    LPWSTR sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        return CString();
    const CLocalMemory owner(sid);   // Format below may throw
    CString dacl;
    dacl.Format(L"D:P(A;;FA;;;%s)", sid);
    return dacl;
}

// A new empty file of a unique name in the folder, readable and writable by the user alone.
HANDLE CreatePrivateFile(const CString& folder, CString& path)
{
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, FALSE};
    CLocalMemory descriptor;   // the names formatted below may throw
    const CString dacl = PrivateFileDacl();
    if (!dacl.IsEmpty()
        && ::ConvertStringSecurityDescriptorToSecurityDescriptorW(dacl, SDDL_REVISION_1, &descriptor, nullptr))
        security.lpSecurityDescriptor = descriptor;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
        path.Format(L"%skvm%s.tmp", folder.GetString(), NewGuidString().GetString());
        file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, &security, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return file;
}

// The answer is UTF-8 (or wider) when a byte-order mark or its declaration says so, or, without
// a declared encoding, when its bytes are valid UTF-8.
bool IsUtf8OrWide(const BYTE* data, size_t size)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return true;
    if (memchr(data, 0, size))
        return true;   // UTF-16 or UCS-4: the ANSI pass cannot apply
    const std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 256));
    std::string lower(head);
    for (char& ch : lower)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    const size_t declaration = lower.rfind("<?xml", 0) == 0 ? lower.find("?>") : std::string::npos;
    const size_t encoding = declaration != std::string::npos ? lower.find("encoding", 0) : std::string::npos;
    if (encoding != std::string::npos && encoding < declaration) {
        const size_t quote = lower.find_first_of("\"'", encoding);
        return quote != std::string::npos && lower.compare(quote + 1, 5, "utf-8") == 0;
    }
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCSTR>(data),
                                 static_cast<int>(size), nullptr, 0) > 0;
}

// The bytes of a legacy 8-bit answer with umlauts and the sharp s as entities and "<br>" as
// line feeds, in the system's ANSI code page.
std::string LegacyAnswerBytes(const BYTE* data, ULONGLONG size)
{
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, reinterpret_cast<LPCSTR>(data),
                                             static_cast<int>(size), nullptr, 0);
    CString text;
    if (length > 0) {
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, reinterpret_cast<LPCSTR>(data), static_cast<int>(size),
                              text.GetBufferSetLength(length), length);
        text.ReleaseBuffer(length);
    }
    EncodeUmlautEntities(text);
    BrToNewline(text);
    const CWideToAnsi ansi(text);
    return std::string(ansi.GetText() ? ansi.GetText() : "", static_cast<size_t>(ansi.GetLength()));
}

} // namespace

HRESULT CKvMimeFilter::OpenTempFile()
{
    CloseTempFile();
    const HANDLE file = CreatePrivateFile(GetSpecialFolderPath(CSIDL_INTERNET_CACHE), m_strTempPath);
    if (file == INVALID_HANDLE_VALUE) {
        m_strTempPath.Empty();
        return E_FAIL;
    }
    m_hTempFile.Attach(file);
    m_bTempFileMode = TRUE;
    return S_OK;
}

void CKvMimeFilter::CloseTempFile()
{
    // The file may hold the user's token: it never outlives its capture.
    m_bTempFileMode = FALSE;
    if (m_hTempFile) {
        m_hTempFile.Close();
        ::DeleteFileW(m_strTempPath);
    }
    m_strTempPath.Empty();
}

HRESULT CKvMimeFilter::Read(void* buffer, ULONG size, ULONG* read)
{
    try {
        if (read)
            *read = 0;
        if (m_bReadPending)
            return E_PENDING;
        HRESULT last = S_OK;
        const HRESULT failure = PullChunks(last);
        if (failure != S_OK)
            return failure;
        if (last == S_FALSE && m_pStream)
            FinishCapture();
        if (m_pStream)
            return E_PENDING;
        return ServeOutput(buffer, size, read);
    } catch (CException* e) {
        e->Delete();
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

// Pulls chunks while the capture runs and the next protocol has data. S_OK to go on; an error
// of the next protocol is handed back as it came.
HRESULT CKvMimeFilter::PullChunks(HRESULT& last)
{
    while (m_pStream && m_pNextProtocol) {
        m_nChunkLength = 0;
        last = m_pNextProtocol->Read(m_chunk, kChunkSize, &m_nChunkLength);
        if (last == E_PENDING) {
            m_bReadPending = 1;   // the chunk is stored at Continue
            return S_OK;
        }
        if (last != S_OK && last != S_FALSE)
            return last;
        if (FAILED(StoreChunk(m_chunk, m_nChunkLength)))
            return S_OK;
        if (last != S_OK || m_nChunkLength == 0)
            return S_OK;   // complete, or nothing now: the caller reads again later
    }
    return S_OK;
}

HRESULT CKvMimeFilter::StoreChunk(const BYTE* data, ULONG length)
{
    const HRESULT hr = WriteData(data, length);
    if (FAILED(hr))
        AbandonCapture();
    return hr;
}

void CKvMimeFilter::AbandonCapture()
{
    m_pStream.Release();
    CloseTempFile();
}

void CKvMimeFilter::NotifyMimeEnd()
{
    if (CComPtr<IKvNotifyMimeEvents> events = EventSinkAs<IKvNotifyMimeEvents>())
        events->NotifyEnd(TRUE);
}

HRESULT CKvMimeFilter::WriteData(const BYTE* data, ULONG length)
{
    if (length == 0)
        return S_OK;
    if (m_nBytesDone + length > m_nMaxBodyBytes) {
        // Larger than any answer the module reads: refused as a chunk that cannot be stored.
        NotifyMimeEnd();
        return E_FAIL;
    }
    HRESULT hr = E_NOTIMPL;
    if (CComPtr<IKvMimeDataSink> dataSink = EventSinkAs<IKvMimeDataSink>()) {
        hr = dataSink->WriteData(data, length);
        if (FAILED(hr) && hr != E_NOTIMPL) {
            dataSink->NotifyEnd(TRUE);
            return hr;
        }
    }
    if (hr == E_NOTIMPL) {
        if (m_bTempFileMode) {
            DWORD written = 0;
            if (!::WriteFile(m_hTempFile, data, length, &written, nullptr) || written != length) {
                NotifyMimeEnd();
                return E_FAIL;
            }
            hr = S_OK;
        } else {
            ULONG written = 0;
            hr = m_pStream ? m_pStream->Write(data, length, &written) : E_FAIL;
        }
    }
    m_nBytesDone += length;
    CComPtr<IKvNotifyMimeEvents> events = EventSinkAs<IKvNotifyMimeEvents>();
    if (events && FAILED(events->NotifyProgress(m_strUrl, m_nBytesDone, m_nBytesTotal))) {
        events->NotifyEnd(TRUE);
        return E_FAIL;
    }
    return hr;
}

// The body is complete: the browser is told it gets plain text, the owner gets the body.
void CKvMimeFilter::FinishCapture()
{
    if (m_pOutgoingSink)
        m_pOutgoingSink->ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, L"text/plain");
    if (m_strUrl.Find(L"file://") < 0 && m_pXmlDocument) {
        CComPtr<IKvMimeDataSink> dataSink = EventSinkAs<IKvMimeDataSink>();
        if (!dataSink || FAILED(dataSink->EndData()))
            ReadBackAndProcess();
    }
    AbandonCapture();
}

void CKvMimeFilter::ReadBackAndProcess()
{
    try {
        std::vector<BYTE> body;
        if (ReadBack(body) && body.size() > 1)
            ProcessData(body.data(), body.size() - 1);
    } catch (CException* e) {
        e->Delete();
    }
}

// The stored body and one zero byte after it.
bool CKvMimeFilter::ReadBack(std::vector<BYTE>& body)
{
    ULONGLONG size = 0;
    if (m_bTempFileMode) {
        LARGE_INTEGER length = {};
        LARGE_INTEGER start = {};
        if (!::GetFileSizeEx(m_hTempFile, &length) || !::SetFilePointerEx(m_hTempFile, start, nullptr, FILE_BEGIN))
            return false;
        size = static_cast<ULONGLONG>(length.QuadPart);
    } else {
        STATSTG stat = {};
        LARGE_INTEGER start = {};
        if (FAILED(m_pStream->Stat(&stat, STATFLAG_NONAME)) || FAILED(m_pStream->Seek(start, STREAM_SEEK_SET, nullptr)))
            return false;
        size = stat.cbSize.QuadPart;
    }
    if (size > m_nMaxBodyBytes)
        return false;
    body.assign(static_cast<size_t>(size) + 1, 0);
    ULONG done = 0;
    while (done < size) {
        ULONG got = 0;
        const ULONG ask = static_cast<ULONG>(size - done);
        const bool ok = m_bTempFileMode
                            ? ::ReadFile(m_hTempFile, body.data() + done, ask, &got, nullptr) != FALSE
                            : SUCCEEDED(m_pStream->Read(body.data() + done, ask, &got));
        if (!ok || got == 0)
            return false;
        done += got;
    }
    return true;
}

void CKvMimeFilter::ProcessData(const BYTE* data, ULONGLONG size)
{
    m_nBytesTotal = 0;
    m_nBytesDone = 0;
    if (!data || size == 0)
        return;
    CComPtr<IKvNotifyMimeEvents> events = EventSinkAs<IKvNotifyMimeEvents>();
    if (!events)
        return;
    try {
        // A UTF-8 answer is loaded as it came: the umlaut pass would rewrite its lead bytes.
        if (IsUtf8OrWide(data, static_cast<size_t>(size))) {
            LoadXmlFromBuffer(m_pXmlDocument, data, static_cast<int>(size));
        } else {
            const std::string bytes = LegacyAnswerBytes(data, size);
            LoadXmlFromBuffer(m_pXmlDocument, reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<int>(bytes.size()));
        }
        events->NotifyXMLDocument(m_strUrl, m_pXmlDocument);
    } catch (CException* e) {
        e->Delete();   // the load logged its failure
    }
    events->NotifyData(m_strUrl, data, size);
    events->NotifyEnd(TRUE);
}

HRESULT CKvMimeFilter::ServeOutput(void* buffer, ULONG size, ULONG* read)
{
    const ULONG available = static_cast<ULONG>(m_arrOutput.GetSize()) - m_nOutputPosition;
    const ULONG count = std::min(size, available);
    if (count > 0 && buffer)
        memcpy(buffer, m_arrOutput.GetData() + m_nOutputPosition, count);
    m_nOutputPosition += count;
    if (read)
        *read = count;
    return m_nOutputPosition >= static_cast<ULONG>(m_arrOutput.GetSize()) ? S_FALSE : S_OK;
}
