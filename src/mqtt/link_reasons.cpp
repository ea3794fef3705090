#include "mqtt/link_reasons.hpp"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

#include "text/console_text.hpp"
#include "text/counted_text.hpp"

std::string readingsCount(std::size_t count) {
    return countedText(count, "reading");
}

std::string withoutFinalStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string libraryDetail(const std::string& line) {
    if (line.rfind("Error: ", 0) == 0) return withoutFinalStop(line.substr(7));
    if (line.rfind("OpenSSL Error", 0) == 0) {
        const std::size_t colons = line.rfind("::");
        if (colons != std::string::npos) return line.substr(colons + 2);
        const std::size_t colon = line.rfind(':');
        if (colon != std::string::npos) return withoutFinalStop(line.substr(colon + 1));
    }
    return withoutFinalStop(line);
}

std::string linkFailureReason(int code, int systemError, const std::string& refusal, const std::string& libraryError,
                              const std::string& host) {
    if (!refusal.empty()) {
        // "Connection Refused: not authorised." gives "not authorised".
        const std::string answer = withoutFinalStop(refusal);
        const std::size_t colon = answer.find(": ");
        return "the broker refused the connection" + (colon == std::string::npos ? "" : answer.substr(colon));
    }
    switch (code) {
    case MOSQ_ERR_ERRNO:
        return systemError != 0 ? std::strerror(systemError) : "a network error";
    case MOSQ_ERR_CONN_LOST:
        return "the broker closed the connection";
    case MOSQ_ERR_KEEPALIVE:
        return "the broker stopped answering";
    case MOSQ_ERR_EAI:
        return "the host name " + consoleEcho(host) + " was not found";
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return "TLS failed" + (libraryError.empty() ? std::string() : ": " + libraryError);
    default:
        return withoutFinalStop(mosquitto_strerror(code));
    }
}

std::string tlsConnectEndReason(int code, int systemError, const std::string& libraryError) {
    const std::size_t alert = libraryError.find(" alert ");
    if (alert != std::string::npos) {
        const std::string what = libraryError.substr(alert + 7);
        if (what == "certificate required") return "the broker wants a client certificate (--mqtt-cert)";
        if (what == "unknown ca") return "the broker refused the client certificate: its CA is unknown to the broker";
        if (what.find("certificate") != std::string::npos) return "the broker refused the client certificate: " + what;
        return "the broker ended the TLS handshake: " + what;
    }
    // The alert is lost when the broker's close resets the connection before it is read.
    const bool cut = code == MOSQ_ERR_CONN_LOST ||
                     (code == MOSQ_ERR_ERRNO && (systemError == ECONNRESET || systemError == EPIPE || systemError == EPROTO));
    if (cut)
        return "the broker ended the connection before admitting the logger (as a broker does for a client "
               "certificate it does not accept)";
    return {};
}
