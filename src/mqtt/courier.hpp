// The publisher's courier: owns the MQTT client, decides when to connect, hands readings over
// in order while connected, and writes the console lines. Runs on a thread of its own; the
// owner and the network thread reach it only through its inbox (publisher_inbox.hpp).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mqtt/console_line.hpp"
#include "mqtt/publish_setup.hpp"
#include "mqtt/publisher_inbox.hpp"

struct mosquitto;
class ReadingSpool;

// Readings in the library's hands at once; the rest wait in the inbox, under its bound.
inline constexpr std::size_t handOverWindow = 20;

// A connect that has no answer from the broker after this long is given up (and retried).
inline constexpr std::chrono::seconds connectTimeout{5};

class Courier {
public:
    // queueLimit: the inbox's bound, for the line that says readings were dropped;
    // announcements: published, retained, at every connect before "online".
    // gauges: where the link's state is shown; may be null. deliveredAll: set false when a
    // reading is dropped or left undelivered; may be null. waitWhileAcknowledged: a stop
    // waits for the queued readings as long as the broker goes on acknowledging them.
    // spool: where the readings wait until acknowledged, on disk (reading_spool.hpp); null:
    // in the inbox only.
    Courier(mosquitto* client, PublisherInbox& inbox, MqttTarget target, std::size_t queueLimit,
            std::vector<RetainedMessage> announcements, ConsoleLineSink console, PublisherGauges* gauges = nullptr,
            std::atomic<bool>* deliveredAll = nullptr, bool waitWhileAcknowledged = false,
            ReadingSpool* spool = nullptr);

    // Until a Stop event and the clean end after it; destroys the client.
    void run();

private:
    enum class Link { Connecting, Online, Away };
    // The run, then the clean end's steps in order: the readings waiting are drained, "offline"
    // is published and then delivered, the goodbye is sent.
    enum class Phase { running, draining, sayingOffline, offlineDelivered, sayingGoodbye };
    using Clock = std::chrono::steady_clock;

    void say(const std::string& line) { console(line); }
    void attempt();
    void startNetworkThread();
    bool tcpConnected(int errorSoFar);
    void giveUpAttempt();
    void handle(const CourierEvent& event);
    std::string withTheBroker(const std::string& reason) const;
    void becomeOnline();
    void linkDown(int code, int systemError);
    void joinNetwork();
    std::size_t room() const;
    Clock::time_point nextDeadline(Clock::time_point now) const;
    void handOver(const std::vector<std::string>& readings);
    void spoolAndHandOver(const std::vector<std::string>& readings);
    void keepSpool(Clock::time_point now);
    void publishReading(const std::string& payload, std::uint64_t spoolNumber);
    void nextBroker();
    std::string nextStep() const;
    void publishStatus(const char* text, int* messageId);
    bool stopStep(Clock::time_point now);
    void reportDropped();
    void finish();
    void showGauges();

    mosquitto* const client;
    PublisherInbox& inbox;
    MqttTarget target;  // host and port: the broker of the list in use
    const std::size_t queueLimit;
    const std::string readingsTopic;
    const std::string statusTopic;
    const std::vector<RetainedMessage> announcements;
    const std::string alarmsTopic;
    const ConsoleLineSink console;
    PublisherGauges* const gauges;
    std::atomic<bool>* const deliveredAll;
    const bool waitWhileAcknowledged;
    ReadingSpool* const spool;

    Link link = Link::Connecting;
    std::thread network;                 // runs the library's network loop for one connection
    std::atomic<bool> leaveNetwork{false};  // asks the network thread to end its connection now
    Clock::time_point connectDeadline;
    bool silent = false;         // the last connect was given up: no answer in time
    bool onlineThisAttempt = false;
    bool awayAnnounced = false;
    std::string lastFailure;  // why the link is down, for the line at the end
    std::chrono::seconds retryDelay{1};
    Clock::time_point retryAt;
    std::string refusal;       // the broker's answer to the last connect, when it said no
    std::string libraryError;  // the library's first error line of the last attempt
    int lostCode = 0;          // why the library dropped the last connection (MOSQ_ERR_...)
    int lostError = 0;

    std::size_t brokerIndex = 0;      // which of target.brokers is in use
    std::size_t failedInARow = 0;     // connects that failed since the last success
    // Readings (and alarms) handed over and not yet acknowledged: their spool numbers.
    std::unordered_map<int, std::uint64_t> inFlight;
    std::size_t droppedFromSpool = 0;
    Clock::time_point nextSpoolSync;
    bool spoolFailing = false;
    bool holdNew = false;
    std::size_t readingsWaiting = 0;
    std::size_t droppedWhileAway = 0;
    std::size_t droppedBehind = 0;

    Phase phase = Phase::running;
    Clock::time_point phaseDeadline;  // the end of the clean end's step under way
    bool stoppedOnline = false;       // the stop came while connected
    bool lostWhileStopping = false;   // and the connection was lost before the goodbye
    int offlineMessageId = -1;
};
