// The metrics page's listening socket keeps its address to itself: only a quick restart may
// bind it again, not a second program. One body per platform (linux/, windows/).
#pragma once

#include <cstdint>

// socket: the platform's socket handle (an int on Linux, a SOCKET on Windows).
void keepAddressToItself(std::uintptr_t socket);

// Lets up to `backlog` connections wait for their accept: cpp-httplib listens with a backlog of
// 5, which many viewers that connect at once overflow (each one past it waits a second for
// its SYN's retry). Called on the listening socket after it listens.
void widenListenBacklog(std::uintptr_t socket, int backlog);
