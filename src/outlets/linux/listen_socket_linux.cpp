#include "outlets/listen_socket.hpp"

#include <sys/socket.h>

// SO_REUSEADDR alone: a quick restart binds, a second program does not (no SO_REUSEPORT).
void keepAddressToItself(std::uintptr_t socket) {
    int yes = 1;
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// listen() again on a listening socket sets its new backlog.
void widenListenBacklog(std::uintptr_t socket, int backlog) { listen(static_cast<int>(socket), backlog); }
