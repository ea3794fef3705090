// Where the program's readings go, as its command line asks: the recorder (--record FILE),
// the publisher (--publish URL), the metrics (--metrics [HOST:]PORT) and the database
// (--influx URL), each a ReadingOutlet; and the statistics with the limits (--limit), which see
// every read. All are checked and started, or refused, before any port or window opens, and
// belong to the thread that reads the port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "portless_outputs.hpp"
#include "publisher_gauges.hpp"
#include "read_watcher.hpp"
#include "reading_measures.hpp"
#include "reading_outlet.hpp"
#include "reading_taker.hpp"
#include "serial_port_io.hpp"

class Serial_win;

class ReadingOutlets {
public:
    ReadingOutlets();
    ~ReadingOutlets();  // stop()
    ReadingOutlets(const ReadingOutlets&) = delete;
    ReadingOutlets& operator=(const ReadingOutlets&) = delete;

    // Takes the limits, then starts every outlet the command line names ("Recording to FILE",
    // ...). False when one is refused: its "Error: " line is printed, the ones started are
    // stopped, the exit status is 2. locations: where the port of --ha-discovery is looked up.
    bool start(const CommandLine& commandLine, const serial_io::PortLocations& locations = {});

    // Hands each reading to every outlet, in the order they were started.
    ReadingTaker taker();
    // Measures what each read of serial's open port brings, and prints the connection's
    // statistics each time serial closes its port. serial must not outlive this object.
    ReadWatcher measuring(Serial_win& serial);
    // The same for a source without a port (a replay, a subscription), its link named
    // linkName: the outlets take its readings, the measures its reads, and its link's opening
    // and closing as a port's. The source must not outlive this object.
    PortlessOutputs portless(const std::string& linkName);
    ReadingMeasures& measures() { return *measured; }

    // How many readings every outlet takes now without dropping one, after waiting up to
    // longest (each in turn) for room: a replay asks before it hands readings on.
    std::size_t waitForRoom(std::chrono::milliseconds longest);

    // For Serial_win's port notice: the port opened (its name) or closed (empty).
    void portChanged(const std::string& portName);

    // Ends every outlet (the publisher's "offline", the last batch to the database); waits a
    // few seconds at most, or for a replay as long as the deliveries go on. True when every
    // reading reached every outlet's destination (their lines said what did not).
    bool stop();

private:
    std::atomic<std::uint64_t> recordedRows{0};
    PublisherGauges publisherGauges;
    std::vector<std::unique_ptr<ReadingOutlet>> outlets;
    std::unique_ptr<ReadingMeasures> measured;
    bool lostReadings = false;
};
