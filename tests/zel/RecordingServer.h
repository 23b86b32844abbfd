#pragma once
// A small HTTP server in the test process on 127.0.0.1 at a port of its own: it records the
// raw bytes of every request (headers and body as received, the body read to its announced
// length as real servers do) and answers each with the next queued reply. A reply may keep
// the connection for the next request, stall, drip its body or send a large one.
#include <winsock2.h>
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingServer
{
public:
    struct Reply {
        std::string raw;                        // the answer as sent first
        size_t closeAfterBody = std::string::npos;   // close after this many body bytes, no answer
        bool stall = false;                     // read the request, then send nothing
        bool keepAlive = false;                 // after the answer, the next request on the connection
        std::string drip;                       // after raw, these bytes one at a time
        DWORD dripEveryMs = 0;
        bool dripEndless = false;               // the drip starts again, until the client goes (20 s at most)
        ULONGLONG bulkBytes = 0;                // after raw, this many bytes at full speed
    };
    struct Request {
        std::string head;                       // request line and headers, up to the blank line
        std::string body;
        int connection = 0;                     // 1 for the first connection accepted, and so on
        std::string Header(const std::string& name) const;   // value of the first such header
        std::string RequestLine() const { return head.substr(0, head.find("\r\n")); }
    };

    RecordingServer();
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    int Port() const { return m_port; }
    std::wstring Url(const std::wstring& path) const;

    // An answer with the status line's code and text, the content type and the body; the
    // connection is closed after it.
    static Reply Answer(int status, const std::string& body, const std::string& type = "text/xml",
                        const std::string& extraHeaders = std::string());
    // The same answer on a connection that stays open for the next request.
    static Reply KeptAlive(int status, const std::string& body, const std::string& type = "text/xml");
    void Queue(const Reply& reply);             // answers in order; 200 "<ok/>" when none is left
    std::vector<Request> Requests() const;
    // Waits until count requests are complete (or the connection ended), up to half a minute.
    bool WaitForRequests(size_t count) const;

private:
    void Run();
    void Serve(SOCKET client, int connection);
    bool Receive(SOCKET client, std::string& into) const;
    bool Send(SOCKET client, const char* bytes, size_t count) const;
    bool SendReply(SOCKET client, const Reply& reply) const;
    bool Stopping() const;
    bool Pause(DWORD milliseconds) const;       // false when the server stops meanwhile
    Reply NextReply();

    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    bool m_stopping = false;
    std::thread m_thread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<Reply> m_replies;
    std::vector<Request> m_requests;
    std::vector<SOCKET> m_clients;              // open connections, shut down at the end
    std::vector<std::thread> m_connections;
};
