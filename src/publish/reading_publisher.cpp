#include "reading_publisher.hpp"

#include <mosquitto.h>

#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "console_text.hpp"
#include "publisher_inbox.hpp"
#include "reading_json.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int keepAliveSeconds = 10;
// Readings in the library's hands at once; the rest wait in the inbox, under its bound.
constexpr std::size_t handOverWindow = 20;
constexpr auto firstRetryDelay = std::chrono::seconds(1);
constexpr auto longestRetryDelay = std::chrono::seconds(30);
// A clean stop: time for the queued readings, then for "offline" and the goodbye each.
constexpr auto drainBudget = std::chrono::seconds(2);
constexpr auto closeBudget = std::chrono::milliseconds(500);
constexpr const char* onlineText = "online";
constexpr const char* offlineText = "offline";

void initLibraryOnce() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

PublisherInbox& inboxOf(void* userData) { return *static_cast<PublisherInbox*>(userData); }

// The network thread's callbacks: each only posts the news to the courier.
void onConnect(mosquitto*, void* userData, int code) {
    inboxOf(userData).addEvent({CourierEvent::Kind::Connected, code, 0, {}});
}

void onDisconnect(mosquitto* client, void* userData, int code) {
    const int systemError = errno;
    // One connection per run of the network thread: the courier decides when to try again,
    // so the library's own reconnecting is switched off by marking the client disconnected,
    // which ends the thread's loop.
    if (code != MOSQ_ERR_SUCCESS) mosquitto_disconnect(client);
    inboxOf(userData).addEvent({CourierEvent::Kind::Disconnected, code, systemError, {}});
}

void onPublish(mosquitto*, void* userData, int messageId) {
    inboxOf(userData).addEvent({CourierEvent::Kind::Delivered, messageId, 0, {}});
}

void onLog(mosquitto*, void* userData, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && text) inboxOf(userData).addEvent({CourierEvent::Kind::LibraryError, 0, 0, text});
}

std::string withoutFinalStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string readingsCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " reading" : " readings");
}

// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed" gives
// "certificate verify failed", "Error: host name verification failed." gives
// "host name verification failed".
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

// The courier: owns the MQTT client, decides when to connect, hands readings over in order
// while connected, and writes the console lines. Runs on its own thread.
class Courier {
public:
    Courier(mosquitto* client, PublisherInbox& inbox, MqttTarget target, ConsoleLineSink console)
        : client(client),
          inbox(inbox),
          target(std::move(target)),
          readingsTopic(this->target.readingsTopic()),
          statusTopic(this->target.statusTopic()),
          console(std::move(console)) {}

    void run() {
        attempt();
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (stopping && stopStep(now)) break;
            if (!stopping && link == Link::Away && now >= retryAt) {
                attempt();
                continue;
            }
            PublisherInbox::Batch batch = inbox.take(room(), nextDeadline(now));
            dropped += batch.dropped;
            readingsWaiting = batch.readingsLeft;
            for (const CourierEvent& event : batch.events) handle(event);
            handOver(batch.readings);
        }
        finish();
        joinNetwork();
        mosquitto_destroy(client);
    }

private:
    enum class Link { Connecting, Online, Away };

    void say(const std::string& line) { console(line); }

    void attempt() {
        refusal.clear();
        libraryError.clear();
        lostCode = MOSQ_ERR_SUCCESS;
        link = Link::Connecting;
        errno = 0;
        const int code = mosquitto_connect_async(client, target.host.c_str(), target.port, keepAliveSeconds);
        const int systemError = errno;
        if (code != MOSQ_ERR_SUCCESS) {
            // Through the inbox, so that the library's error lines of this attempt come first.
            inbox.addEvent({CourierEvent::Kind::NetworkEnded, code, systemError, {}});
            return;
        }
        if (target.tls && !tcpConnected(systemError)) return;
        // libmosquitto's own network loop, on a thread of ours rather than through
        // mosquitto_loop_start, whose thread ends without a word when a TLS handshake fails.
        try {
            network = std::thread([client = client, &inbox = inbox] {
                const int result = mosquitto_loop_forever(client, keepAliveSeconds * 1000, 1);
                const int error = errno;
                inbox.addEvent({CourierEvent::Kind::NetworkEnded, result, error, {}});
            });
        } catch (const std::system_error& failure) {
            inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, failure.code().value(), {}});
        }
    }

    // With TLS, libmosquitto 2.0 begins the handshake before the TCP connect has ended, and
    // when the connect fails it tries the handshake again and again, busy, until the
    // keep-alive time is over. So the courier waits for the TCP connect first (taking a stop
    // meanwhile); false when it failed, with NetworkEnded posted. errorSoFar: errno after the
    // connect call, which may already hold the failure.
    bool tcpConnected(int errorSoFar) {
#ifdef _WIN32
        (void)errorSoFar;
        return true;
#else
        const int socket = mosquitto_socket(client);
        if (socket < 0) return true;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(keepAliveSeconds);
        for (;;) {
            pollfd ready{socket, POLLOUT, 0};
            const int count = poll(&ready, 1, 100);
            if (count > 0) break;
            if (count < 0 && errno != EINTR) break;
            for (const CourierEvent& event : inbox.take(0, Clock::now()).events) handle(event);
            if (stopping || Clock::now() >= deadline) {
                inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, stopping ? 0 : ETIMEDOUT, {}});
                return false;
            }
        }
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0) return true;
        // Not connected. The reason is with the socket, unless the library's first write took it.
        int error = 0;
        size = sizeof error;
        getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) error = errorSoFar != 0 && errorSoFar != EINPROGRESS ? errorSoFar : ECONNREFUSED;
        inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, error, {}});
        return false;
#endif
    }

    void handle(const CourierEvent& event) {
        switch (event.kind) {
        case CourierEvent::Kind::Connected:
            if (link != Link::Connecting || disconnectSent) break;
            if (event.code == 0) becomeOnline();
            else refusal = withoutFinalStop(mosquitto_connack_string(event.code));
            break;
        case CourierEvent::Kind::Disconnected:
            if (event.code != MOSQ_ERR_SUCCESS && lostCode == MOSQ_ERR_SUCCESS) {
                lostCode = event.code;
                lostError = event.systemError;
            }
            break;
        case CourierEvent::Kind::NetworkEnded:
            joinNetwork();
            if (lostCode != MOSQ_ERR_SUCCESS) linkDown(lostCode, lostError);
            else linkDown(event.code, event.systemError);
            break;
        case CourierEvent::Kind::Delivered:
            if (offlineSent && event.code == offlineMessageId) offlineDelivered = true;
            else if (inFlight.erase(event.code) > 0 && inFlight.empty()) holdNew = false;
            break;
        case CourierEvent::Kind::LibraryError:
            if (libraryError.empty()) libraryError = libraryDetail(event.text);
            break;
        case CourierEvent::Kind::Stop:
            stopping = true;
            phaseDeadline = Clock::now() + drainBudget;
            break;
        }
    }

    void becomeOnline() {
        link = Link::Online;
        awayAnnounced = false;
        retryDelay = firstRetryDelay;
        say("MQTT: connected to " + target.hostAndPort());
        reportDropped();
        publishStatus(onlineText, nullptr);
        // The library sends again what it held when the link broke, right after the connect;
        // new readings wait until those are acknowledged, so that the order holds.
        holdNew = !inFlight.empty();
    }

    void linkDown(int code, int systemError) {
        link = Link::Away;
        if (stopping) return;
        if (!awayAnnounced) {
            say("MQTT: connection lost: " + reasonFor(code, systemError) + "; retrying");
            awayAnnounced = true;
        }
        retryAt = Clock::now() + retryDelay;
        retryDelay = std::min(retryDelay * 2, std::chrono::duration_cast<std::chrono::seconds>(longestRetryDelay));
    }

    std::string reasonFor(int code, int systemError) const {
        if (!refusal.empty()) {
            const std::size_t colon = refusal.find(": ");
            return "the broker refused the connection" + (colon == std::string::npos ? "" : refusal.substr(colon));
        }
        switch (code) {
        case MOSQ_ERR_ERRNO:
            return systemError != 0 ? std::strerror(systemError) : "a network error";
        case MOSQ_ERR_CONN_LOST:
            return "the broker closed the connection";
        case MOSQ_ERR_KEEPALIVE:
            return "the broker stopped answering";
        case MOSQ_ERR_EAI:
            return "the host name " + consoleSafe(target.host) + " was not found";
        case MOSQ_ERR_TLS:
        case MOSQ_ERR_TLS_HANDSHAKE:
            return "TLS failed" + (libraryError.empty() ? std::string() : ": " + libraryError);
        default:
            return withoutFinalStop(mosquitto_strerror(code));
        }
    }

    // The network thread ends after its connection: at once after a failure or the goodbye,
    // within the keep-alive time while a connect to a silent host is under way.
    void joinNetwork() {
        if (network.joinable()) network.join();
    }

    std::size_t room() const {
        if (link != Link::Online || holdNew || offlineSent || inFlight.size() >= handOverWindow) return 0;
        return handOverWindow - inFlight.size();
    }

    Clock::time_point nextDeadline(Clock::time_point now) const {
        if (stopping) return phaseDeadline;
        if (link == Link::Away) return retryAt;
        return now + std::chrono::hours(1);
    }

    void handOver(const std::vector<std::string>& readings) {
        for (const std::string& payload : readings) {
            int messageId = 0;
            const int code = mosquitto_publish(client, &messageId, readingsTopic.c_str(), static_cast<int>(payload.size()),
                                               payload.data(), 1, false);
            // Without a connection the library keeps the message and sends it after the next one.
            if (code == MOSQ_ERR_SUCCESS || code == MOSQ_ERR_NO_CONN) inFlight.insert(messageId);
            else say("MQTT: a reading was not published: " + withoutFinalStop(mosquitto_strerror(code)));
        }
    }

    void publishStatus(const char* text, int* messageId) {
        mosquitto_publish(client, messageId, statusTopic.c_str(), static_cast<int>(std::strlen(text)), text, 1, true);
    }

    // One step of the clean end; true when it is over.
    bool stopStep(Clock::time_point now) {
        if (link == Link::Away) return true;
        if (link == Link::Online && !offlineSent) {
            if ((readingsWaiting > 0 || !inFlight.empty()) && now < phaseDeadline) return false;
            publishStatus(offlineText, &offlineMessageId);
            offlineSent = true;
            phaseDeadline = now + closeBudget;
            return false;
        }
        // Online: once "offline" is acknowledged; connecting: once the drain time is over.
        if (!disconnectSent) {
            if (!offlineDelivered && now < phaseDeadline) return false;
            mosquitto_disconnect(client);
            disconnectSent = true;
            phaseDeadline = now + closeBudget;
            return false;
        }
        // The network thread ends on its own after the goodbye (NetworkEnded); past the
        // deadline the courier waits for it.
        if (now < phaseDeadline) return false;
        joinNetwork();
        link = Link::Away;
        return true;
    }

    void reportDropped() {
        if (dropped == 0) return;
        say("MQTT: " + readingsCount(dropped) + " dropped while the broker was away");
        dropped = 0;
    }

    void finish() {
        reportDropped();
        const std::size_t undelivered = readingsWaiting + inFlight.size();
        if (undelivered > 0) {
            say("MQTT: " + readingsCount(undelivered) + (undelivered == 1 ? " was" : " were") +
                " not delivered: the broker was away");
        }
    }

    mosquitto* const client;
    PublisherInbox& inbox;
    const MqttTarget target;
    const std::string readingsTopic;
    const std::string statusTopic;
    const ConsoleLineSink console;

    Link link = Link::Connecting;
    std::thread network;  // runs the library's network loop for one connection
    bool awayAnnounced = false;
    std::chrono::seconds retryDelay = firstRetryDelay;
    Clock::time_point retryAt;
    std::string refusal;       // the broker's answer to the last connect, when it said no
    std::string libraryError;  // the library's first error line of the last attempt
    int lostCode = MOSQ_ERR_SUCCESS;  // why the library dropped the last connection
    int lostError = 0;

    std::unordered_set<int> inFlight;  // readings handed over and not yet acknowledged
    bool holdNew = false;
    std::size_t readingsWaiting = 0;
    std::size_t dropped = 0;

    bool stopping = false;
    Clock::time_point phaseDeadline;
    bool offlineSent = false;
    int offlineMessageId = -1;
    bool offlineDelivered = false;
    bool disconnectSent = false;
};

}  // namespace

void printConsoleLine(const std::string& line) { std::cout << (line + "\n") << std::flush; }

ReadingPublisher::ReadingPublisher(ConsoleLineSink console) : console(std::move(console)) {}

ReadingPublisher::~ReadingPublisher() { stop(); }

bool ReadingPublisher::start(const PublishSetup& setup, std::string& problem) {
    if (isPublishing()) {
        problem = "Publishing has already started";
        return false;
    }
    initLibraryOnce();
    const MqttTarget& target = setup.target;
    for (const std::string& topic : {target.readingsTopic(), target.statusTopic()}) {
        if (mosquitto_pub_topic_check2(topic.c_str(), topic.size()) != MOSQ_ERR_SUCCESS) {
            problem = "Cannot publish to the topic " + consoleSafe(topic);
            return false;
        }
    }

    auto newInbox = std::make_unique<PublisherInbox>(setup.queueLimit);
    mosquitto* client = mosquitto_new(nullptr, true, newInbox.get());
    if (!client) {
        problem = std::string("Cannot set up the MQTT client: ") + std::strerror(errno);
        return false;
    }
    const auto refuse = [&](const std::string& what, int code) {
        problem = "Cannot set up the MQTT client: " + what + ": " + withoutFinalStop(mosquitto_strerror(code));
        mosquitto_destroy(client);
        return false;
    };
    int code = mosquitto_threaded_set(client, true);  // the courier starts the network loop's thread
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_SEND_MAXIMUM, handOverWindow);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);  // small messages, at once
    if (code != MOSQ_ERR_SUCCESS) return refuse("options", code);
    if (!target.user.empty()) {
        code = mosquitto_username_pw_set(client, target.user.c_str(), setup.password ? setup.password->c_str() : nullptr);
        if (code != MOSQ_ERR_SUCCESS) return refuse("user name " + consoleSafe(target.user), code);
    }
    const std::string statusTopic = target.statusTopic();
    code = mosquitto_will_set(client, statusTopic.c_str(), static_cast<int>(std::strlen(offlineText)), offlineText, 1, true);
    if (code != MOSQ_ERR_SUCCESS) return refuse("last will", code);
    if (target.tls) {
        if (!setup.caFile.empty())
            code = mosquitto_tls_set(client, setup.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        else
            code = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (code != MOSQ_ERR_SUCCESS) return refuse("CA certificates", code);
        code = mosquitto_tls_opts_set(client, 1 /* verify the broker's certificate */, nullptr, nullptr);
        if (code == MOSQ_ERR_SUCCESS) code = mosquitto_tls_insecure_set(client, false);  // check its name too
        if (code != MOSQ_ERR_SUCCESS) return refuse("TLS", code);
    }
    mosquitto_connect_callback_set(client, onConnect);
    mosquitto_disconnect_callback_set(client, onDisconnect);
    mosquitto_publish_callback_set(client, onPublish);
    mosquitto_log_callback_set(client, onLog);

    try {
        courier = std::thread([client, box = newInbox.get(), target, sink = console] {
            Courier(client, *box, target, sink).run();
        });
    } catch (const std::system_error& failure) {
        problem = std::string("Cannot start publishing: ") + failure.what();
        mosquitto_destroy(client);
        return false;
    }
    inbox = std::move(newInbox);
    return true;
}

void ReadingPublisher::publish(const std::vector<std::int32_t>& channelValues, std::chrono::system_clock::time_point when) {
    if (!isPublishing() || channelValues.size() != 4) return;
    inbox->addReading(readingJson(channelValues, when));
}

void ReadingPublisher::stop() {
    if (!isPublishing()) return;
    inbox->addEvent({CourierEvent::Kind::Stop, 0, 0, {}});
    courier.join();
    inbox.reset();
}

bool startPublishing(ReadingPublisher& publisher, const PublishOptions& options, std::string& problem) {
    PublishSetup setup;
    if (!preparePublishing(options, std::getenv(passwordVariable), setup, problem)) return false;
    return publisher.start(setup, problem);
}
