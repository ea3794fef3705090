// The metrics page's listening socket keeps its address to itself: only a quick restart may
// bind it again, not a second program. One body per platform (linux/, windows/).
#pragma once

#include <cstdint>

// socket: the platform's socket handle (an int on Linux, a SOCKET on Windows).
void keepAddressToItself(std::uintptr_t socket);
