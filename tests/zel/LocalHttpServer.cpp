#include "LocalHttpServer.h"

#include "support/LoopbackListener.h"

LocalHttpServer::LocalHttpServer(std::string reply, After after) : m_reply(std::move(reply)), m_after(after)
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    int port = 0;
    m_listener = ListenOnLoopback(port);
    if (port == 0)
        return;
    m_port = port;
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
    for (SOCKET client; (client = AcceptUnlessStopped(m_listener, m_stop)) != INVALID_SOCKET;)
        Handle(client);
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
