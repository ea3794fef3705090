/*
 * Sets up an MQTT client and gives it to a courier thread, which does the sending. start checks
 * the topics and options first and hands the client over last, so until then a failure is cleaned
 * up here. Afterwards readings, alarms and the request to stop reach the courier only through the
 * inbox, which therefore has to outlive the thread.
 */
#include "reading_publisher.hpp"

#include <mosquitto.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <utility>

#include "console_text.hpp"
#include "courier.hpp"
#include "link_reasons.hpp"
#include "publisher_inbox.hpp"
#include "reading_json.hpp"

namespace {

// The function-local static runs the initialisation once per process, even when two threads arrive
// together.
void initLibraryOnce() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

constexpr const char* offlineText = "offline";

// The system's CA certificates. libmosquitto 2.0 refuses every connect after the first when
// its only CA source is MOSQ_OPT_TLS_USE_OS_CERTS ("Invalid function arguments"), so the
// system's CA folder (OpenSSL's, or SSL_CERT_DIR) is named as well.
int useSystemCaStore(mosquitto* client, const char* certFile, const char* keyFile) {
    const char* folder = std::getenv(X509_get_default_cert_dir_env());
    // A variable that is set but empty counts as unset.
    if (!folder || !*folder) folder = X509_get_default_cert_dir();
    const int code = mosquitto_tls_set(client, nullptr, folder, certFile, keyFile, nullptr);
    return code == MOSQ_ERR_SUCCESS ? mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1) : code;
}

}  // namespace

// The newline is joined on first, so the line goes out in one insertion that another thread's
// output cannot split in two.
void printConsoleLine(const std::string& line) { std::cout << (line + "\n") << std::flush; }

ReadingPublisher::ReadingPublisher(ConsoleLineSink console) : console(std::move(console)) {}

// Destroying a std::thread that is still joinable ends the program, so the courier is joined
// first.
ReadingPublisher::~ReadingPublisher() { stop(); }

// On false, problem holds the reason and no new courier runs.
bool ReadingPublisher::start(const PublishSetup& setup, std::string& problem) {
    if (isPublishing()) {
        problem = "Publishing has already started";
        return false;
    }
    initLibraryOnce();
    const MqttTarget& target = setup.target;
    // The topics are checked before the client exists, so a refusal here has nothing to free.
    std::vector<std::string> topics{target.readingsTopic(), target.statusTopic(), target.alarmsTopic()};
    for (const RetainedMessage& message : setup.announcements) topics.push_back(message.topic);
    for (const std::string& topic : topics) {
        if (mosquitto_pub_topic_check2(topic.c_str(), topic.size()) != MOSQ_ERR_SUCCESS) {
            problem = "Cannot publish to the topic " + consoleEcho(topic);
            return false;
        }
    }

    // The client keeps the inbox's address as its user data, so the inbox is made first and must
    // stay in place while the client lives.
    auto newInbox = std::make_unique<PublisherInbox>(setup.queueLimit);
    // With no client id given, the library makes one up, which it allows only with a clean session
    // (true).
    mosquitto* client = mosquitto_new(nullptr, true, newInbox.get());
    if (!client) {
        problem = std::string("Cannot set up the MQTT client: ") + std::strerror(errno);
        return false;
    }
    // Frees the client, so it serves only the steps before the courier has it.
    const auto refuse = [&](const std::string& what, int code) {
        problem = "Cannot set up the MQTT client: " + what + ": " + withoutFinalStop(mosquitto_strerror(code));
        mosquitto_destroy(client);
        return false;
    };
    int code = mosquitto_threaded_set(client, true);  // the courier starts the network loop's thread
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(handOverWindow));
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);  // small messages, at once
    if (code != MOSQ_ERR_SUCCESS) return refuse("options", code);
    if (!target.user.empty()) {
        // Without a password the null pointer has the user name sent alone.
        code = mosquitto_username_pw_set(client, target.user.c_str(), setup.password ? setup.password->c_str() : nullptr);
        if (code != MOSQ_ERR_SUCCESS) return refuse("user name " + consoleEcho(target.user), code);
    }
    const std::string statusTopic = target.statusTopic();
    // The broker sends this retained message itself when the connection breaks off without a
    // disconnect. It is part of the connect request, so it has to be set before the courier
    // connects.
    code = mosquitto_will_set(client, statusTopic.c_str(), static_cast<int>(std::strlen(offlineText)), offlineText, 1, true);
    if (code != MOSQ_ERR_SUCCESS) return refuse("last will", code);
    if (target.tls) {
        // The client's certificate and key, when given, go with the CA certificates in one call.
        const char* certFile = setup.certFile.empty() ? nullptr : setup.certFile.c_str();
        const char* keyFile = setup.keyFile.empty() ? nullptr : setup.keyFile.c_str();
        // A CA file of the user's own takes the place of the system's store; the two are not
        // combined.
        if (!setup.caFile.empty())
            code = mosquitto_tls_set(client, setup.caFile.c_str(), nullptr, certFile, keyFile, nullptr);
        else
            code = useSystemCaStore(client, certFile, keyFile);
        if (code != MOSQ_ERR_SUCCESS) return refuse(certFile ? "certificates" : "CA certificates", code);
        code = mosquitto_tls_opts_set(client, 1 /* verify the broker's certificate */, nullptr, nullptr);
        if (code == MOSQ_ERR_SUCCESS) code = mosquitto_tls_insecure_set(client, false);  // check its name too
        if (code != MOSQ_ERR_SUCCESS) return refuse("TLS", code);
    }
    setCourierCallbacks(client);

    if (!setup.notice.empty()) console(setup.notice);
    // Numbers begin at 1 again with each start.
    nextSequence = 1;
    try {
        // The thread gets its own copies of the target, announcements and sink, because setup may
        // be gone once start returns; only the client and the inbox are passed as pointers.
        courier = std::thread([client, box = newInbox.get(), target, limit = setup.queueLimit,
                               announcements = setup.announcements, sink = console] {
            Courier(client, *box, target, limit, announcements, sink).run();
        });
    } catch (const std::system_error& failure) {
        problem = std::string("Cannot start publishing: ") + failure.what();
        // The client goes before newInbox, which it points to and which is freed on return.
        mosquitto_destroy(client);
        return false;
    }
    // Moving the unique_ptr leaves the inbox itself where it is, so the pointers held by the
    // client and the courier stay valid.
    inbox = std::move(newInbox);
    return true;
}

void ReadingPublisher::publish(const std::vector<std::int32_t>& channelValues, std::chrono::system_clock::time_point when) {
    // A reading turned away here uses up no sequence number.
    if (!isPublishing() || channelValues.size() != 4) return;
    inbox->addReading(readingJson(channelValues, when, nextSequence++));
}

void ReadingPublisher::publishAlarm(std::string json) {
    if (isPublishing()) inbox->addEvent({CourierEvent::Kind::Alarm, 0, 0, std::move(json)});
}

void ReadingPublisher::stop() {
    if (!isPublishing()) return;
    // The order matters: the courier is told to stop, then waited for, and only then is the inbox
    // it reads freed.
    inbox->addEvent({CourierEvent::Kind::Stop, 0, 0, {}});
    courier.join();
    inbox.reset();
}

bool startPublishing(ReadingPublisher& publisher, const PublishOptions& options, std::string& problem) {
    PublishSetup setup;
    // The password comes from the environment; getenv gives null when the variable is not set, and
    // that is passed on as it is.
    if (!preparePublishing(options, std::getenv(passwordVariable), setup, problem)) return false;
    return publisher.start(setup, problem);
}
