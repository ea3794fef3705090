#include "mqtt/socket_calls.hpp"

#include <winsock2.h>

void shutDownSocket(int socket) { shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

// libmosquitto on Windows ends the TCP connect before its TLS handshake begins.
TcpConnectEnd waitForTcpConnect(int, int, const std::function<bool()>&) { return {}; }
