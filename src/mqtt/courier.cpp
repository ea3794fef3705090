#include "mqtt/courier.hpp"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "mqtt/courier_network.hpp"
#include "mqtt/link_reasons.hpp"
#include "spool/reading_spool.hpp"

namespace {

constexpr auto firstRetryDelay = std::chrono::seconds(1);
constexpr auto longestRetryDelay = std::chrono::seconds(30);
// A clean stop: time for the queued readings, then for "offline" and the goodbye each.
constexpr auto drainBudget = std::chrono::seconds(2);
constexpr auto closeBudget = std::chrono::milliseconds(500);
constexpr const char* onlineText = "online";
constexpr const char* offlineText = "offline";

std::string secondsText(std::chrono::seconds time) { return std::to_string(time.count()) + " s"; }

// What an alarm or a reading without a spool has in place of a spool number.
constexpr std::uint64_t notSpooled = ~std::uint64_t{0};
// The spool reaches the disk this often: what a power cut may lose (a kill loses nothing).
constexpr auto spoolSyncEvery = std::chrono::seconds(1);
// Readings moved from the inbox into the spool at once.
constexpr std::size_t spoolIntake = 1000;

}  // namespace

Courier::Courier(mosquitto* client, PublisherInbox& inbox, MqttTarget target, std::size_t queueLimit,
                 std::vector<RetainedMessage> announcements, ConsoleLineSink console, PublisherGauges* gauges,
                 std::atomic<bool>* deliveredAll, bool waitWhileAcknowledged, ReadingSpool* spool)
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
      waitWhileAcknowledged(waitWhileAcknowledged),
      spool(spool) {
    if (this->target.brokers.empty()) this->target.brokers.push_back({this->target.host, this->target.port});
}

void Courier::run() {
    attempt();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (phase != Phase::running && stopStep(now)) break;
        if (phase == Phase::running && link == Link::Away && now >= retryAt) {
            attempt();
            continue;
        }
        PublisherInbox::Batch batch = inbox.take(spool ? spoolIntake : room(), nextDeadline(now));
        droppedWhileAway += batch.droppedWhileAway;
        droppedBehind += batch.droppedBehind;
        readingsWaiting = batch.readingsLeft;
        for (const CourierEvent& event : batch.events) handle(event);
        if (spool) spoolAndHandOver(batch.readings);
        else handOver(batch.readings);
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
    if (spool) keepSpool(Clock::time_point::max());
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

void Courier::handle(const CourierEvent& event) {
    switch (event.kind) {
    case CourierEvent::Kind::Alarm: {
        // QoS 1 like the readings; without a connection the library keeps it for the next one.
        int messageId = 0;
        const int code = mosquitto_publish(client, &messageId, alarmsTopic.c_str(), static_cast<int>(event.text.size()),
                                           event.text.data(), 1, false);
        if (code == MOSQ_ERR_SUCCESS || code == MOSQ_ERR_NO_CONN) inFlight[messageId] = notSpooled;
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
        } else if (const auto found = inFlight.find(event.code); found != inFlight.end()) {
            if (spool && found->second != notSpooled) spool->acknowledge(found->second);
            inFlight.erase(found);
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
    failedInARow = 0;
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
    // With a list, the next broker is tried at once, and the list waits the growing delay
    // only once every broker has failed in a row; each broker's failure is said on the first
    // round after a success, and nothing more until one answers.
    const std::string lostLine =
        "MQTT: " + (onlineThisAttempt ? "connection lost: " + lastFailure : withTheBroker(lastFailure));
    ++failedInARow;
    const bool roundOver = failedInARow % target.brokers.size() == 0;
    if (!awayAnnounced) {
        nextBroker();
        say(lostLine + nextStep());
        awayAnnounced = roundOver;
    } else {
        nextBroker();
    }
    if (!roundOver) {
        retryAt = Clock::now();
        return;
    }
    retryAt = Clock::now() + retryDelay;
    retryDelay = std::min(retryDelay * 2, std::chrono::duration_cast<std::chrono::seconds>(longestRetryDelay));
}

void Courier::nextBroker() {
    brokerIndex = (brokerIndex + 1) % target.brokers.size();
    target.host = target.brokers[brokerIndex].host;
    target.port = target.brokers[brokerIndex].port;
}

// After a failure, with the next broker already chosen.
std::string Courier::nextStep() const {
    if (target.brokers.size() == 1) return "; retrying";
    return "; trying the broker at " + target.hostAndPort();
}

std::size_t Courier::room() const {
    if (link != Link::Online || holdNew || phase > Phase::draining || inFlight.size() >= handOverWindow) return 0;
    return handOverWindow - inFlight.size();
}

Courier::Clock::time_point Courier::nextDeadline(Clock::time_point now) const {
    if (phase != Phase::running) return phaseDeadline;
    // Spooled readings that the library has room for go on at once.
    if (spool && link == Link::Online && spool->unsent() > 0 && room() > 0) return now;
    Clock::time_point deadline = now + std::chrono::hours(1);
    if (link == Link::Away) deadline = retryAt;
    else if (link == Link::Connecting && !silent) deadline = connectDeadline;
    // The spool's sync is due once a second.
    return spool ? std::min(deadline, nextSpoolSync) : deadline;
}

void Courier::handOver(const std::vector<std::string>& readings) {
    for (const std::string& payload : readings) publishReading(payload, notSpooled);
}

void Courier::publishReading(const std::string& payload, std::uint64_t spoolNumber) {
    int messageId = 0;
    const int code = mosquitto_publish(client, &messageId, readingsTopic.c_str(), static_cast<int>(payload.size()),
                                       payload.data(), 1, false);
    // Without a connection the library keeps the message and sends it after the next one.
    if (code == MOSQ_ERR_SUCCESS || code == MOSQ_ERR_NO_CONN) inFlight[messageId] = spoolNumber;
    else say("MQTT: a reading was not published: " + withoutFinalStop(mosquitto_strerror(code)));
}

// With a spool every reading goes to the disk as it comes, and the oldest not yet taken go to
// the library as there is room; an acknowledgement marks it done in the spool.
void Courier::spoolAndHandOver(const std::vector<std::string>& readings) {
    for (const std::string& payload : readings) droppedFromSpool += spool->append(payload);
    for (const ReadingSpool::Entry& entry : spool->takeToSend(room())) publishReading(entry.payload, entry.number);
    readingsWaiting += spool->unsent();
    keepSpool(Clock::now());
}

// The spool's changes into the file, and to the disk once a second (and at the end).
void Courier::keepSpool(Clock::time_point now) {
    std::string problem;
    bool written = true;
    if (now >= nextSpoolSync) {
        written = spool->syncToDisk(problem);
        nextSpoolSync = (now == Clock::time_point::max() ? Clock::now() : now) + spoolSyncEvery;
    } else {
        written = spool->commit(problem);
    }
    if (!written && !spoolFailing) say("MQTT: the spool is failing: " + problem);
    spoolFailing = !written;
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
    if (droppedFromSpool > 0)
        say("MQTT: " + readingsCount(droppedFromSpool) + " dropped: the spool " + spool->path() + " holds at most " +
            std::to_string(spool->capacity()));
    if (droppedWhileAway > 0)
        say("MQTT: " + readingsCount(droppedWhileAway) + " dropped: more than " + std::to_string(queueLimit) +
            " were waiting to be sent while the broker was not connected");
    if (droppedBehind > 0)
        say("MQTT: " + readingsCount(droppedBehind) + " dropped: more than " + std::to_string(queueLimit) +
            " were waiting, the broker took them slower than they came");
    if ((droppedWhileAway > 0 || droppedBehind > 0 || droppedFromSpool > 0) && deliveredAll) *deliveredAll = false;
    droppedWhileAway = droppedBehind = droppedFromSpool = 0;
}

void Courier::finish() {
    reportDropped();
    if (spool) {
        // Kept for the next start, acknowledged or not: the library's hands are empty then.
        if (spool->pending() == 0) return;
        if (deliveredAll) *deliveredAll = false;
        say("MQTT: " + readingsCount(spool->pending()) + " kept in the spool " + spool->path() +
            " to be sent at the next start");
        return;
    }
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
