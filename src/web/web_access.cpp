/*
 * Decides from the texts of a request who may read, and loads the password to check against.
 * basicAuthorizationMatches strips the scheme, decodes the Base64 and compares what follows the
 * first colon through constantTimeEqual; a step that fails refuses the request. The host checks
 * stand apart: one judges an address, the other a Host header. Nothing is kept between calls.
 */
#include "web/web_access.hpp"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sys/stat.h>

#include "text/console_text.hpp"

namespace {

// Base64 as RFC 4648 writes it, with its padding; empty for any other text.
bool decodeBase64(const std::string& text, std::string& decoded) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.empty() || text.size() % 4 != 0) return false;
    decoded.clear();
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            // A '=' may stand only in the last two places: "Zg==" passes, "Z===" does not.
            if (i + 2 < text.size()) return false;  // padding only at the end
            ++padding;
            continue;
        }
        if (padding) return false;
        const int v = value(text[i]);
        if (v < 0) return false;
        // Older bits shift out at the top of the 32; at most 12 are still needed here.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            decoded.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    // The bits past the last byte are zero in the one text that encodes these bytes.
    return padding <= 2 && (held == 0 || (bits & ((1u << held) - 1)) == 0);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.x.y.z written as four numbers.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 2;  // "127" and the part after its dot
    bool digit = false;
    for (std::size_t i = 4; i < host.size(); ++i) {
        if (host[i] == '.') {
            if (!digit) return false;
            ++parts;
            digit = false;
        } else if (host[i] >= '0' && host[i] <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return parts == 4 && digit;
}

bool isLocalHostHeader(const std::string& hostHeader, int port) {
    // The match is exact and case-sensitive: with port 8080, "localhost:8080" passes and
    // "localhost:81" does not.
    const std::string withPort = ":" + std::to_string(port);
    for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) {
        const std::string host = name;
        if (hostHeader == host || hostHeader == host + withPort) return true;
    }
    return false;
}

bool constantTimeEqual(const std::string& a, const std::string& b) {
    // Every byte of the longer text is looked at, whatever the first difference.
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    // Unequal lengths count as a difference from the start; the zeros used for missing bytes would
    // otherwise make a text equal to itself with a zero byte added.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

bool basicAuthorizationMatches(const std::string& authorization, const std::string& password) {
    if (!startsWithNoCase(authorization, "Basic ")) return false;
    std::string credentials;
    if (!decodeBase64(authorization.substr(6), credentials)) return false;
    // The first colon splits: a user name cannot hold one, a password can. "me:a:b" gives the
    // password "a:b".
    const std::size_t colon = credentials.find(':');
    if (colon == std::string::npos) return false;
    return constantTimeEqual(credentials.substr(colon + 1), password);
}

bool readWebPassword(const std::string& path, std::string& password, std::string& problem) {
    const std::string start = "Cannot read the web password file " + consoleSafe(path) + ": ";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        problem = start + "there is no such file";
        return false;
    }
    // Checked before opening, since opening a named pipe could block until somebody writes to it.
    if (!S_ISREG(status.st_mode)) {
        problem = start + "it is not a regular file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line)) {
        problem = start + (file ? "it is empty" : "it cannot be opened");
        return false;
    }
    // getline takes off only the line feed, so a CRLF line end leaves its carriage return behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        problem = start + "its first line is empty";
        return false;
    }
    // Set only on success; a failed call leaves the caller's password as it was.
    password = line;
    return true;
}
