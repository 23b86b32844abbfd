#include "RecordingServer.h"

#include "support/LoopbackListener.h"

#include <chrono>
#include <cstdlib>

namespace {

bool RecvSome(SOCKET socket, std::string& into)
{
    char chunk[65536];
    const int got = ::recv(socket, chunk, sizeof(chunk), 0);
    if (got <= 0)
        return false;
    into.append(chunk, static_cast<size_t>(got));
    return true;
}

size_t ContentLength(const std::string& head)
{
    std::string lower(head);
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return static_cast<size_t>(strtoull(head.c_str() + at + 17, nullptr, 10));
}

} // namespace

std::string RecordingServer::Request::Header(const std::string& name) const
{
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && _stricmp(line.substr(0, colon).c_str(), name.c_str()) == 0) {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            return line.substr(value);
        }
        at = end;
    }
    return std::string();
}

RecordingServer::RecordingServer()
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = ListenOnLoopback(m_port);
    if (m_port == 0)
        return;
    m_thread = std::thread([this] { Run(); });
}

RecordingServer::~RecordingServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    ::closesocket(m_listener);
    if (m_thread.joinable())
        m_thread.join();
    ::WSACleanup();
}

std::wstring RecordingServer::Url(const std::wstring& path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
}

RecordingServer::Reply RecordingServer::Answer(int status, const std::string& body, const std::string& type,
                                               const std::string& extraHeaders)
{
    Reply reply;
    reply.raw = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + type
                + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n"
                + extraHeaders + "\r\n" + body;
    return reply;
}

void RecordingServer::Queue(const Reply& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies.push_back(reply);
}

std::vector<RecordingServer::Request> RecordingServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

bool RecordingServer::WaitForRequests(size_t count) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_requests.size() >= count; });
}

RecordingServer::Reply RecordingServer::NextReply()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_replies.empty())
        return Answer(200, "<ok/>");
    Reply reply = m_replies.front();
    m_replies.pop_front();
    return reply;
}

void RecordingServer::Run()
{
    for (;;) {
        const SOCKET client = ::accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;   // the listener was closed
        Serve(client);
        ::closesocket(client);
    }
}

void RecordingServer::Serve(SOCKET client)
{
    // No client holds the server longer than this, whatever it does.
    const DWORD timeout = 10000;
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    const Reply reply = NextReply();
    std::string received;
    size_t headEnd = std::string::npos;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos)
        if (!RecvSome(client, received))
            return;
    Request request;
    request.head = received.substr(0, headEnd + 2);
    request.body = received.substr(headEnd + 4);
    const size_t wanted = reply.closeAfterBody < ContentLength(request.head) ? reply.closeAfterBody
                                                                              : ContentLength(request.head);
    while (request.body.size() < wanted && RecvSome(client, request.body)) {
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(request);
    }
    m_changed.notify_all();
    if (reply.closeAfterBody != std::string::npos)
        return;
    if (reply.stall) {
        // Hold the connection open without a word until the client gives up or the test ends.
        std::string more;
        while (RecvSome(client, more)) {
        }
        return;
    }
    size_t sent = 0;
    while (sent < reply.raw.size()) {
        const int put = ::send(client, reply.raw.data() + sent, static_cast<int>(reply.raw.size() - sent), 0);
        if (put <= 0)
            return;
        sent += static_cast<size_t>(put);
    }
    ::shutdown(client, SD_SEND);
}
