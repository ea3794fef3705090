#include "outlets/socket_error.hpp"

#include <winsock2.h>

#include <cstdio>

void clearSocketError() { WSASetLastError(0); }

std::string socketErrorText() {
    const int error = WSAGetLastError();
    // The reasons a listening socket meets, worded as on Linux, so that the console, the manual
    // and scripts see one text.
    switch (error) {
        case 0: return {};
        case WSAEADDRINUSE: return "Address already in use";
        case WSAEADDRNOTAVAIL: return "Cannot assign requested address";
        case WSAEACCES: return "Permission denied";
        case WSAEAFNOSUPPORT: return "Address family not supported by protocol";
        case WSAHOST_NOT_FOUND:
        case WSANO_DATA: return "Name or service not known";
        case WSATRY_AGAIN: return "Temporary failure in name resolution";
        default: break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Windows socket error %d", error);
    return text;
}
