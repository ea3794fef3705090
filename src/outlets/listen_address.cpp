/*
 * Turns the text of a listen option into host and port, and back into text. Parsing splits at the
 * last colon, checks the host before the port, and fills the caller's address only when both hold.
 */
#include "outlets/listen_address.hpp"

#include <algorithm>
#include <cctype>

#include "text/console_text.hpp"

namespace {

bool isHostCharacter(char c, bool bracketed) {
    // std::isalnum is undefined for negative values, which a plain char may hold for bytes above
    // 127.
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '.' || c == '-' || (bracketed && c == ':');
}

bool parsePort(const std::string& text, int& port) {
    // Five digits at most keep std::stoi within int; "99999" still converts and then fails the
    // range check.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

}  // namespace

std::string ListenAddress::text() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool parseListenAddress(const std::string& text, ListenAddress& address, std::string& problem) {
    ListenAddress parsed;
    std::string portText = text;
    // The last colon splits "[::1]:9400" into "[::1]" and "9400"; a bare "9400" has none and keeps
    // the default host.
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
        if (bracketed) host = host.substr(1, host.size() - 2);
        if (host.empty() ||
            !std::all_of(host.begin(), host.end(), [&](char c) { return isHostCharacter(c, bracketed); })) {
            problem = "takes [HOST:]PORT, not '" + consoleSafe(text) + "': the host is not a name or an address";
            return false;
        }
        parsed.host = host;
    }
    if (!parsePort(portText, parsed.port)) {
        problem = "takes [HOST:]PORT, not '" + consoleSafe(text) + "': the port must be 1 to 65535";
        return false;
    }
    address = parsed;
    return true;
}
