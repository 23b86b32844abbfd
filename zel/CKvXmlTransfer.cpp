#include "zel/CKvXmlTransfer.h"

#include <vector>

#include "zel/CKvInternetRequest.h"
#include "zel/CKvTransferBounds.h"
#include "zel/KvXmlLimits.h"

namespace {

// Large reads: an answer is read at loopback speed, its bound reached long before a deadline.
constexpr DWORD kReadSize = 1024 * 1024;
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | kKvNoCacheFlags;

} // namespace

void CKvXmlTransfer::Run(CKvInternetRequest& remote)
{
    try {
        hr = Fetch(remote);
    } catch (CInternetException* e) {
        // WinINet's own time-out (12002) gives kXmlTimeoutResult too.
        hr = CKvTransferBounds::Expired() ? kXmlTimeoutResult : HRESULT_FROM_WIN32(e->m_dwError);
        e->Delete();
    } catch (CException* e) {
        e->Delete();
        hr = E_FAIL;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        std::string().swap(body);
}

HRESULT CKvXmlTransfer::Fetch(CKvInternetRequest& remote)
{
    remote.OpenSession(agent);
    remote.connection.reset(remote.session->GetHttpConnection(server, port));
    const DWORD flags = kRequestFlags | (secure ? INTERNET_FLAG_SECURE : 0);
    remote.request.reset(remote.connection->OpenRequest(method, object, nullptr, 1, nullptr, nullptr, flags));
    remote.SetRequestTimeouts();
    remote.Send(headerLines);

    DWORD code = 0;
    remote.request->QueryInfoStatusCode(code);
    status = static_cast<long>(code);
    remote.request->QueryInfo(HTTP_QUERY_STATUS_TEXT, statusText);
    CString raw;
    remote.request->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw);
    const int firstLine = raw.Find(L"\r\n");
    headers = firstLine < 0 ? CString() : raw.Mid(firstLine + 2);
    while (headers.Right(4) == L"\r\n\r\n")
        headers = headers.Left(headers.GetLength() - 2);
    return ReadBody(remote);
}

HRESULT CKvXmlTransfer::ReadBody(CKvInternetRequest& remote)
{
    CString length;
    if (remote.request->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, length)) {
        announced = _wcstoui64(length, nullptr, 10);
        if (announced > CKvTransferBounds::MaxBytes())
            return kXmlTooLargeResult;   // before the body
        body.reserve(static_cast<size_t>(announced));
    }
    std::vector<char> buffer(kReadSize);
    for (;;) {
        const UINT read = remote.ReadAvailable(buffer.data(), kReadSize);
        if (read == 0)
            return S_OK;
        if (body.size() + read > CKvTransferBounds::MaxBytes())
            return kXmlTooLargeResult;
        body.append(buffer.data(), read);
    }
}

