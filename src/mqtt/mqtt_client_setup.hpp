// What the publisher and the subscriber set alike on a libmosquitto client from a checked
// PublishSetup: the library started once, the login, and TLS with the broker's certificate
// checked (and the client's certificate and key, when given).
#pragma once

#include <mosquitto.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <string>

#include "text/console_text.hpp"
#include "mqtt/publish_setup.hpp"

inline void initMosquittoOnce() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

// The system's CA certificates. libmosquitto 2.0 refuses every connect after the first when
// its only CA source is MOSQ_OPT_TLS_USE_OS_CERTS ("Invalid function arguments"), so the
// system's CA folder (OpenSSL's, or SSL_CERT_DIR) is named as well.
inline int useSystemCaStore(mosquitto* client, const char* certFile, const char* keyFile) {
    const char* folder = std::getenv(X509_get_default_cert_dir_env());
    if (!folder || !*folder) folder = X509_get_default_cert_dir();
    const int code = mosquitto_tls_set(client, nullptr, folder, certFile, keyFile, nullptr);
    return code == MOSQ_ERR_SUCCESS ? mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1) : code;
}

// Sets the user and password and, for mqtts://, TLS. Returns libmosquitto's code; on a failure
// failedStep names what could not be set.
inline int setLoginAndTls(mosquitto* client, const PublishSetup& setup, std::string& failedStep) {
    const MqttTarget& target = setup.target;
    if (!target.user.empty()) {
        const int code =
            mosquitto_username_pw_set(client, target.user.c_str(), setup.password ? setup.password->c_str() : nullptr);
        if (code != MOSQ_ERR_SUCCESS) {
            failedStep = "user name " + consoleEcho(target.user);
            return code;
        }
    }
    if (!target.tls) return MOSQ_ERR_SUCCESS;
    // The client's certificate and key, when given, go with the CA certificates in one call.
    const char* certFile = setup.certFile.empty() ? nullptr : setup.certFile.c_str();
    const char* keyFile = setup.keyFile.empty() ? nullptr : setup.keyFile.c_str();
    int code = setup.caFile.empty() ? useSystemCaStore(client, certFile, keyFile)
                                    : mosquitto_tls_set(client, setup.caFile.c_str(), nullptr, certFile, keyFile, nullptr);
    if (code != MOSQ_ERR_SUCCESS) {
        failedStep = certFile ? "certificates" : "CA certificates";
        return code;
    }
    code = mosquitto_tls_opts_set(client, 1 /* verify the broker's certificate */, nullptr, nullptr);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_tls_insecure_set(client, false);  // check its name too
    if (code != MOSQ_ERR_SUCCESS) failedStep = "TLS";
    return code;
}
