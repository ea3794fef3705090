// Where --metrics [HOST:]PORT listens: 127.0.0.1 unless a host is named.
#pragma once

#include <string>

struct ListenAddress {
    std::string host = "127.0.0.1";  // a name or an address; an IPv6 address without brackets
    int port = 0;

    // "127.0.0.1:9400", or "[::1]:9400".
    std::string text() const;
};

// Reads PORT, HOST:PORT or [IPV6]:PORT. False with the reason in problem (ready to follow
// "--metrics ") for a port that is not 1 to 65535 or a host with other characters than
// letters, digits, '.', '-' (and ':' in brackets).
bool parseListenAddress(const std::string& text, ListenAddress& address, std::string& problem);
