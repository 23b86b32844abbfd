#include "LocalHttpServer.h"

LocalHttpServer::LocalHttpServer(std::string reply, After after) : m_reply(std::move(reply)), m_after(after)
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof(address);
    if (m_listener == INVALID_SOCKET || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (SOCKET held : m_held)
        ::closesocket(held);
    if (m_listener != INVALID_SOCKET)
        ::closesocket(m_listener);
    ::WSACleanup();
}

std::wstring LocalHttpServer::Url(const std::wstring& path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
}

std::string LocalHttpServer::Answer(int status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: text/xml\r\n" + headers + "\r\n" + body;
}

void LocalHttpServer::Serve()
{
    while (!m_stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listener, &readable);
        timeval wait = {0, 20000};
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        const SOCKET client = ::accept(m_listener, nullptr, nullptr);
        if (client != INVALID_SOCKET)
            Handle(client);
    }
}

void LocalHttpServer::Handle(SOCKET client)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
        const int read = ::recv(client, buffer, sizeof(buffer), 0);
        if (read <= 0)
            break;
        request.append(buffer, static_cast<size_t>(read));
    }
    ++m_requests;
    if (!m_reply.empty())
        ::send(client, m_reply.data(), static_cast<int>(m_reply.size()), 0);
    if (m_after == After::Hold || m_reply.empty()) {
        m_held.push_back(client);
    } else {
        ::shutdown(client, SD_SEND);
        ::closesocket(client);
    }
}
