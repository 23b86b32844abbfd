/*
 * Runs a Python HTTP service as a separate process for the life of the object and talks to it over
 * loopback. The constructor starts it and polls a port file until a port number can be read from
 * it; that number in m_port is what the other methods build on, and 0 makes the requests return an
 * empty string. Control and InjectFault go through Request, which uses WinINet, while
 * ControlOnOwnConnection uses a plain socket. The destructor asks the service to quit and removes
 * the port file.
 */
#include <winsock2.h>   // before windows.h, which the header brings

#include "support/StandInService.h"
#include "support/TestTimes.h"

#include <wininet.h>

#include <cstdio>
#include <fstream>

#ifndef KV_SOURCE_DIR
#error "KV_SOURCE_DIR names the source tree"
#endif

namespace {

// Wine maps the Unix root to drive Z:.
std::wstring UnixToWindows(const std::wstring& unixPath)
{
    // For example /tmp/a.port becomes Z:\tmp\a.port. The path must be absolute, as the drive is
    // simply put in front.
    std::wstring path = L"Z:" + unixPath;
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// Closes the handle at scope exit. Handles declared one after another close in reverse, so a
// request goes before its connection and the connection before its session.
struct InternetHandle {
    HINTERNET handle;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    ~InternetHandle() { if (handle) ::InternetCloseHandle(handle); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

} // namespace

StandInService::StandInService(const std::wstring& arguments)
{
    static LONG counter = 0;
    wchar_t name[96];
    // The process id separates test processes running side by side, and the counter separates
    // instances within one process.
    _snwprintf(name, 96, L"/tmp/kv-standin-%lu-%ld.port", ::GetCurrentProcessId(),
               ::InterlockedIncrement(&counter));
    m_portFile = name;
    // The service gets the Unix form of the name, this process uses the Windows form. A file left
    // under the same name is deleted before the start, or its old port would be taken for the new
    // one.
    const std::wstring portFileWin = UnixToWindows(m_portFile);
    ::DeleteFileW(portFileWin.c_str());

    // Wine runs a Unix executable named by a Windows path as a Unix process.
    std::wstring command = L"Z:\\usr\\bin\\python3 " + std::wstring(KV_SOURCE_DIR) +
                           L"/tools/flickr_standin.py --lifetime 300 --port-file " + m_portFile;
    // Appended unquoted, so spaces split the text into several arguments.
    if (!arguments.empty())
        command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return;
    // Closing these handles does not end the process; it runs on until it is told to quit or ends
    // by itself.
    if (process.hThread)
        ::CloseHandle(process.hThread);
    if (process.hProcess)
        ::CloseHandle(process.hProcess);

    // A cold interpreter on a busy machine may take seconds.
    kvtest::WaitUntil([&] {
        // Opened anew at each poll: while the file is missing or still empty the extraction fails
        // and the wait goes on.
        std::ifstream in(portFileWin.c_str());
        int port = 0;
        if (in >> port)
            m_port = port;
        return m_port != 0;
    });
}

StandInService::~StandInService()
{
    if (m_port)
        Control(L"/control/quit");
    ::DeleteFileW(UnixToWindows(m_portFile).c_str());
}

std::wstring StandInService::Url(const std::wstring& path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
}

std::string StandInService::Control(const std::wstring& pathAndQuery) const
{
    return Request(L"GET", pathAndQuery, std::string());
}

// Bypasses WinINet, so its limit on connections per server and its kept-alive connections have no
// part in this request. The path is narrowed character by character and must therefore be plain
// ASCII, with anything else already percent-encoded.
std::string StandInService::ControlOnOwnConnection(const std::wstring& pathAndQuery) const
{
    if (!m_port)
        return std::string();
    WSADATA data;
    // Winsock counts its startups, so this pair with WSACleanup leaves other users in the process
    // undisturbed.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return std::string();
    std::string answer;
    const SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connection != INVALID_SOCKET) {
        // Limits each single recv to ten seconds, not the whole answer; without it a silent
        // service would block the test for good.
        const DWORD timeoutMs = 10000;
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                     sizeof(timeoutMs));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = ::htons(static_cast<u_short>(m_port));
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        // HTTP/1.0: the service closes the connection after its answer.
        const std::string request = "GET " + std::string(pathAndQuery.begin(), pathAndQuery.end()) +
                                    " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            ::send(connection, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
            char buffer[8192];
            int read = 0;
            // Ends with 0 when the service closes the connection, or with a negative value on
            // error or timeout; what arrived until then is kept.
            while ((read = ::recv(connection, buffer, sizeof(buffer), 0)) > 0)
                answer.append(buffer, static_cast<size_t>(read));
        }
        ::closesocket(connection);
    }
    ::WSACleanup();
    // Cuts off the status line and headers at the first blank line, whose four characters are
    // skipped. With no blank line, as after a failed connect, the result is empty.
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

void StandInService::InjectFault(const std::string& json) const
{
    Request(L"POST", L"/control/fault", json);
}

// Returns the body whatever the HTTP status, so the text of an error answer comes back like any
// other. An empty string means either an empty body or a request that could not be made.
std::string StandInService::Request(const wchar_t* verb, const std::wstring& pathAndQuery,
                                    const std::string& body) const
{
    if (!m_port)
        return std::string();
    InternetHandle session(::InternetOpenW(L"StandInControl", INTERNET_OPEN_TYPE_DIRECT, nullptr,
                                           nullptr, 0));
    InternetHandle connection(::InternetConnectW(session.handle, L"127.0.0.1",
                                                 static_cast<INTERNET_PORT>(m_port), nullptr,
                                                 nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // The flags keep the WinINet cache out, so that a repeated GET reaches the service and is not
    // answered from an earlier reply.
    InternetHandle request(::HttpOpenRequestW(connection.handle, verb, pathAndQuery.c_str(),
                                              nullptr, nullptr, nullptr,
                                              INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE,
                                              0));
    // One check covers the three handles: a null session or connection makes the calls after it
    // fail and return null too.
    if (!request.handle)
        return std::string();
    if (!::HttpSendRequestW(request.handle, nullptr, 0,
                            body.empty() ? nullptr : const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size())))
        return std::string();
    std::string answer;
    char buffer[8192];
    DWORD read = 0;
    // A successful read of 0 bytes marks the end of the answer.
    while (::InternetReadFile(request.handle, buffer, sizeof(buffer), &read) && read > 0)
        answer.append(buffer, read);
    return answer;
}
