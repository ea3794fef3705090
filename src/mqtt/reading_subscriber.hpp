// Subscribing to a logger's readings on an MQTT broker (--subscribe URL), through libmosquitto:
// PREFIX/readings (QoS 1) and PREFIX/status. A network thread of its own connects, subscribes
// at every connect, and reconnects by itself after 1, 2, 4, ... up to 30 s while the broker is
// away; a connect without the broker's answer is given up after 5 s. What it hears goes, by
// value, into a bounded queue that the owner's thread drains (news()), and wake is called so
// that the owner need not poll. The payloads are handed on unread: judging them is the
// owner's. A retained message on PREFIX/readings is no live reading and is left out (said
// once); the retained PREFIX/status is handed on.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/publish_setup.hpp"

struct mosquitto;

struct SubscriberNews {
    enum class Kind {
        Connected,      // text: "HOST:PORT"
        Away,           // text: why the broker cannot be reached or the link ended; next: see below
        LoggerStatus,   // text: PREFIX/status's payload ("online", "offline", ...), console-safe
        Reading,        // text: a PREFIX/readings payload, at most payloadLimit bytes
        TooLong,        // a PREFIX/readings payload over payloadLimit; size: its length
        Notice,         // text: a console line that is no error (of the start, or a retained reading left out)
    };
    Kind kind = Kind::Away;
    std::string text;
    std::size_t size = 0;
    std::string next;  // Away with a list of brokers: the one tried now ("HOST:PORT"); empty: the same, after a wait
};

class ReadingSubscriber {
public:
    // Payloads over payloadLimit bytes are not copied; news past queueLimit pushes the oldest
    // reading out.
    ReadingSubscriber(std::size_t payloadLimit, std::size_t queueLimit = defaultReadingQueueLimit);
    ~ReadingSubscriber();  // stop()
    ReadingSubscriber(const ReadingSubscriber&) = delete;
    ReadingSubscriber& operator=(const ReadingSubscriber&) = delete;

    // Sets up the client (user and password, TLS as --publish does) and starts connecting in
    // the background. False with a reason in problem (for "Error: ") when the library refuses
    // the setup; a broker that cannot be reached is no error.
    bool start(const PublishSetup& setup, std::string& problem);
    // Called from the network thread after news was queued; set before start.
    void setWake(std::function<void()> wake);

    // The owner's thread: everything queued, oldest first, and the readings dropped since the
    // last call (the owner fell behind by more than queueLimit).
    std::vector<SubscriberNews> news(std::size_t& dropped);

    // Ends the connection and the thread (about 100 ms).
    void stop();

    // The network thread's side (libmosquitto's callbacks).
    void post(SubscriberNews item);
    void connectedNow(int code);
    // retained: the broker's kept message, sent because the subscription was made now.
    void messageArrived(const std::string& topic, const void* payload, int length, bool retained);
    void libraryErrorLogged(const std::string& detail);

private:
    void run();
    SubscriberNews lostOrFailed(int code, int systemError) const;

    const std::size_t payloadLimit;
    const std::size_t queueLimit;
    MqttTarget target;  // host and port: the broker of the list in use
    std::size_t brokerIndex = 0;
    std::size_t failedInARow = 0;
    mosquitto* client = nullptr;
    std::thread network;
    std::atomic<bool> stopping{false};

    std::mutex mutex;  // guards what follows
    std::deque<SubscriberNews> queue;
    std::size_t droppedCount = 0;
    std::function<void()> wake;

    // The network thread's own.
    bool connected = false;
    std::string refusal;
    std::string libraryError;
    bool retainedReadingSaid = false;  // once per run, not at every reconnect
};

// The program's start-up step: preparePublishing for the --subscribe URL and its options (with
// TQR350_MQTT_PASSWORD from the environment), then subscriber.start. False with one line in
// problem, for "Error: " + problem and exit status 2.
bool startSubscribing(ReadingSubscriber& subscriber, const PublishOptions& options, std::string& problem);
