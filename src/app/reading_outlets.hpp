// Where the program's readings go, as its command line asks: the recorder (--record FILE), the
// publisher (--publish URL), and the statistics with the limits (--limit). All are started, or
// refused, before any port or window opens, and belong to the thread that reads the port.
#pragma once

#include <memory>

#include "command_line.hpp"
#include "read_watcher.hpp"
#include "reading_measures.hpp"
#include "reading_recorder.hpp"
#include "reading_taker.hpp"
#include "serial_port_io.hpp"

class ReadingPublisher;
class Serial_win;

class ReadingOutlets {
public:
    ReadingOutlets();
    ~ReadingOutlets();  // stop()
    ReadingOutlets(const ReadingOutlets&) = delete;
    ReadingOutlets& operator=(const ReadingOutlets&) = delete;

    // Takes the limits, then starts the recording ("Recording to FILE") and the publishing
    // that the command line names. False when one is refused: its "Error: " line is printed,
    // the exit status is 2. locations: where the port of --ha-discovery is looked up.
    bool start(const CommandLine& commandLine, const serial_io::PortLocations& locations = {});

    ReadingRecorder& recorder() { return recording; }
    // Publishes each reading it is given; empty when not publishing.
    ReadingTaker publishing();
    // Measures what each read of serial's open port brings, and prints the connection's
    // statistics each time serial closes its port. serial must not outlive this object.
    ReadWatcher measuring(Serial_win& serial);
    ReadingMeasures& measures() { return *measured; }

    // Ends the publishing ("offline" retained); waits a few seconds at most.
    void stop();

private:
    ReadingRecorder recording;
    std::unique_ptr<ReadingPublisher> publisher;
    std::unique_ptr<ReadingMeasures> measured;
};
