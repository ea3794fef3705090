#include "mqtt/courier_network.hpp"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <string>

#include "mqtt/link_reasons.hpp"
#include "mqtt/socket_calls.hpp"

namespace {

PublisherInbox& inboxOf(void* userData) { return *static_cast<PublisherInbox*>(userData); }

// The network thread's callbacks: each only posts the news to the courier.
void onConnect(mosquitto*, void* userData, int code) {
    inboxOf(userData).addEvent({CourierEvent::Kind::Connected, code, 0, {}});
}

void onDisconnect(mosquitto*, void* userData, int code) {
    inboxOf(userData).addEvent({CourierEvent::Kind::Disconnected, code, errno, {}});
}

void onPublish(mosquitto*, void* userData, int messageId) {
    inboxOf(userData).addEvent({CourierEvent::Kind::Delivered, messageId, 0, {}});
}

// OpenSSL's error line says only "certificate verify failed"; the handshake's verify result,
// still with the connection while the line is logged, says why (expired, unknown issuer).
std::string whyCertificateFailed(mosquitto* client) {
    const SSL* ssl = static_cast<const SSL*>(mosquitto_ssl_get(client));
    if (!ssl) return {};
    const long result = SSL_get_verify_result(ssl);
    return result == X509_V_OK ? std::string() : X509_verify_cert_error_string(result);
}

void onLog(mosquitto* client, void* userData, int level, const char* text) {
    if (level != MOSQ_LOG_ERR || !text) return;
    std::string detail = libraryDetail(text);
    if (detail == "certificate verify failed") {
        const std::string why = whyCertificateFailed(client);
        if (!why.empty()) detail += ": " + why;
    }
    inboxOf(userData).addEvent({CourierEvent::Kind::LibraryError, 0, 0, detail});
}

}  // namespace

// A socket shut down ends a connection the library cannot end by itself: in the middle of a
// TLS handshake it neither sends the goodbye nor closes the socket. Its next read then fails,
// and it closes the socket and frees the TLS state as after any broken link.
void runNetworkLoop(mosquitto* client, PublisherInbox& inbox, const std::atomic<bool>& leave) {
    int result = MOSQ_ERR_SUCCESS;
    while (result == MOSQ_ERR_SUCCESS && !leave) result = mosquitto_loop(client, keepAliveSeconds * 1000, 1);
    const int error = errno;
    if (leave) {
        const int socket = mosquitto_socket(client);
        if (socket >= 0) shutDownSocket(socket);
    }
    inbox.addEvent({CourierEvent::Kind::NetworkEnded, result, error, {}});
}

void setCourierCallbacks(mosquitto* client) {
    mosquitto_connect_callback_set(client, onConnect);
    mosquitto_disconnect_callback_set(client, onDisconnect);
    mosquitto_publish_callback_set(client, onPublish);
    mosquitto_log_callback_set(client, onLog);
}
