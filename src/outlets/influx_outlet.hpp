// --influx URL: every complete reading as a line-protocol point (line_protocol.hpp) at a time
// of its own (point_times.hpp), written about once a second in one batch to the database's
// write endpoint, by a courier thread of its own: take() only queues. While the database is
// away or answers with an error, the points wait in a queue of queueLimit (past it the oldest
// are dropped and counted) and go out in order once it writes again, retried after 1, 2, 4,
// ... up to 30 s. A full batch goes out at once. A source that can wait (a replay) asks for
// room first (waitForRoom), so that while the database writes nothing is dropped. With a
// spool the courier puts each point into it as it comes and leaves the write to a thread of
// its own (influx_writer.hpp): a write that hangs up to its time-out keeps nothing in memory.
//
// Console lines, one per change of state (the database's host and port, never the token):
//     InfluxDB: writing to HOST:PORT
//     InfluxDB: cannot write to HOST:PORT: REASON; retrying
//     InfluxDB: N readings dropped while the database was away
//     InfluxDB: N readings dropped: more than 10000 were waiting, the database took them slower than they came
//     InfluxDB: N readings refused by the database: REASON      (a batch it calls malformed)
//     InfluxDB: N readings were not written: the database was away   (at the end)
//     InfluxDB: N readings kept in the spool FILE to be written at the next start  (with --spool)
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "outlets/influx_target.hpp"
#include "outlets/point_queue.hpp"
#include "outlets/point_times.hpp"
#include "outlets/reading_outlet.hpp"

class ReadingSpool;

// The outlet's file in a spool folder (--spool DIR).
inline constexpr const char* influxSpoolFile = "influx-readings.spool";

class InfluxOutlet : public ReadingOutlet {
public:
    using ConsoleLines = std::function<void(const std::string& line)>;  // one whole line, no line end

    static constexpr std::size_t defaultQueueLimit = 10000;

    explicit InfluxOutlet(ConsoleLines console = {}, std::size_t queueLimit = defaultQueueLimit);
    ~InfluxOutlet() override;  // stop()

    // Whether https:// can be written to: cpp-httplib was built with OpenSSL.
    static bool canUseTls();

    // Before start(): keep the points not yet written in a spool in folder (reading_spool.hpp),
    // at most limit. False with one line in problem when it cannot be opened; says what the
    // spool held.
    bool useSpool(const std::string& folder, std::size_t limit, std::string& problem);

    // Starts the courier; the database is first written to a second after the first reading.
    void start(const InfluxTarget& target);

    void take(const CompleteReading& reading) override;
    void portChanged(const std::string& portName) override { port = portName; }
    std::size_t waitForRoom(std::chrono::milliseconds longest) override;
    // Writes what is waiting, while the database takes it, and says what could not be written.
    void stop() override;
    bool deliveredAll() const override { return everythingWritten; }

private:
    ConsoleLines console;
    PointQueue queue;
    std::string port;  // the open port's, for the points' tag
    PointTimes times;  // kept across ports: times only go on, so no port's points can collide
    std::atomic<bool> everythingWritten{true};  // no reading dropped, refused or left unwritten
    std::unique_ptr<ReadingSpool> spool;  // the courier's while it runs
    std::thread courier;
};
