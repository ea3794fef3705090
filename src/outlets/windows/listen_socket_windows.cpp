#include "outlets/listen_socket.hpp"

#include <winsock2.h>

// Windows allows a quick restart anyway; SO_EXCLUSIVEADDRUSE keeps others from binding over it.
void keepAddressToItself(std::uintptr_t socket) {
    int yes = 1;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof(yes));
}

// Winsock keeps the first backlog of a listening socket: a second listen() changes nothing.
void widenListenBacklog(std::uintptr_t socket, int backlog) { listen(static_cast<SOCKET>(socket), backlog); }
