/*
 * Turns the publishing options into a checked PublishSetup, stopping at the first fault with one
 * line in problem. The URL is parsed first, because the later checks need its TLS flag and its
 * user. File names are copied into setup only after their own checks have passed, so when the
 * result is false setup may be partly filled and must not be used.
 */
#include "mqtt/publish_setup.hpp"

#include "mqtt/credential_files.hpp"
#include "mqtt/ha_discovery.hpp"
#include "mqtt/platform_credentials.hpp"
#include "spool/reading_spool.hpp"
#include "text/console_text.hpp"

bool preparePublishing(const PublishOptions& options, const char* passwordFromEnvironment, PublishSetup& setup,
                       std::string& problem) {
    // Every field goes back to its default, gauges and waitWhileAcknowledged too. Nothing below
    // sets those two, so a caller has to set them after this call.
    setup = PublishSetup{};
    std::string reason;
    if (!parsePublishUrl(options.url, setup.target, reason)) {
        // A URL may be refused just because it holds a password, so it is masked before it is
        // echoed.
        problem = "Cannot publish to " + consoleEcho(urlWithoutPassword(options.url)) + ": " + reason;
        return false;
    }
    if (!options.caFile.empty()) {
        if (!setup.target.tls) {
            problem = "--mqtt-ca is for mqtts:// URLs only";
            return false;
        }
        // The second check runs only when the first has passed, so reason comes from the one that
        // failed.
        if (!checkCertificateFile(options.caFile, reason) || !checkCaCertificates(options.caFile, reason)) {
            problem = "Cannot use the CA file " + consoleEcho(options.caFile) + ": " + reason;
            return false;
        }
        setup.caFile = options.caFile;
    } else if (setup.target.tls && !systemCaStoreUsable()) {
        problem = "Cannot publish to " + consoleEcho(urlWithoutPassword(options.url)) +
                  ": mqtts:// needs --mqtt-ca FILE here (the broker's CA certificate), as this "
                  "build cannot read the Windows certificate store";
        return false;
    }
    if (!options.certFile.empty() || !options.keyFile.empty()) {
        if (options.certFile.empty() || options.keyFile.empty()) {
            problem = "--mqtt-cert and --mqtt-key go together";
            return false;
        }
        if (!setup.target.tls) {
            problem = "--mqtt-cert and --mqtt-key are for mqtts:// URLs only";
            return false;
        }
        if (!checkCertificateFile(options.certFile, reason)) {
            problem = "Cannot use the certificate file " + consoleEcho(options.certFile) + ": " + reason;
            return false;
        }
        if (!checkPrivateKeyFile(options.keyFile, reason)) {
            problem = "Cannot use the key " + consoleEcho(options.keyFile) + ": " + reason;
            return false;
        }
        // Both files have passed their own checks by now; this one takes them as a pair, and the
        // fault it returns picks the file that the message names.
        switch (checkKeyPair(options.certFile, options.keyFile, reason)) {
            case KeyPairFault::none: break;
            case KeyPairFault::certificate:
                problem = "Cannot use the certificate file " + consoleEcho(options.certFile) + ": " + reason;
                return false;
            case KeyPairFault::key:
                problem = "Cannot use the key " + consoleEcho(options.keyFile) + ": " + reason;
                return false;
        }
        setup.certFile = options.certFile;
        setup.keyFile = options.keyFile;
    }
    if (!options.passwordFile.empty()) {
        if (setup.target.user.empty()) {
            problem = "--mqtt-password-file needs a user name in the URL (mqtt://USER@HOST/PREFIX)";
            return false;
        }
        std::string password;
        if (!readFirstLine(options.passwordFile, password, reason)) {
            problem = "Cannot read the password file " + consoleEcho(options.passwordFile) + ": " + reason;
            return false;
        }
        // Only the first line counts, so a file that starts with a blank line is refused here even
        // when more text follows.
        if (password.empty()) {
            problem = "The password file " + consoleEcho(options.passwordFile) + " is empty";
            return false;
        }
        setup.password = password;
    } else if (passwordFromEnvironment && *passwordFromEnvironment) {
        // An empty variable counts as unset and brings no notice. A missing user is no error here,
        // unlike with a password file, which is named on purpose for this connection.
        if (!setup.target.user.empty()) setup.password = std::string(passwordFromEnvironment);
        else
            setup.notice = std::string("MQTT: ") + passwordVariable +
                           " is not used: the URL names no user (mqtt://USER@HOST/PREFIX)";
    }
    // The topics depend on the parsed target, so this has to come after parsePublishUrl.
    if (options.discoveryFor) setup.announcements = discoveryConfigs(setup.target, *options.discoveryFor);
    setup.queueLimit = options.queueLimit;
    // Without a spool folder the check is skipped, and the empty name copied below stands for no
    // spool.
    if (!options.spoolFolder.empty() &&
        !ReadingSpool::checkFolder(options.spoolFolder, publisherSpoolFile, reason)) {
        problem = "Cannot use the spool folder " + consoleEcho(options.spoolFolder) + ": " + reason;
        return false;
    }
    setup.spoolFolder = options.spoolFolder;
    setup.spoolLimit = options.spoolLimit;
    return true;
}
