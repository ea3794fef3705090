// Where the program's readings go, as its command line asks: the recorder (--record FILE),
// the publisher (--publish URL), the metrics (--metrics [HOST:]PORT) and the database
// (--influx URL), each a ReadingOutlet built by its factory, and the statistics with the limits
// (--limit): all put together in one fan-out. All are checked and started, or refused, before
// any port or window opens, and belong to the thread that reads the port.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <chrono>
#include <cstdint>
#include <memory>

#include "app/command_line.hpp"
#include "feed/reading_fan_out.hpp"
#include "mqtt/publisher_gauges.hpp"
#include "serial/serial_port_io.hpp"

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

    // The outlets, in the factories' order in start(); the setup view replaces some of them.
    enum class Kind { metrics, web, influx, recorder, publisher, count };
    // Starts the outlet of kind from commandLine's options in place of the one running (none
    // when its option is not given: the running one just stops). The options are checked
    // first: a refusal changes nothing. Then the running one stops and the new one starts;
    // returns the reason when it could not (it is off then), empty when it runs.
    std::string replace(Kind kind, const CommandLine& commandLine);
    bool runs(Kind kind) const { return running[static_cast<std::size_t>(kind)] != nullptr; }
    const PublisherGauges& publisher() const { return publisherGauges; }

    // Every reading and every read of the run go through it, to the outlets in the order they
    // were started and to the measures.
    ReadingFanOut& fanOut() { return *fan; }

    // Ends every outlet (the publisher's "offline", the last batch to the database); waits a
    // few seconds at most, or for a replay as long as the deliveries go on. True when every
    // reading reached every outlet's destination (their lines said what did not).
    bool stop() { return fan->stop(); }

private:
    std::atomic<std::uint64_t> recordedRows{0};
    PublisherGauges publisherGauges;
    std::unique_ptr<ReadingFanOut> fan;
    std::array<const ReadingOutlet*, static_cast<std::size_t>(Kind::count)> running{};  // by Kind; null: none
    serial_io::PortLocations locations;
};
