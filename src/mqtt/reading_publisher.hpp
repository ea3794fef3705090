// Publishing every shown reading to an MQTT broker (--publish URL), through libmosquitto.
//
// Wiring it into the program (one publisher, owned by main's thread):
//
//     PublishOptions options;                  // from the command line:
//     options.url = ...;                       //   --publish URL
//     options.caFile = ...;                    //   --mqtt-ca FILE            (optional)
//     options.passwordFile = ...;              //   --mqtt-password-file FILE (optional)
//     options.certFile = ...; options.keyFile = ...;  // --mqtt-cert, --mqtt-key (optional)
//     options.discoveryFor = ...;              //   --ha-discovery: the port and its serial number
//     ReadingPublisher publisher;
//     std::string problem;
//     if (!startPublishing(publisher, options, problem)) {
//         std::cout << "Error: " << problem << std::endl;  // before any port or window opens
//         return 2;
//     }
//     ... for every reading the readout shows, beside the recorder:
//     publisher.publish(channelValues, when);   // never waits for the network
//     ... at the end (or let the destructor do it):
//     publisher.stop();                         // waits about 2 s at most
//
// Threads: publish(), start() and stop() belong to the thread that owns the publisher. Inside,
// a courier thread (courier.hpp) owns the MQTT client, connects and hands readings to it in
// order, and a network thread runs libmosquitto's network loop for one connection at a time
// and talks to the broker. The owner and the network thread reach the courier only through
// its inbox (publisher_inbox.hpp).
//
// What goes out: each reading as JSON (reading_json.hpp) to PREFIX/readings, QoS 1, not
// retained, with "seq" counting the run's readings from 1, so that a reading the broker
// delivers twice, or one dropped, shows; each limit change to PREFIX/alarms, QoS 1, not
// retained; "online" to PREFIX/status, QoS 1, retained, at every connect, after Home
// Assistant's discovery configs (ha_discovery.hpp, retained) when asked for; "offline"
// retained at a clean stop, and the same as the broker's last will when the program dies.
//
// Console lines, one per change of state (the broker's host and port, never the password):
//     MQTT: connected to HOST:PORT
//     MQTT: cannot connect to the broker at HOST:PORT: REASON; retrying
//     MQTT: the broker at HOST:PORT refused the connection: not authorised; retrying
//     MQTT: the broker at HOST:PORT did not answer within 5 s; retrying
//     MQTT: connection lost: REASON; retrying         (after it was connected)
//     MQTT: N readings dropped: more than 10000 were waiting to be sent while the broker was not connected
//     MQTT: N readings dropped: more than 10000 were waiting, the broker took them slower than they came
//                                                      (either at the next connect, or at stop)
//     MQTT: N readings were not delivered: no connection (REASON)                  (at a stop)
//     MQTT: N readings were not delivered: the broker did not acknowledge them within 2 s
// A connect without the broker's answer is given up after 5 s. While the broker is away,
// connects are retried after 1, 2, 4, ... up to 30 s, and readings wait in a queue of
// PublishSetup::queueLimit (10,000); past it the oldest are dropped. After a reconnect the
// waiting readings go out in order. At most a handful of readings are in the library's hands
// at once, so the queue's bound is the publisher's own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/console_line.hpp"
#include "mqtt/publish_setup.hpp"

class PublisherInbox;
class ReadingSpool;

class ReadingPublisher {
public:
    explicit ReadingPublisher(ConsoleLineSink console = printConsoleLine);
    ~ReadingPublisher();  // stop()
    ReadingPublisher(const ReadingPublisher&) = delete;
    ReadingPublisher& operator=(const ReadingPublisher&) = delete;

    // Sets up the MQTT client (user and password, last will, TLS with hostname checks against
    // setup.caFile or the system's CA store, the client's certificate) and starts connecting in the background. Returns
    // false with a reason in problem (ready to follow "Error: ") when the library refuses the
    // setup; a broker that cannot be reached is no error (it is retried and reported on the
    // console). Says setup.notice on the console first. With setup.spoolFolder, opens the
    // spool there (false when it cannot be written) and says what it found.
    bool start(const PublishSetup& setup, std::string& problem);

    bool isPublishing() const { return courier.joinable(); }

    // Queues one reading, the next "seq", and returns at once. Only a reading of exactly four values is
    // published; anything else, or a call while not publishing, is ignored.
    void publish(const std::vector<std::int32_t>& channelValues,
                 std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

    // How many readings publish() queues now without pushing one out, after waiting up to
    // longest for room (a replay waits; the port never does). No bound while the broker is away.
    std::size_t waitForRoom(std::chrono::milliseconds longest);

    // Queues one limit change's JSON (limit_alarm_json.hpp) for PREFIX/alarms, QoS 1, ahead
    // of the readings still waiting; ignored while not publishing.
    void publishAlarm(std::string json);

    // The clean end: while connected, waits up to about 2 s for the queued readings to be
    // acknowledged, publishes "offline" and disconnects (about 3 s at most in all); without a
    // connection it ends at once. Says how many readings were not delivered. Does nothing
    // when not publishing.
    void stop();
    // After stop(): no reading was dropped or left undelivered.
    bool deliveredAll() const { return everythingDelivered; }

private:
    ConsoleLineSink console;
    std::unique_ptr<PublisherInbox> inbox;
    std::unique_ptr<ReadingSpool> spool;  // the courier's while it runs
    std::thread courier;
    std::uint64_t nextSequence = 1;  // "seq" of the next reading
    std::atomic<bool> everythingDelivered{true};
};

// The program's start-up step: preparePublishing (with TQR350_MQTT_PASSWORD from the
// environment), then publisher.start. Returns false with one line in problem, for
// "Error: " + problem and exit status 2. Prints nothing itself.
bool startPublishing(ReadingPublisher& publisher, const PublishOptions& options, std::string& problem);
