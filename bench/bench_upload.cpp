// Upload throughput of CKvHttpFile::PostFile to a loopback sink that discards the body, side by
// side with a bare WinINet send loop making the same calls with the same buffer, and the
// process's peak memory while a 1 GiB sparse file is sent.
//
//   tools/wine-run.sh build/bin/bench_upload.exe [MiB per run, default 256] [rounds, default 9]
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include "app/CKorvaZELApp.h"
#include "support/LoopbackListener.h"
#include "support/SparseFile.h"
#include "zel/KvHttpFile.h"
#include "zel/KvSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- the sink ----------------------------------------------------------------------------------

// Reads each request's headers and announced body in 1 MiB pieces, discards them and answers
// 200. One thread, one connection at a time.
class Sink
{
public:
    Sink()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Sink()
    {
        ::closesocket(m_listener);
        m_thread.join();
        ::WSACleanup();
    }
    int Port() const { return m_port; }
    unsigned long long Received() const { return m_received.load(); }

private:
    void Run()
    {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const SOCKET client = ::accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            Serve(client, buffer);
            ::closesocket(client);
        }
    }
    void Serve(SOCKET client, std::vector<char>& buffer)
    {
        std::string head;
        size_t end = std::string::npos;
        unsigned long long body = 0;
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const int got = ::recv(client, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (got <= 0)
                return;
            head.append(buffer.data(), static_cast<size_t>(got));
        }
        body = head.size() - end - 4;
        std::string lower(head, 0, end);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
        const size_t at = lower.find("content-length:");
        const unsigned long long wanted = at == std::string::npos ? 0 : strtoull(lower.c_str() + at + 15, nullptr, 10);
        while (body < wanted) {
            const int got = ::recv(client, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (got <= 0)
                return;
            body += static_cast<unsigned long long>(got);
        }
        m_received += body;
        static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n"
                                     "Connection: close\r\n\r\n<ok/>";
        ::send(client, answer, static_cast<int>(sizeof(answer) - 1), 0);
        ::shutdown(client, SD_SEND);
    }

    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<unsigned long long> m_received{0};
};

// ---- the three senders ------------------------------------------------------------------------

// Raw sockets with 1 MiB sends: what the sink takes when the sender costs nearly nothing.
bool SendRaw(int port, unsigned long long bytes)
{
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    const std::string head = "POST /sink HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(bytes) + "\r\n\r\n";
    ::send(s, head.data(), static_cast<int>(head.size()), 0);
    std::vector<char> buffer(1 << 20, 'r');
    unsigned long long sent = 0;
    while (sent < bytes) {
        const int piece = static_cast<int>(std::min<unsigned long long>(buffer.size(), bytes - sent));
        const int put = ::send(s, buffer.data(), piece, 0);
        if (put <= 0)
            break;
        sent += static_cast<unsigned long long>(put);
    }
    char answer[256];
    while (::recv(s, answer, sizeof(answer), 0) > 0) {
    }
    ::closesocket(s);
    return sent == bytes;
}

// The same WinINet calls as the upload makes, without anything around them.
bool SendBare(int port, const wchar_t* path, DWORD bufferSize, DWORD timeout)
{
    bool ok = false;
    HINTERNET session = ::InternetOpenW(L"bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = ::InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                              INTERNET_SERVICE_HTTP, 0, 1);
    HINTERNET request = ::HttpOpenRequestW(connection, L"POST", L"/bare", nullptr, nullptr, nullptr,
                                           INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT, 1);
    if (request && timeout != 0) {
        ::InternetSetOptionW(request, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
        ::InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    }
    const HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(file, &size);
    wchar_t header[64];
    _snwprintf(header, 64, L"Content-Length: %d\r\n", static_cast<int>(size.QuadPart));
    if (request && ::HttpAddRequestHeadersW(request, header, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW)) {
        INTERNET_BUFFERSW buffers = {};
        buffers.dwStructSize = sizeof(buffers);
        buffers.dwBufferTotal = static_cast<DWORD>(size.QuadPart);
        if (::HttpSendRequestExW(request, &buffers, nullptr, HSR_INITIATE, 1)) {
            std::vector<BYTE> buffer(bufferSize, 0);
            DWORD read = 0;
            ok = true;
            while (ok && ::ReadFile(file, buffer.data(), bufferSize, &read, nullptr) && read != 0) {
                DWORD written = 0;
                ok = ::InternetWriteFile(request, buffer.data(), read, &written) && written == read;
            }
            ok = ok && ::HttpEndRequestW(request, nullptr, 0, 1);
            char answer[256];
            DWORD got = 0;
            while (ok && ::InternetReadFile(request, answer, sizeof(answer), &got) && got != 0) {
            }
        }
    }
    ::CloseHandle(file);
    ::InternetCloseHandle(request);
    ::InternetCloseHandle(connection);
    ::InternetCloseHandle(session);
    return ok;
}

class CBenchHttpFile final : public CKvHttpFile
{
public:
    void* STDMETHODCALLTYPE ScalarDeletingDestructor(unsigned int flags) override { return KvDestroy(this, flags); }
    HRESULT STDMETHODCALLTYPE OnUploadProgress(CKvHttpFile*, BYTE, BYTE) override
    {
        ++calls;
        return S_OK;
    }
    int calls = 0;
};

// The transfer object lives as long as the community object does: made once, outside the timing.
CBenchHttpFile* g_pUpload = nullptr;

bool SendPostFile(int port, const wchar_t* path, bool multipart)
{
    g_pUpload->ResetRequest();
    CString url;
    url.Format(L"http://127.0.0.1:%d/postfile", port);
    CString file(path);
    return g_pUpload->PostFile(url, file, nullptr, multipart ? TRUE : FALSE, CString(L"multipart/form-data"), 0) == S_OK;
}

// ---- measuring ------------------------------------------------------------------------------

std::wstring TempSparseFile(const wchar_t* name, unsigned long long size)
{
    wchar_t folder[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name;
    MakeSparseFile(path, size);
    return path;
}

// CPU time of the calling thread, in seconds: the sender's own work, which the load of other
// processes on the machine disturbs far less than the wall clock.
double ThreadSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0.0;
    auto units = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(units(kernel) + units(user)) / 1e7;
}

struct Run {
    double megabytesPerSecond = 0.0;
    double cpuMicrosecondsPerMiB = 0.0;
};

template <typename Send>
Run Measure(unsigned long long bytes, Send send)
{
    const auto start = Clock::now();
    const double cpuStart = ThreadSeconds();
    if (!send())
        return Run();
    const double cpu = ThreadSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double mib = static_cast<double>(bytes) / (1 << 20);
    return Run{static_cast<double>(bytes) / seconds / 1e6, cpu * 1e6 / mib};
}

template <typename Send>
double MegabytesPerSecond(unsigned long long bytes, Send send)
{
    return Measure(bytes, send).megabytesPerSecond;
}

struct Memory {
    double privateMiB;
    double peakPrivateMiB;
    double workingSetMiB;
    double peakWorkingSetMiB;
};

Memory ProcessMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    const double mib = 1024.0 * 1024.0;
    return {counters.PagefileUsage / mib, counters.PeakPagefileUsage / mib, counters.WorkingSetSize / mib,
            counters.PeakWorkingSetSize / mib};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Rounds of three runs back to back, in turns; the machine is shared, so the figures are the best run of
// each sender and the median of the ratios within a round (neighbours see the same load).
void CompareAt(int port, const std::wstring& path, unsigned long long bytes, DWORD bufferSize, int rounds)
{
    SetInternetBufferSize(static_cast<int>(bufferSize));
    double best[3] = {};
    std::vector<double> cpu[3];
    std::vector<double> toBare;
    std::vector<double> toTimed;
    for (int round = 0; round < rounds; ++round) {
        // The order turns from round to round, so that no sender always runs first.
        Run runs[3];
        for (int i = 0; i < 3; ++i) {
            const int which = (round + i) % 3;
            runs[which] = Measure(bytes, [&] {
                return which == 2 ? SendPostFile(port, path.c_str(), false)
                                  : SendBare(port, path.c_str(), bufferSize, which == 1 ? 20000 : 0);
            });
        }
        for (int which = 0; which < 3; ++which) {
            best[which] = std::max(best[which], runs[which].megabytesPerSecond);
            cpu[which].push_back(runs[which].cpuMicrosecondsPerMiB);
        }
        if (runs[0].megabytesPerSecond > 0 && runs[1].megabytesPerSecond > 0) {
            toBare.push_back(runs[2].megabytesPerSecond / runs[0].megabytesPerSecond);
            toTimed.push_back(runs[2].megabytesPerSecond / runs[1].megabytesPerSecond);
        }
    }
    std::printf("buffer %4lu KiB, best MB/s: bare WinINet loop %7.1f, the same with request time-outs %7.1f, "
                "PostFile %7.1f; median ratio PostFile/bare %.3f, PostFile/bare with time-outs %.3f\n",
                static_cast<unsigned long>(bufferSize / 1024), best[0], best[1], best[2], Median(toBare),
                Median(toTimed));
    std::printf("                 sender's CPU, median us per MiB: bare %7.1f, with time-outs %7.1f, PostFile %7.1f\n",
                Median(cpu[0]), Median(cpu[1]), Median(cpu[2]));
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned long long mib = argc > 1 ? strtoull(argv[1], nullptr, 10) : 256;
    const int rounds = argc > 2 ? atoi(argv[2]) : 9;
    const unsigned long long bytes = mib << 20;

    // Settings in a profile of the benchmark's own, removed at the end.
    CKorvaZELApp app;
    app.SetRegistryKey(L"KorvaBench");
    app.SetProfileName(L"KorvaZEL");

    Sink sink;
    const auto made = Clock::now();
    g_pUpload = new CBenchHttpFile;
    std::printf("transfer object made in %.1f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - made).count());
    const Memory idle = ProcessMemory();

    // Peak memory first: the peak counters only grow.
    const std::wstring gib = TempSparseFile(L"kv_bench_1gib.bin", 1ULL << 30);
    SetInternetBufferSize(32768);
    const bool sentGib = SendPostFile(sink.Port(), gib.c_str(), true);
    const Memory after = ProcessMemory();
    ::DeleteFileW(gib.c_str());
    std::printf("1 GiB sparse file through PostFile: %s; private bytes idle %.1f MiB, peak %.1f MiB (+%.1f MiB); "
                "working set idle %.1f MiB, peak %.1f MiB (+%.1f MiB)\n",
                sentGib ? "sent" : "FAILED", idle.privateMiB, after.peakPrivateMiB,
                after.peakPrivateMiB - idle.privateMiB, idle.workingSetMiB, after.peakWorkingSetMiB,
                after.peakWorkingSetMiB - idle.workingSetMiB);

    double raw = 0.0;
    for (int round = 0; round < rounds; ++round)
        raw = std::max(raw, MegabytesPerSecond(bytes, [&] { return SendRaw(sink.Port(), bytes); }));
    std::printf("sink alone (raw socket, 1 MiB sends), best of %d: %.1f MB/s\n", rounds, raw);

    const std::wstring path = TempSparseFile(L"kv_bench_upload.bin", bytes);
    std::printf("%llu MiB per run, %d rounds\n", mib, rounds);
    CompareAt(sink.Port(), path, bytes, 32768, rounds);
    CompareAt(sink.Port(), path, bytes, 262144, rounds);
    ::DeleteFileW(path.c_str());

    g_pUpload->Release();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorvaBench");
    return 0;
}
