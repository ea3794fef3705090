#include "mqtt/courier.hpp"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <utility>

#include "mqtt/courier_network.hpp"
#include "mqtt/link_reasons.hpp"
#include "mqtt/socket_calls.hpp"

namespace {

constexpr auto firstRetryDelay = std::chrono::seconds(1);
constexpr auto longestRetryDelay = std::chrono::seconds(30);
// A clean stop: time for the queued readings, then for "offline" and the goodbye each.
constexpr auto drainBudget = std::chrono::seconds(2);
constexpr auto closeBudget = std::chrono::milliseconds(500);
constexpr const char* onlineText = "online";
constexpr const char* offlineText = "offline";

std::string secondsText(std::chrono::seconds time) { return std::to_string(time.count()) + " s"; }

}  // namespace

Courier::Courier(mosquitto* client, PublisherInbox& inbox, MqttTarget target, std::size_t queueLimit,
                 std::vector<RetainedMessage> announcements, ConsoleLineSink console, PublisherGauges* gauges,
                 std::atomic<bool>* deliveredAll, bool waitWhileAcknowledged)
    : client(client),
      inbox(inbox),
      target(std::move(target)),
      queueLimit(queueLimit),
      readingsTopic(this->target.readingsTopic()),
      statusTopic(this->target.statusTopic()),
      announcements(std::move(announcements)),
      alarmsTopic(this->target.alarmsTopic()),
      console(std::move(console)),
      gauges(gauges),
      deliveredAll(deliveredAll),
      waitWhileAcknowledged(waitWhileAcknowledged) {}

void Courier::run() {
    attempt();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (phase != Phase::running && stopStep(now)) break;
        if (phase == Phase::running && link == Link::Away && now >= retryAt) {
            attempt();
            continue;
        }
        PublisherInbox::Batch batch = inbox.take(room(), nextDeadline(now));
        droppedWhileAway += batch.droppedWhileAway;
        droppedBehind += batch.droppedBehind;
        readingsWaiting = batch.readingsLeft;
        for (const CourierEvent& event : batch.events) handle(event);
        handOver(batch.readings);
        // After the news, so that a connect that has just failed is not taken for a silent one.
        if (phase == Phase::running && link == Link::Connecting && !silent && network.joinable() &&
            Clock::now() >= connectDeadline) {
            silent = true;
            giveUpAttempt();
        }
        showGauges();
    }
    finish();
    showGauges();
    joinNetwork();
    mosquitto_destroy(client);
}

void Courier::attempt() {
    refusal.clear();
    libraryError.clear();
    lostCode = MOSQ_ERR_SUCCESS;
    silent = false;
    onlineThisAttempt = false;
    link = Link::Connecting;
    connectDeadline = Clock::now() + connectTimeout;
    errno = 0;
    const int code = mosquitto_connect_async(client, target.host.c_str(), target.port, keepAliveSeconds);
    const int systemError = errno;
    if (code != MOSQ_ERR_SUCCESS) {
        // Through the inbox, so that the library's error lines of this attempt come first.
        inbox.addEvent({CourierEvent::Kind::NetworkEnded, code, systemError, {}});
        return;
    }
    if (target.tls && !tcpConnected(systemError)) return;
    startNetworkThread();
}

// libmosquitto's network loop for one connection, on a thread of ours rather than through
// mosquitto_loop_start, whose thread ends without a word when a TLS handshake fails and
// reconnects by itself: the courier decides when to try again. The loop ends when the
// connection does, or at once when the courier gives the connection up (leaveNetwork, with
// mosquitto_disconnect to wake the library's wait).
void Courier::startNetworkThread() {
    leaveNetwork = false;
    try {
        network = std::thread(runNetworkLoop, client, std::ref(inbox), std::cref(leaveNetwork));
    } catch (const std::system_error& failure) {
        inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, failure.code().value(), {}});
    }
}

// With TLS, libmosquitto 2.0 begins the handshake before the TCP connect has ended, and when
// the connect fails it tries the handshake again and again, busy, until the keep-alive time
// is over. So the courier waits for the TCP connect first (taking a stop meanwhile); false
// when it failed, with NetworkEnded posted. errorSoFar: errno after the connect call, which
// may already hold the failure.
bool Courier::tcpConnected(int errorSoFar) {
    const TcpConnectEnd end = waitForTcpConnect(mosquitto_socket(client), errorSoFar, [this] {
        for (const CourierEvent& event : inbox.take(0, Clock::now()).events) handle(event);
        return phase == Phase::running && Clock::now() < connectDeadline;
    });
    if (end.kind == TcpConnectEnd::Kind::connected) return true;
    const bool stopping = phase != Phase::running;
    if (end.kind == TcpConnectEnd::Kind::givenUp) silent = !stopping;
    const int error = end.kind == TcpConnectEnd::Kind::failed ? end.error : stopping ? 0 : ETIMEDOUT;
    inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, error, {}});
    return false;
}

// Ends the connection under way without waiting for the broker: its network thread ends
// promptly (NetworkEnded follows).
void Courier::giveUpAttempt() {
    leaveNetwork = true;
    mosquitto_disconnect(client);
}

void Courier::handle(const CourierEvent& event) {
    switch (event.kind) {
    case CourierEvent::Kind::Alarm: {
        // QoS 1 like the readings; without a connection the library keeps it for the next one.
        int messageId = 0;
        const int code = mosquitto_publish(client, &messageId, alarmsTopic.c_str(), static_cast<int>(event.text.size()),
                                           event.text.data(), 1, false);
        if (code == MOSQ_ERR_SUCCESS || code == MOSQ_ERR_NO_CONN) inFlight.insert(messageId);
        else say("MQTT: an alarm was not published: " + withoutFinalStop(mosquitto_strerror(code)));
        break;
    }
    case CourierEvent::Kind::Connected:
        if (link != Link::Connecting || phase == Phase::sayingGoodbye || leaveNetwork) break;
        if (event.code == 0) becomeOnline();
        else refusal = mosquitto_connack_string(event.code);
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
        if (phase >= Phase::sayingOffline && event.code == offlineMessageId) {
            if (phase == Phase::sayingOffline) phase = Phase::offlineDelivered;
        } else if (inFlight.erase(event.code) > 0) {
            if (inFlight.empty()) holdNew = false;
            // A replay's end: the queue drains while the broker keeps acknowledging.
            if (phase == Phase::draining && waitWhileAcknowledged) phaseDeadline = Clock::now() + drainBudget;
        }
        break;
    case CourierEvent::Kind::LibraryError:
        if (libraryError.empty()) libraryError = event.text;
        break;
    case CourierEvent::Kind::Stop:
        if (phase == Phase::running) phase = Phase::draining;
        stoppedOnline = link == Link::Online;
        phaseDeadline = Clock::now() + drainBudget;
        break;
    }
}

// "the broker did not answer" gives "the broker at HOST:PORT did not answer", "Connection
// refused" gives "cannot connect to the broker at HOST:PORT: Connection refused".
std::string Courier::withTheBroker(const std::string& reason) const {
    const std::string broker = "the broker at " + target.hostAndPort();
    const std::string theBroker = "the broker ";
    if (reason.rfind(theBroker, 0) == 0) return broker + " " + reason.substr(theBroker.size());
    return "cannot connect to " + broker + ": " + reason;
}

void Courier::becomeOnline() {
    link = Link::Online;
    onlineThisAttempt = true;
    awayAnnounced = false;
    lastFailure.clear();
    retryDelay = firstRetryDelay;
    say("MQTT: connected to " + target.hostAndPort());
    reportDropped();
    // Retained, so a broker that lost them (restarted without persistence) has them again.
    for (const RetainedMessage& message : announcements)
        mosquitto_publish(client, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                          message.payload.data(), 1, true);
    publishStatus(onlineText, nullptr);
    // The library sends again what it held when the link broke, right after the connect;
    // new readings wait until those are acknowledged, so that the order holds.
    holdNew = !inFlight.empty();
}

void Courier::linkDown(int code, int systemError) {
    const bool wasOnline = link == Link::Online;
    link = Link::Away;
    if (phase != Phase::running) {
        if (wasOnline && phase != Phase::sayingGoodbye) {
            lostWhileStopping = true;
            lastFailure = linkFailureReason(code, systemError, refusal, libraryError, target.host);
        }
        return;
    }
    const std::string tlsEnd = target.tls && !wasOnline && refusal.empty() ? tlsConnectEndReason(code, systemError, libraryError)
                                                                            : std::string();
    if (silent) lastFailure = "the broker did not answer within " + secondsText(connectTimeout);
    else if (!tlsEnd.empty()) lastFailure = tlsEnd;
    else lastFailure = linkFailureReason(code, systemError, refusal, libraryError, target.host);
    if (!awayAnnounced) {
        say("MQTT: " + (onlineThisAttempt ? "connection lost: " + lastFailure : withTheBroker(lastFailure)) + "; retrying");
        awayAnnounced = true;
    }
    retryAt = Clock::now() + retryDelay;
    retryDelay = std::min(retryDelay * 2, std::chrono::duration_cast<std::chrono::seconds>(longestRetryDelay));
}

// The network thread ends after its connection: at once after a failure, the goodbye or a
// connect given up.
void Courier::joinNetwork() {
    if (network.joinable()) network.join();
}

std::size_t Courier::room() const {
    if (link != Link::Online || holdNew || phase > Phase::draining || inFlight.size() >= handOverWindow) return 0;
    return handOverWindow - inFlight.size();
}

Courier::Clock::time_point Courier::nextDeadline(Clock::time_point now) const {
    if (phase != Phase::running) return phaseDeadline;
    if (link == Link::Away) return retryAt;
    if (link == Link::Connecting && !silent) return connectDeadline;
    return now + std::chrono::hours(1);
}

void Courier::handOver(const std::vector<std::string>& readings) {
    for (const std::string& payload : readings) {
        int messageId = 0;
        const int code = mosquitto_publish(client, &messageId, readingsTopic.c_str(), static_cast<int>(payload.size()),
                                           payload.data(), 1, false);
        // Without a connection the library keeps the message and sends it after the next one.
        if (code == MOSQ_ERR_SUCCESS || code == MOSQ_ERR_NO_CONN) inFlight.insert(messageId);
        else say("MQTT: a reading was not published: " + withoutFinalStop(mosquitto_strerror(code)));
    }
}

void Courier::publishStatus(const char* text, int* messageId) {
    mosquitto_publish(client, messageId, statusTopic.c_str(), static_cast<int>(std::strlen(text)), text, 1, true);
}

// One step of the clean end; true when it is over.
bool Courier::stopStep(Clock::time_point now) {
    if (link == Link::Away) return true;
    if (link == Link::Connecting) {
        // No connection to deliver anything through: no waiting.
        giveUpAttempt();
        joinNetwork();
        link = Link::Away;
        return true;
    }
    switch (phase) {
    case Phase::draining:
        if ((readingsWaiting > 0 || !inFlight.empty()) && now < phaseDeadline) return false;
        publishStatus(offlineText, &offlineMessageId);
        phase = Phase::sayingOffline;
        phaseDeadline = now + closeBudget;
        return false;
    case Phase::sayingOffline:
    case Phase::offlineDelivered:
        if (phase == Phase::sayingOffline && now < phaseDeadline) return false;
        mosquitto_disconnect(client);
        phase = Phase::sayingGoodbye;
        phaseDeadline = now + closeBudget;
        return false;
    default: break;
    }
    // The network thread ends on its own after the goodbye (NetworkEnded); past the deadline
    // the courier ends it.
    if (now < phaseDeadline) return false;
    giveUpAttempt();
    joinNetwork();
    link = Link::Away;
    return true;
}

void Courier::reportDropped() {
    if (droppedWhileAway > 0)
        say("MQTT: " + readingsCount(droppedWhileAway) + " dropped: more than " + std::to_string(queueLimit) +
            " were waiting to be sent while the broker was not connected");
    if (droppedBehind > 0)
        say("MQTT: " + readingsCount(droppedBehind) + " dropped: more than " + std::to_string(queueLimit) +
            " were waiting, the broker took them slower than they came");
    if ((droppedWhileAway > 0 || droppedBehind > 0) && deliveredAll) *deliveredAll = false;
    droppedWhileAway = droppedBehind = 0;
}

void Courier::finish() {
    reportDropped();
    const std::size_t undelivered = readingsWaiting + inFlight.size();
    if (undelivered == 0) return;
    if (deliveredAll) *deliveredAll = false;
    const std::string what = "MQTT: " + readingsCount(undelivered) + (undelivered == 1 ? " was" : " were") + " not delivered: ";
    if (stoppedOnline && !lostWhileStopping)
        say(what + "the broker did not acknowledge " + (undelivered == 1 ? "it" : "them") + " within " +
            secondsText(drainBudget));
    else if (lastFailure.empty())
        say(what + "not connected to the broker at " + target.hostAndPort() + " yet");
    else
        say(what + "no connection (" + lastFailure + ")");
}

void Courier::showGauges() {
    inbox.setLink(link == Link::Online, link == Link::Away);
    if (!gauges) return;
    gauges->connected = link == Link::Online;
    gauges->inFlight = inFlight.size();
}
