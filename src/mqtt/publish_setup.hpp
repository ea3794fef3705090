// What --publish URL, --mqtt-ca, --mqtt-cert, --mqtt-key and --mqtt-password-file ask for,
// checked before any port or window opens: the broker, the topics, the password, the CA
// certificates and the client's certificate.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/mqtt_target.hpp"
#include "mqtt/publisher_gauges.hpp"

// Readings kept while the broker is away; past it the oldest are dropped.
inline constexpr std::size_t defaultReadingQueueLimit = 10000;
// Readings a spool on disk keeps (--spool-max): about 2 h 45 min at 100 a second, about
// 150 MB of disk.
inline constexpr std::size_t defaultSpoolLimit = 1000000;

// The publisher's file in the spool folder.
inline constexpr const char* publisherSpoolFile = "mqtt-readings.spool";

// The publishing options of the command line.
struct PublishOptions {
    std::string url;           // --publish URL
    std::string caFile;        // --mqtt-ca FILE (mqtts:// only); empty: the system's CA store
    std::string passwordFile;  // --mqtt-password-file FILE; empty: TQR350_MQTT_PASSWORD if set
    std::string certFile;      // --mqtt-cert FILE (mqtts:// only): the client's certificate
    std::string keyFile;       // --mqtt-key FILE, its private key; both or neither
    std::optional<InstrumentIdentity> discoveryFor;  // --ha-discovery: the instrument it announces
    std::size_t queueLimit = defaultReadingQueueLimit;
    std::string spoolFolder;  // --spool DIR; empty: no spool
    std::size_t spoolLimit = defaultSpoolLimit;
};

// Everything the publisher needs, checked.
struct PublishSetup {
    MqttTarget target;
    std::optional<std::string> password;  // only with a user
    std::string caFile;                   // empty: the system's CA store (for mqtts://)
    std::string certFile;                 // the client's certificate and key; empty: none
    std::string keyFile;
    std::vector<RetainedMessage> announcements;  // Home Assistant's discovery configs; empty: none
    std::size_t queueLimit = defaultReadingQueueLimit;
    std::string notice;  // a console line for the start that is no error; empty: none
    PublisherGauges* gauges = nullptr;  // where the link's state is shown (metrics); null: nowhere
    // A replay's publisher: the stop waits for the queued readings while the broker goes on
    // acknowledging them, not only 2 s.
    bool waitWhileAcknowledged = false;
    // The readings not yet acknowledged are kept on disk here (reading_spool.hpp); empty: none.
    std::string spoolFolder;
    std::size_t spoolLimit = defaultSpoolLimit;
};

// Checks the options and reads the password: from the first line of passwordFile (its line
// end dropped) when one is named, else passwordFromEnvironment (the value of
// TQR350_MQTT_PASSWORD, or null) when the URL names a user; without a user a password from
// the environment is left out with a notice. Returns false with one line in
// problem, ready to follow "Error: ", when the URL is refused, --mqtt-ca is given for mqtt://
// or cannot be read, or the password file is not a regular file, cannot be read, is empty,
// has a first line over 4 KiB, or has no user to go with, or --mqtt-cert and --mqtt-key
// come alone, with mqtt://, or name no certificate and no private key open to its owner
// alone, or a certificate or key OpenSSL cannot read, or a key that is not the certificate's
// own (credential_files.hpp). Never puts the password in problem;
// echoes of the URL and file names are cut to 120 characters.
bool preparePublishing(const PublishOptions& options, const char* passwordFromEnvironment, PublishSetup& setup,
                       std::string& problem);
