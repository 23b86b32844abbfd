#pragma once
// A small HTTP server in the test process on 127.0.0.1 at a port of its own: it records the
// raw bytes of every request (headers and body as received) and answers each with the next
// queued reply, then closes the connection.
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
        std::string raw;                        // the whole answer as sent
        size_t closeAfterBody = std::string::npos;   // close after this many body bytes, no answer
        bool stall = false;                     // read the request, then send nothing
    };
    struct Request {
        std::string head;                       // request line and headers, up to the blank line
        std::string body;
        std::string Header(const std::string& name) const;   // value of the first such header
        std::string RequestLine() const { return head.substr(0, head.find("\r\n")); }
    };

    RecordingServer();
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    int Port() const { return m_port; }
    std::wstring Url(const std::wstring& path) const;

    // An answer with the status line's code and text, the content type and the body.
    static Reply Answer(int status, const std::string& body, const std::string& type = "text/xml",
                        const std::string& extraHeaders = std::string());
    void Queue(const Reply& reply);             // answers in order; 200 "<ok/>" when none is left
    std::vector<Request> Requests() const;
    // Waits until count requests are complete (or the connection ended), up to a few seconds.
    bool WaitForRequests(size_t count) const;

private:
    void Run();
    void Serve(SOCKET client);
    Reply NextReply();

    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    bool m_stopping = false;
    std::thread m_thread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<Reply> m_replies;
    std::vector<Request> m_requests;
};
