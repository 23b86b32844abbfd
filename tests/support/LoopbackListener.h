#pragma once
// A listening TCP socket on 127.0.0.1 at a free port, for servers inside a test or benchmark
// process. Winsock must be started (WSAStartup) before.
#include <winsock2.h>

inline SOCKET ListenOnLoopback(int& port)
{
    port = 0;
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener, 8) != 0)
        return listener;
    int length = sizeof(address);
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return listener;
}

// The next connection to the listener, looking every 20 ms whether the server is to stop;
// INVALID_SOCKET once it is.
template <class StopFlag>
SOCKET AcceptUnlessStopped(SOCKET listener, const StopFlag& stop)
{
    while (!stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        timeval wait = {0, 20000};
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        const SOCKET client = ::accept(listener, nullptr, nullptr);
        if (client != INVALID_SOCKET)
            return client;
    }
    return INVALID_SOCKET;
}
