/*
 * Plays an HTTP server on loopback whose answers follow prepared shapes. The accepting thread
 * gives each connection a shape and a thread, which reads the request up to its blank line without
 * looking at what it asks for, sends the headers, and then sends the body or drips an unfinished
 * line. Writes go through SendAll, which gives up once m_stop is set; the other waiting loops
 * check that flag too. The counters are atomic because tests read them while connections are being
 * served.
 */
#include "ShapedAnswerServer.h"

#include "support/LoopbackListener.h"

#include <algorithm>

ShapedAnswerServer::Shape ShapedAnswerServer::Garbage()
{
    Shape shape;
    shape.head = "this is no XML <<<";
    return shape;
}

ShapedAnswerServer::Shape ShapedAnswerServer::Document(ULONGLONG size, Framing framing)
{
    Shape shape;
    shape.framing = framing;
    shape.head = "<rsp stat=\"ok\">";
    shape.tail = "</rsp>";
    // Guards the unsigned subtraction: head and tail take 15 + 6 = 21 bytes, so 200 leaves 179
    // blanks, while a size of 21 or less gives no fill and a document of 21 bytes.
    shape.fill = size > shape.head.size() + shape.tail.size() ? size - shape.head.size() - shape.tail.size() : 0;
    return shape;
}

ShapedAnswerServer::ShapedAnswerServer(std::vector<Shape> shapes) : m_shapes(std::move(shapes))
{
    WSADATA data;
    // m_port stays 0 on each early return, so IsRunning reports false. An empty list must stop
    // here, as Accept computes size() - 1.
    if (m_shapes.empty() || ::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    int port = 0;
    m_listener = ListenOnLoopback(port);
    if (m_listener == INVALID_SOCKET || port == 0)
        return;
    m_port = port;
    m_thread = std::thread([this] { Accept(); });
}

ShapedAnswerServer::~ShapedAnswerServer()
{
    // The flag comes first, or the joins could wait on a drip. The accepting thread is joined
    // before the clients, so m_clients no longer grows while it is walked.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (std::thread& client : m_clients)
        client.join();
    if (m_listener != INVALID_SOCKET) {
        ::closesocket(m_listener);
        ::WSACleanup();
    }
}

std::wstring ShapedAnswerServer::Url(const std::wstring& path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
}

void ShapedAnswerServer::Accept()
{
    for (;;) {
        const SOCKET client = AcceptUnlessStopped(m_listener, m_stop);
        if (client == INVALID_SOCKET)
            return;
        // With two shapes, connections 0, 1 and 2 get shapes 0, 1 and 1. This counts connections,
        // also those that never send a full request.
        const size_t index = std::min<size_t>(static_cast<size_t>(m_requests++), m_shapes.size() - 1);
        std::lock_guard<std::mutex> hold(m_lock);
        m_clients.emplace_back([this, client, shape = m_shapes[index]] { Serve(client, shape); });
    }
}

// The socket is non-blocking: a client that neither reads nor closes must not hold the server
// when the test ends.
bool ShapedAnswerServer::SendAll(SOCKET client, const char* data, size_t size)
{
    while (size > 0 && !m_stop) {
        const int sent = ::send(client, data, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
        if (sent == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(client, &writable);
            timeval wait = {0, 20000};
            ::select(0, nullptr, &writable, nullptr, &wait);
            continue;
        }
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return size == 0;
}

void ShapedAnswerServer::Serve(SOCKET client, Shape shape)
{
    ++m_open;
    u_long nonBlocking = 1;
    ::ioctlsocket(client, FIONBIO, &nonBlocking);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
        const int read = ::recv(client, buffer, sizeof(buffer), 0);
        if (read == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            ::Sleep(5);
            continue;
        }
        if (read <= 0)
            break;
        request.append(buffer, static_cast<size_t>(read));
    }
    std::string head = "HTTP/1.1 " + std::to_string(shape.status) + " Status\r\nContent-Type: text/xml\r\n";
    const ULONGLONG length = shape.head.size() + shape.fill + shape.tail.size();
    // An endless body has no length to announce. With Framing::Close neither header is sent and
    // the end of the connection ends the body.
    if (shape.framing == Framing::Length && !shape.endless)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    if (shape.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n\r\n";
    if (shape.dripHeaders || shape.dripChunkSize) {
        // A line that never ends: a header "X-Drip: " of blanks, or a chunk size of zeros.
        if (shape.dripHeaders) {
            // Takes off the blank line's CRLF, so the header block stays open and the blanks
            // extend X-Drip.
            head.resize(head.size() - 2);
            head += "X-Drip: ";
        }
        const ULONGLONG started = ::GetTickCount64();
        for (size_t i = 0; !m_stop && ::GetTickCount64() - started < kLongestDripMs; ++i) {
            if (!SendAll(client, i < head.size() ? &head[i] : (shape.dripHeaders ? " " : "0"), 1))
                break;
            // For a dripped chunk size the headers go out without pauses and only the zeros are
            // slowed.
            if (i >= head.size() || shape.dripHeaders)
                ::Sleep(shape.dripMs);
        }
    } else if (SendAll(client, head.data(), head.size())) {
        SendBody(client, shape, ::GetTickCount64());
    }
    ::shutdown(client, SD_SEND);
    ::closesocket(client);
    --m_open;
}

bool ShapedAnswerServer::SendBody(SOCKET client, const Shape& shape, ULONGLONG started)
{
    const bool chunked = shape.framing == Framing::Chunked;
    // One piece of the body as sent: in a chunk of its own when chunked.
    auto piece = [&](const char* data, size_t size) {
        // A chunk of size zero would end a chunked body, so an empty head or tail sends nothing.
        if (size == 0)
            return true;
        if (chunked) {
            char size_line[24];
            _snprintf(size_line, sizeof(size_line), "%zx\r\n", size);
            if (!SendAll(client, size_line, strlen(size_line)))
                return false;
        }
        if (!SendAll(client, data, size) || (chunked && !SendAll(client, "\r\n", 2)))
            return false;
        m_sent += size;
        return true;
    };
    auto bytes = [&](const std::string& text) {
        if (shape.dripMs == 0)
            return piece(text.data(), text.size());
        for (char c : text) {
            if (m_stop || ::GetTickCount64() - started > kLongestDripMs || !piece(&c, 1))
                return false;
            ::Sleep(shape.dripMs);
        }
        return true;
    };
    if (!bytes(shape.head))
        return false;
    if (shape.dripMs != 0) {
        for (ULONGLONG i = 0; shape.endless || i < shape.fill; ++i)
            if (!bytes(" "))
                return false;
    } else {
        // One block of 1 MiB is sent again and again, so a large fill takes no more memory. 2.5
        // MiB go out as 1, 1 and 0.5 MiB; an endless fill stops only when a send fails.
        const std::string blanks(1 << 20, ' ');
        for (ULONGLONG left = shape.fill; shape.endless || left > 0;) {
            const size_t size = static_cast<size_t>(shape.endless ? blanks.size() : std::min<ULONGLONG>(left, blanks.size()));
            if (!piece(blanks.data(), size))
                return false;
            if (!shape.endless)
                left -= size;
        }
    }
    if (!bytes(shape.tail))
        return false;
    return !chunked || SendAll(client, "0\r\n\r\n", 5);
}
