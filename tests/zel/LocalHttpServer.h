#pragma once
// Test support: an HTTP server in the test process on 127.0.0.1 at a port of its own, that
// answers every request with fixed bytes and then closes the connection or holds it open
// without sending more (a server that stalls); with no bytes it never answers at all.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer
{
public:
    enum class After { Close, Hold };

    LocalHttpServer(std::string reply, After after);
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool IsRunning() const { return m_port != 0; }
    std::wstring Url(const std::wstring& path) const;
    int Requests() const { return m_requests; }

    // A complete answer: status line, the headers given (each ending in "\r\n"), the body.
    static std::string Answer(int status, const std::string& headers, const std::string& body);

private:
    void Serve();
    void Handle(SOCKET client);

    std::string m_reply;
    After m_after;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::vector<SOCKET> m_held;
    std::thread m_thread;
};
