/*
 * Waits for a TCP connect in slices of 100 ms, asking keepWaiting between them, and then learns
 * from the socket how the connect ended.
 */
#include "mqtt/socket_calls.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

void shutDownSocket(int socket) { shutdown(socket, SHUT_RDWR); }

TcpConnectEnd waitForTcpConnect(int socket, int errorSoFar, const std::function<bool()>& keepWaiting) {
    if (socket < 0) return {};
    for (;;) {
        pollfd ready{socket, POLLOUT, 0};
        const int count = poll(&ready, 1, 100);
        if (count > 0) break;
        if (count < 0 && errno != EINTR) break;
        if (!keepWaiting()) return {TcpConnectEnd::Kind::givenUp, 0};
    }
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    // poll reports a failed connect as ready too; only a connected socket has a peer name, which
    // tells the two apart.
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0) return {};
    // Not connected. The reason is with the socket, unless the library's first write took it.
    int error = 0;
    size = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
    // Reading SO_ERROR clears it, so on a 0 errorSoFar is used; EINPROGRESS there tells no outcome
    // and gives way to ECONNREFUSED.
    if (error == 0) error = errorSoFar != 0 && errorSoFar != EINPROGRESS ? errorSoFar : ECONNREFUSED;
    return {TcpConnectEnd::Kind::failed, error};
}
