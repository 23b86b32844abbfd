/*
 * Runs an HTTP server on one accept thread plus one thread for each connection, while the test's
 * thread queues replies and reads what was recorded. A connection thread reads a request head,
 * takes the next reply, reads the body as far as that reply allows, records the request and only
 * then answers. The lock guards the queue, the requests, the open clients and the stop flag, and
 * the condition variable announces both new requests and the stop. Replies must be queued before
 * the request they are meant for is sent.
 */
#include "RecordingServer.h"

#include "support/LoopbackListener.h"
#include "support/TestTimes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Searches a lower-case copy but reads the number from the original, as positions are the same in
// both. The 17 skips the line break and "content-length:", so "Content-Length: 12" gives 12.
// Without the header, or with no digits, the result is 0.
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
    // Starting at the first line break skips the request line. The head keeps the break after its
    // last header, so in a head of 25 bytes whose last break is at 23 the test 23 + 2 < 25 fails
    // and the loop ends.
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
    // Without a port no accept thread is started, and the destructor then finds nothing to join
    // there.
    if (m_port == 0)
        return;
    m_thread = std::thread([this] { Run(); });
}

RecordingServer::~RecordingServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the same lock as the walk over the clients. Run checks the flag under that
        // lock before it adds a client, so none can slip in after the walk.
        m_stopping = true;
        for (const SOCKET client : m_clients)
            ::shutdown(client, SD_BOTH);
    }
    m_changed.notify_all();
    ::closesocket(m_listener);
    // The accept thread goes first, because it is the one that adds to m_connections. The lock
    // must be free during the joins, since a connection thread needs it to take itself off the
    // list.
    if (m_thread.joinable())
        m_thread.join();
    for (std::thread& connection : m_connections)
        connection.join();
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
    // Content-Length covers the body alone, and extraHeaders is followed directly by the blank
    // line, so each header in it must end with its own line break.
    reply.raw = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + type
                + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n"
                + extraHeaders + "\r\n" + body;
    return reply;
}

RecordingServer::Reply RecordingServer::KeptAlive(int status, const std::string& body, const std::string& type)
{
    Reply reply;
    reply.raw = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: " + type
                + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
    // Serve goes by this flag and does not read the header text, so the two have to agree.
    reply.keepAlive = true;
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
    return m_changed.wait_for(guard, std::chrono::milliseconds(kvtest::kStepWaitMs), [&] { return m_requests.size() >= count; });
}

// One queue serves all connections: the reply goes to whichever request head is complete first.
RecordingServer::Reply RecordingServer::NextReply()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_replies.empty())
        return Answer(200, "<ok/>");
    Reply reply = m_replies.front();
    m_replies.pop_front();
    return reply;
}

bool RecordingServer::Stopping() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}

bool RecordingServer::Pause(DWORD milliseconds) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The wait yields true when the server stops, hence the negation: true means that the full
    // time has passed.
    return !m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

void RecordingServer::Run()
{
    for (int connection = 1;; ++connection) {
        const SOCKET client = ::accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;   // the listener was closed
        // Held until the thread is stored, so even a very short connection cannot try to take its
        // client off the list too early.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) {
            ::closesocket(client);
            return;
        }
        m_clients.push_back(client);
        // Each connection on a thread of its own: one kept open must not hold up the next.
        m_connections.emplace_back([this, client, connection] {
            Serve(client, connection);
            std::lock_guard<std::mutex> done(m_lock);
            // Removal and close share one lock, so the destructor cannot shut down a socket number
            // that has already been closed and perhaps reused.
            m_clients.erase(std::find(m_clients.begin(), m_clients.end(), client));
            ::closesocket(client);
        });
    }
}

void RecordingServer::Serve(SOCKET client, int connection)
{
    std::string received;   // what came and is not yet part of a request
    for (;;) {
        size_t headEnd = std::string::npos;
        while ((headEnd = received.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(client, received))
                return;
        Request request;
        request.connection = connection;
        // Keeps the line break of the last header and drops the blank line. What remains in
        // received is the start of the body or of a next request.
        request.head = received.substr(0, headEnd + 2);
        received.erase(0, headEnd + 4);
        const Reply reply = NextReply();
        // The reply is needed before the body because it can cut the reading short: closeAfterBody
        // 10 with a length of 100 reads 10 bytes, while the default reads all 100.
        const size_t wanted = std::min(reply.closeAfterBody, ContentLength(request.head));
        while (received.size() < wanted && Receive(client, received)) {
        }
        // Receive may have brought more than was wanted; the surplus stays in received for the
        // next request.
        const size_t taken = std::min(received.size(), wanted);
        request.body = received.substr(0, taken);
        received.erase(0, taken);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Recorded before the answer goes out, so a client that has its answer finds its
            // request in Requests(). A body that broke off is recorded as well.
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        if (request.body.size() < wanted || reply.closeAfterBody != std::string::npos)
            return;
        if (reply.stall) {
            // Hold the connection open without a word until the client gives up or the test ends.
            std::string more;
            while (Receive(client, more)) {
            }
            return;
        }
        if (!SendReply(client, reply))
            return;
        if (!reply.keepAlive) {
            ::shutdown(client, SD_SEND);
            return;
        }
    }
}

// No client holds the server longer than 10 s without a byte, whatever it does; a server that
// stops ends the wait at once.
bool RecordingServer::Receive(SOCKET client, std::string& into) const
{
    // Up to 200 waits of 50 ms each. The count starts anew with each call, so a client that keeps
    // sending is not cut off.
    for (int waited = 0; waited < 10000; waited += 50) {
        if (Stopping())
            return false;
        fd_set readable;
        // select overwrites the set with its result, so it has to be filled again for each round.
        FD_ZERO(&readable);
        FD_SET(client, &readable);
        timeval step = {0, 50000};
        const int ready = ::select(0, &readable, nullptr, nullptr, &step);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char chunk[65536];
        const int got = ::recv(client, chunk, sizeof(chunk), 0);
        // Zero means that the other side has finished or the destructor shut the socket down; a
        // negative value is an error.
        if (got <= 0)
            return false;
        into.append(chunk, static_cast<size_t>(got));
        return true;
    }
    return false;
}

bool RecordingServer::Send(SOCKET client, const char* bytes, size_t count) const
{
    while (count > 0) {
        // send may take only part of the bytes, so the loop goes on from where it stopped. The cap
        // of 1 MiB keeps the length within an int.
        const int put = ::send(client, bytes, static_cast<int>(std::min<size_t>(count, 1 << 20)), 0);
        if (put <= 0)
            return false;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

bool RecordingServer::SendReply(SOCKET client, const Reply& reply) const
{
    if (!Send(client, reply.raw.data(), reply.raw.size()))
        return false;
    const std::string filler(1 << 16, 'x');
    for (ULONGLONG left = reply.bulkBytes; left > 0;) {
        // For bulkBytes 100000 the blocks are 65536 and 34464 bytes; the stop flag is looked at
        // before each.
        const size_t count = static_cast<size_t>(std::min<ULONGLONG>(left, filler.size()));
        if (Stopping() || !Send(client, filler.data(), count))
            return false;
        left -= count;
    }
    // An endless drip, too, ends some time: a client that never gives up fails its test, not the run.
    const ULONGLONG end = ::GetTickCount64() + 20000;
    // The drip goes out once even when it is not endless, and an empty one sends nothing. The time
    // limit is looked at between passes, not inside one.
    do {
        for (const char byte : reply.drip) {
            if (!Pause(reply.dripEveryMs) || !Send(client, &byte, 1))
                return false;
        }
    } while (reply.dripEndless && !reply.drip.empty() && ::GetTickCount64() < end);
    return true;
}
