/*
 * Talks to the instrument driver in lines of text over TCP: each command sends one line and waits
 * for one line in reply. open must succeed before send, settings or hangUp, as it connects the
 * socket they share and reads the driver's greeting. A lost connection comes back as a reply
 * starting with ERROR, which send and hangUp turn into false.
 */
#include "instrument_link.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

namespace {

// An unset variable reads as empty, since a std::string must not be built from a null pointer.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

SOCKET asSocket(unsigned long long handle) { return static_cast<SOCKET>(handle); }

// Two digits a byte, so "A\r\n" becomes 410d0a and line feeds in the data cannot end the command
// early. The unsigned char keeps bytes from 0x80 up from being sign-extended.
std::string hexOf(const std::string& bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace

bool InstrumentLink::isAvailable() { return !environmentValue("TQR350_TEST_INSTRUMENT").empty(); }

std::string InstrumentLink::portName() { return environmentValue("TQR350_TEST_PORT"); }

std::string InstrumentLink::open() {
    // A static local, so Winsock is started once per process and later sessions reuse the result.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return "WSAStartup failed";

    const std::string address = environmentValue("TQR350_TEST_INSTRUMENT");
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) return "TQR350_TEST_INSTRUMENT is not host:port: " + address;

    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<u_short>(std::atoi(address.c_str() + colon + 1)));
    // Takes a numeric IPv4 address only; a host name is refused here.
    if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &where.sin_addr) != 1) {
        return "bad driver address " + address;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return "socket failed";
    // Stored before connecting, so the destructor closes the socket even when a later step fails.
    socketHandle = s;
    if (connect(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        return "cannot reach the instrument driver at " + address;
    }
    const std::string greeting = readLine();
    if (greeting.rfind("READY", 0) != 0) return "the driver did not greet: " + greeting;
    return "";
}

InstrumentLink::~InstrumentLink() {
    if (socketHandle != ~0ULL) closesocket(asSocket(socketHandle));
}

bool InstrumentLink::send(const std::string& bytes, int delayMs) {
    return command("SEND " + std::to_string(delayMs) + " " + hexOf(bytes)) == "OK";
}

std::string InstrumentLink::settings() { return command("SETTINGS"); }

bool InstrumentLink::hangUp() { return command("HANGUP") == "OK"; }

std::string InstrumentLink::command(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t sent = 0;
    // A send may accept only part of the text, so the rest is offered again from where it stopped.
    while (sent < text.size()) {
        const int n = ::send(asSocket(socketHandle), text.data() + sent,
                             static_cast<int>(text.size() - sent), 0);
        if (n <= 0) return "ERROR the driver's connection is gone";
        sent += static_cast<std::size_t>(n);
    }
    return readLine();
}

// Reads one byte at a time so that nothing after the line feed is taken from the socket, and no
// buffer has to be kept between calls. A line cut off by a lost connection is dropped for the
// ERROR text.
std::string InstrumentLink::readLine() {
    std::string line;
    char c = 0;
    while (recv(asSocket(socketHandle), &c, 1, 0) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return "ERROR the driver's connection is gone";
}
