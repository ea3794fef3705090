/*
 * Sets up an MQTT client and a courier thread, then feeds that thread through an inbox. Starting
 * checks topics, spool and client options first, and moves the inbox and spool into the object
 * only once the thread runs, so a refused start leaves it not publishing. The joinable thread is
 * the sign that publishing is on, and the other calls test it before they touch the inbox.
 * Stopping queues an event, joins the thread and only then frees what the thread was using.
 */
#include "mqtt/reading_publisher.hpp"

#include <mosquitto.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <system_error>
#include <utility>

#include "text/console_text.hpp"
#include "mqtt/courier.hpp"
#include "mqtt/courier_network.hpp"
#include "mqtt/link_reasons.hpp"
#include "mqtt/mqtt_client_setup.hpp"
#include "mqtt/publisher_inbox.hpp"
#include "mqtt/reading_json.hpp"
#include "spool/reading_spool.hpp"

namespace {

constexpr const char* offlineText = "offline";

}  // namespace

// Line and newline are joined first and written in one piece, which keeps lines from different
// threads from being split at the newline.
void printConsoleLine(const std::string& line) { std::cout << (line + "\n") << std::flush; }

ReadingPublisher::ReadingPublisher(ConsoleLineSink console) : console(std::move(console)) {}

ReadingPublisher::~ReadingPublisher() { stop(); }

bool ReadingPublisher::start(const PublishSetup& setup, std::string& problem) {
    // Assigning a new thread over one that is still joinable would end the program, so a second
    // start is turned away here.
    if (isPublishing()) {
        problem = "Publishing has already started";
        return false;
    }
    initMosquittoOnce();
    const MqttTarget& target = setup.target;
    // Every topic is tested before anything is opened, the announcements' own topics included; the
    // library refuses names with the wildcards + and #.
    std::vector<std::string> topics{target.readingsTopic(), target.statusTopic(), target.alarmsTopic()};
    for (const RetainedMessage& message : setup.announcements) topics.push_back(message.topic);
    for (const std::string& topic : topics) {
        if (mosquitto_pub_topic_check2(topic.c_str(), topic.size()) != MOSQ_ERR_SUCCESS) {
            problem = "Cannot publish to the topic " + consoleEcho(topic);
            return false;
        }
    }

    std::unique_ptr<ReadingSpool> newSpool;
    ReadingSpool::Recovery recovery;
    if (!setup.spoolFolder.empty()) {
        newSpool = std::make_unique<ReadingSpool>();
        std::string reason;
        if (!newSpool->open(setup.spoolFolder, publisherSpoolFile, setup.spoolLimit, recovery, reason)) {
            problem = "Cannot use the spool folder " + consoleEcho(setup.spoolFolder) + ": " + reason;
            return false;
        }
    }

    // The client gets the inbox's address as its user data. The address stays the same when the
    // unique_ptr is moved into the member later.
    auto newInbox = std::make_unique<PublisherInbox>(setup.queueLimit, setup.gauges);
    mosquitto* client = mosquitto_new(nullptr, true, newInbox.get());
    if (!client) {
        problem = std::string("Cannot set up the MQTT client: ") + std::strerror(errno);
        return false;
    }
    // For failures after the client exists: the text is made before the client is destroyed, and
    // the inbox and spool go with their local owners.
    const auto refuse = [&](const std::string& what, int code) {
        problem = "Cannot set up the MQTT client: " + what + ": " + withoutFinalStop(mosquitto_strerror(code));
        mosquitto_destroy(client);
        return false;
    };
    int code = mosquitto_threaded_set(client, true);  // the courier starts the network loop's thread
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Limits how many QoS 1 messages may be unacknowledged at once.
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(handOverWindow));
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);  // small messages, at once
    if (code != MOSQ_ERR_SUCCESS) return refuse("options", code);
    const std::string statusTopic = target.statusTopic();
    // The will travels in the connect packet, so it has to be set before the courier connects. It
    // goes out with QoS 1 and retained, without the string's closing zero.
    code = mosquitto_will_set(client, statusTopic.c_str(), static_cast<int>(std::strlen(offlineText)), offlineText, 1, true);
    if (code != MOSQ_ERR_SUCCESS) return refuse("last will", code);
    std::string failedStep;
    code = setLoginAndTls(client, setup, failedStep);
    if (code != MOSQ_ERR_SUCCESS) return refuse(failedStep, code);
    setCourierCallbacks(client);

    // Said only once the setup has been accepted, and before the courier starts, so these lines
    // come ahead of its own.
    if (!setup.notice.empty()) console(setup.notice);
    if (recovery.tornBytes > 0)
        console("MQTT: a torn record at the end of the spool " + newSpool->path() + " (" +
                std::to_string(recovery.tornBytes) + " bytes, from a write cut short) was skipped");
    if (recovery.pending > 0)
        console("MQTT: " + readingsCount(recovery.pending) + " from the spool " + newSpool->path() +
                " go out first");
    // Both are reset before the thread exists: a new run counts from 1 again, and the courier is
    // given the address of the flag.
    nextSequence = 1;
    everythingDelivered = true;
    try {
        // The settings are copied into the thread, so setup need not outlive this call. Inbox,
        // spool and flag are passed as plain pointers and must stay in place until the join in
        // stop().
        courier = std::thread([client, box = newInbox.get(), target, limit = setup.queueLimit,
                               announcements = setup.announcements, sink = console, gauges = setup.gauges,
                               delivered = &everythingDelivered, waitAtEnd = setup.waitWhileAcknowledged,
                               spooled = newSpool.get()] {
            Courier(client, *box, target, limit, announcements, sink, gauges, delivered, waitAtEnd, spooled).run();
        });
    } catch (const std::system_error& failure) {
        // No courier took the client over, so it is destroyed here.
        problem = std::string("Cannot start publishing: ") + failure.what();
        mosquitto_destroy(client);
        return false;
    }
    inbox = std::move(newInbox);
    spool = std::move(newSpool);
    return true;
}

void ReadingPublisher::publish(const std::vector<std::int32_t>& channelValues, std::chrono::system_clock::time_point when) {
    // Tested before the number is taken, so an ignored reading leaves no gap in seq.
    if (!isPublishing() || channelValues.size() != 4) return;
    inbox->addReading(readingJson(channelValues, when, nextSequence++));
}

std::size_t ReadingPublisher::waitForRoom(std::chrono::milliseconds longest) {
    // Without a courier there is nothing to wait for, and the largest number tells the caller that
    // no bound applies.
    return isPublishing() ? inbox->waitForRoom(longest) : std::numeric_limits<std::size_t>::max();
}

void ReadingPublisher::publishAlarm(std::string json) {
    if (isPublishing()) inbox->addEvent({CourierEvent::Kind::Alarm, 0, 0, std::move(json)});
}

void ReadingPublisher::stop() {
    if (!isPublishing()) return;
    // The order is fixed: the event lets the courier finish, the join waits for it, and only then
    // may the inbox and spool it points to be freed. After the join isPublishing() is false, so a
    // second call does nothing.
    inbox->addEvent({CourierEvent::Kind::Stop, 0, 0, {}});
    courier.join();
    inbox.reset();
    spool.reset();
}

bool startPublishing(ReadingPublisher& publisher, const PublishOptions& options, std::string& problem) {
    PublishSetup setup;
    // The password comes from the environment; when the options are refused, the publisher is not
    // touched.
    if (!preparePublishing(options, std::getenv(passwordVariable), setup, problem)) return false;
    return publisher.start(setup, problem);
}
