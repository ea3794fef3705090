// The socket calls the courier makes beside libmosquitto, one body per platform (linux/,
// windows/).
#pragma once

#include <functional>

// Shuts the socket down both ways: the library's next read on it fails.
void shutDownSocket(int socket);

struct TcpConnectEnd {
    enum class Kind { connected, givenUp, failed };
    Kind kind = Kind::connected;
    int error = 0;  // for failed: why, as an errno value
};

// Waits for the TCP connect under way on socket to end; between looks (every 100 ms)
// keepWaiting says whether to go on (givenUp when it says no). errorSoFar: errno after the
// connect call, which may already hold the failure. Where the platform's library needs no
// such wait (Windows), or without a socket: connected at once.
TcpConnectEnd waitForTcpConnect(int socket, int errorSoFar, const std::function<bool()>& keepWaiting);
