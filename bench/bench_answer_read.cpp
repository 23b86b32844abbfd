// How fast an answer is read up to the answer bound (16 MiB, "xml_max_answer_bytes" of section
// main), side by side in one run against one loopback server: the upload's answer (PostFile, and
// Upload with its parse), the XML request (the module's XMLHTTP request object alone, and LoadXML
// with its parse), and a bare InternetReadFile loop over the same server, once with the
// transfer's buffer size and once with 1 MiB reads. Only public operations of the transfer
// code are used. The caller notes the machine's load (tools/bench-answer-read.sh does).
//
//   tools/wine-run.sh build/bin/bench_answer_read.exe [rounds, default 5]
#include <winsock2.h>
#include <windows.h>
#include <wininet.h>

#include "app/CKorvaZELApp.h"
#include "support/LoopbackListener.h"
#include "zel/CKvTransferBounds.h"
#include "zel/KvHttpFile.h"
#include "zel/KvSettings.h"
#include "zel/KvXmlLimits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr ULONGLONG kBound = kDefaultMaxXmlAnswerBytes;   // the setting's default: 16 MiB
constexpr DWORD kTimeoutMs = 120000;                      // far beyond the work: only a hang ends a run

// ---- the server --------------------------------------------------------------------------------

// Answers every request, after reading its headers and announced body, with one XML document of
// the bound's size: with its length announced, or ended by closing the connection. A thread per
// connection, so that a request the client leaves open holds no later one.
class AnswerServer
{
public:
    explicit AnswerServer(ULONGLONG size) : m_document(BuildDocument(size))
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Accept(); });
    }
    ~AnswerServer()
    {
        m_stop = true;
        m_thread.join();
        for (std::thread& client : m_clients)
            client.join();
        ::closesocket(m_listener);
        ::WSACleanup();
    }
    int Port() const { return m_port; }
    void AnnounceLength(bool announce) { m_announce = announce; }
    ULONGLONG Size() const { return m_document.size(); }

private:
    static std::string BuildDocument(ULONGLONG size)
    {
        const std::string head = "<rsp stat=\"ok\"><photoid>7</photoid>";
        const std::string tail = "</rsp>";
        std::string document = head;
        document.append(static_cast<size_t>(size - head.size() - tail.size()), ' ');
        return document + tail;
    }
    void Accept()
    {
        for (;;) {
            const SOCKET client = AcceptUnlessStopped(m_listener, m_stop);
            if (client == INVALID_SOCKET)
                return;
            std::lock_guard<std::mutex> hold(m_lock);
            m_clients.emplace_back([this, client] { Serve(client); });
        }
    }
    void Serve(SOCKET client)
    {
        std::vector<char> buffer(1 << 16);
        std::string head;
        size_t end = std::string::npos;
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const int got = ::recv(client, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (got <= 0) {
                ::closesocket(client);
                return;
            }
            head.append(buffer.data(), static_cast<size_t>(got));
        }
        std::string lower(head, 0, end);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
        const size_t at = lower.find("content-length:");
        const ULONGLONG wanted = at == std::string::npos ? 0 : strtoull(lower.c_str() + at + 15, nullptr, 10);
        for (ULONGLONG body = head.size() - end - 4; body < wanted;) {
            const int got = ::recv(client, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (got <= 0)
                break;
            body += static_cast<ULONGLONG>(got);
        }
        std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
        if (m_announce)
            answer += "Content-Length: " + std::to_string(m_document.size()) + "\r\n";
        answer += "Connection: close\r\n\r\n";
        bool ok = ::send(client, answer.data(), static_cast<int>(answer.size()), 0) > 0;
        for (size_t sent = 0; ok && sent < m_document.size();) {
            const int piece = static_cast<int>(std::min<size_t>(m_document.size() - sent, 1 << 20));
            const int put = ::send(client, m_document.data() + sent, piece, 0);
            ok = put > 0;
            sent += ok ? static_cast<size_t>(put) : 0;
        }
        ::shutdown(client, SD_SEND);
        while (::recv(client, buffer.data(), static_cast<int>(buffer.size()), 0) > 0) {
        }
        ::closesocket(client);
    }

    const std::string m_document;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_announce{true};
    std::mutex m_lock;
    std::vector<std::thread> m_clients;
    std::thread m_thread;
};

// ---- the readers -----------------------------------------------------------------------------

class CBenchHttpFile final : public CKvHttpFile
{
public:
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override { return KvDestroy(this, flags); }
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile*, BYTE, BYTE) override { return S_OK; }
};

std::wstring Url(int port, const wchar_t* path)
{
    return L"http://127.0.0.1:" + std::to_wstring(port) + path;
}

// A GET read to its end with InternetReadFile into one buffer of the bound's size.
ULONGLONG ReadBare(int port, DWORD readSize)
{
    ULONGLONG total = 0;
    HINTERNET session = ::InternetOpenW(L"bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = ::InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr,
                                              nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = ::HttpOpenRequestW(connection, L"GET", L"/bare.xml", nullptr, nullptr, nullptr,
                                           INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD
                                               | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI,
                                           0);
    DWORD timeout = kTimeoutMs;
    if (request)
        ::InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    if (request && ::HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
        std::vector<char> answer(static_cast<size_t>(kBound) + readSize);
        DWORD got = 0;
        while (::InternetReadFile(request, answer.data() + total, readSize, &got) && got != 0) {
            total += got;
            if (total > kBound)
                break;
        }
    }
    ::InternetCloseHandle(request);
    ::InternetCloseHandle(connection);
    ::InternetCloseHandle(session);
    return total;
}

// The module's own XMLHTTP request object, as LoadXML gets it, within the bounds LoadXML sets:
// the answer read, not parsed.
ULONGLONG ReadXmlHttp(int port)
{
    const CKvHttpFile::XmlHttpSource source = CKvHttpFile::SetXmlHttpSource(nullptr);   // the default
    CKvHttpFile::SetXmlHttpSource(source);
    CComPtr<IXMLHTTPRequest> request;
    if (FAILED(source(request)) || !request)
        return 0;
    const CKvTransferBounds bounds(::GetTickCount64() + kTimeoutMs, kBound);
    VARIANT async, empty;
    ::VariantInit(&async);
    ::VariantInit(&empty);
    async.vt = VT_BOOL;
    async.boolVal = VARIANT_FALSE;
    BSTR method = ::SysAllocString(L"GET");
    BSTR url = ::SysAllocString(Url(port, L"/xmlhttp.xml").c_str());
    HRESULT hr = request->open(method, url, async, empty, empty);
    ::SysFreeString(method);
    ::SysFreeString(url);
    if (SUCCEEDED(hr))
        hr = request->send(empty);
    VARIANT body;
    ::VariantInit(&body);
    ULONGLONG total = 0;
    if (SUCCEEDED(hr) && SUCCEEDED(request->get_responseBody(&body)) && body.vt == (VT_ARRAY | VT_UI1)
        && body.parray)
        total = body.parray->rgsabound[0].cElements;
    ::VariantClear(&body);
    return total;
}

// These answer the bound's size when the operation succeeded, else 0.
CBenchHttpFile* g_pFile = nullptr;
CString g_upload;   // the file the uploads send

ULONGLONG ReadPostFileAnswer(int port, ULONGLONG size)
{
    g_pFile->ResetRequest();
    CString url(Url(port, L"/upload").c_str());
    CString path(g_upload);
    CComPtr<IStream> answer;
    if (g_pFile->PostFile(url, path, &answer, TRUE, CString(L"multipart/form-data"), 0) != S_OK || !answer)
        return 0;
    STATSTG stat = {};
    return SUCCEEDED(answer->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == size ? size : 0;
}

ULONGLONG ReadUploadAnswer(int port, ULONGLONG size)
{
    g_pFile->ResetRequest();
    CString url(Url(port, L"/upload").c_str());
    CString path(g_upload);
    CComPtr<IXMLDOMDocument> document;
    return g_pFile->Upload(url, path, &document, TRUE, CString(L"multipart/form-data"), 0) == S_OK && document
               ? size
               : 0;
}

ULONGLONG ReadLoadXml(int port, ULONGLONG size)
{
    CString url(Url(port, L"/loadxml.xml").c_str());
    CComPtr<IXMLDOMDocument> document;
    return g_pFile->LoadXML(url, &document, 0) == S_OK && document ? size : 0;
}

// ---- measuring ------------------------------------------------------------------------------

struct Reader {
    const char* name;
    std::function<ULONGLONG()> read;
    std::vector<double> megabytesPerSecond;   // 0 for a run that failed
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Rounds of all readers back to back, the order turning from round to round; the figures are
// each reader's best and median, and its median ratio to the bare loop of the same round
// (neighbours in time see the same load).
void Compare(AnswerServer& server, bool announced, int rounds)
{
    server.AnnounceLength(announced);
    const int port = server.Port();
    const ULONGLONG size = server.Size();
    const DWORD buffer = static_cast<DWORD>(GetTransferBufferSize());
    std::vector<Reader> readers = {
        {"bare InternetReadFile loop, transfer buffer", [&] { return ReadBare(port, buffer); }, {}},
        {"bare InternetReadFile loop, 1 MiB reads", [&] { return ReadBare(port, 1 << 20); }, {}},
        {"upload answer (PostFile, stream)", [&] { return ReadPostFileAnswer(port, size); }, {}},
        {"upload answer parsed (Upload)", [&] { return ReadUploadAnswer(port, size); }, {}},
        {"XML request object (send, body)", [&] { return ReadXmlHttp(port); }, {}},
        {"XML answer parsed (LoadXML)", [&] { return ReadLoadXml(port, size); }, {}},
    };
    std::vector<std::vector<double>> toBare(readers.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> figures(readers.size());
        for (size_t i = 0; i < readers.size(); ++i) {
            const size_t which = (round + i) % readers.size();
            const auto start = Clock::now();
            const ULONGLONG read = readers[which].read();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            figures[which] = read == size ? static_cast<double>(size) / seconds / 1e6 : 0.0;
            readers[which].megabytesPerSecond.push_back(figures[which]);
        }
        for (size_t which = 0; which < readers.size(); ++which)
            if (figures[0] > 0)
                toBare[which].push_back(figures[which] / figures[0]);
    }
    std::printf("answer of %llu bytes, length %s, transfer buffer %lu bytes, %d rounds\n", size,
                announced ? "announced" : "not announced (connection closed)", static_cast<unsigned long>(buffer),
                rounds);
    std::printf("  %-46s %9s %9s %8s %s\n", "reader", "best MB/s", "med MB/s", "x bare", "failed runs");
    for (size_t which = 0; which < readers.size(); ++which) {
        const std::vector<double>& runs = readers[which].megabytesPerSecond;
        const auto failed = std::count(runs.begin(), runs.end(), 0.0);
        std::printf("  %-46s %9.1f %9.1f %8.3f %d\n", readers[which].name, *std::max_element(runs.begin(), runs.end()),
                    Median(runs), Median(toBare[which]), static_cast<int>(failed));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // Settings in a profile of the benchmark's own, removed at the end.
        CKorvaZELApp app;
        app.SetRegistryKey(L"KorvaBench");
        app.SetProfileName(L"KorvaZEL");
        SetInternetTimeout(static_cast<int>(kTimeoutMs));
        const KvXmlLimits limits = {kTimeoutMs, kBound};
        OverrideXmlLimits(&limits);

        wchar_t folder[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, folder);
        g_upload = CString(folder) + L"kv_bench_answer_upload.bin";
        const HANDLE file = ::CreateFileW(g_upload, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                          nullptr);
        DWORD written = 0;
        ::WriteFile(file, "photo", 5, &written, nullptr);
        ::CloseHandle(file);

        AnswerServer server(kBound);
        g_pFile = new CBenchHttpFile;
        Compare(server, true, rounds);
        Compare(server, false, rounds);
        g_pFile->Release();

        ::DeleteFileW(g_upload);
        OverrideXmlLimits(nullptr);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorvaBench");
    }
    ::CoUninitialize();
    return 0;
}
