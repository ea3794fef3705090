/*
 * Clears and reads the calling thread's errno; zero gives an empty text.
 */
#include "outlets/socket_error.hpp"

#include <cerrno>
#include <cstring>

void clearSocketError() { errno = 0; }

std::string socketErrorText() {
    const int error = errno;
    return error != 0 ? std::strerror(error) : std::string();
}
