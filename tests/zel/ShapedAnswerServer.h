#pragma once
// Test support: an HTTP server in the test process on 127.0.0.1 at a port of its own whose
// answers misbehave on purpose: a body of hundreds of megabytes generated as it is sent (never
// stored), announced or not, chunked, or dripped a byte at a time, endlessly if asked. Each
// connection is served on a thread of its own; the answers are taken in order, the last one
// again for every further request.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ShapedAnswerServer
{
public:
    enum class Framing { Length, Close, Chunked };   // Content-Length, end of connection, chunks

    struct Shape {
        int status = 200;
        Framing framing = Framing::Length;
        std::string head;               // the body's first bytes
        ULONGLONG fill = 0;             // then this many blanks, generated
        std::string tail;               // and its last bytes
        DWORD dripMs = 0;               // 0: at full speed; else one byte every dripMs
        bool endless = false;           // the fill never ends (until the client goes)
        bool dripHeaders = false;       // the status line and headers dripped too, without end
        bool dripChunkSize = false;     // chunked: a chunk-size line dripped without end
    };

    // An answer that is no XML at all, sent whole.
    static Shape Garbage();
    // A document of about size bytes: "<rsp stat="ok">", blanks, "</rsp>".
    static Shape Document(ULONGLONG size, Framing framing);

    explicit ShapedAnswerServer(std::vector<Shape> shapes);
    ~ShapedAnswerServer();
    ShapedAnswerServer(const ShapedAnswerServer&) = delete;
    ShapedAnswerServer& operator=(const ShapedAnswerServer&) = delete;

    bool IsRunning() const { return m_port != 0; }
    std::wstring Url(const std::wstring& path) const;
    int Requests() const { return m_requests; }
    // Body bytes sent to all clients so far.
    ULONGLONG BytesSent() const { return m_sent; }
    // Connections whose answer is still being sent (or dripped).
    int OpenConnections() const { return m_open; }

    // A drip that nobody stops ends after this long, so that a test of a transfer that does
    // not end itself still ends.
    static constexpr DWORD kLongestDripMs = 30000;

private:
    void Accept();
    void Serve(SOCKET client, Shape shape);
    bool SendAll(SOCKET client, const char* data, size_t size);
    bool SendBody(SOCKET client, const Shape& shape, ULONGLONG started);

    std::vector<Shape> m_shapes;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
    std::atomic<ULONGLONG> m_sent{0};
    std::mutex m_lock;
    std::vector<std::thread> m_clients;
    std::thread m_thread;
};
