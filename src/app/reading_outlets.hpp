// Where the program's readings go, as its command line asks: the recorder (--record FILE) and
// the publisher (--publish URL). Both are started, or refused, before any port or window
// opens, and belong to the thread that reads the port.
#pragma once

#include <memory>

#include "command_line.hpp"
#include "reading_recorder.hpp"
#include "reading_taker.hpp"

class ReadingPublisher;

class ReadingOutlets {
public:
    ReadingOutlets();
    ~ReadingOutlets();  // stop()
    ReadingOutlets(const ReadingOutlets&) = delete;
    ReadingOutlets& operator=(const ReadingOutlets&) = delete;

    // Starts the recording ("Recording to FILE") and the publishing that the command line
    // names. False when one is refused: its "Error: " line is printed, the exit status is 2.
    bool start(const CommandLine& commandLine);

    ReadingRecorder& recorder() { return recording; }
    // Publishes each reading it is given; empty when not publishing.
    ReadingTaker publishing();

    // Ends the publishing ("offline" retained); waits a few seconds at most.
    void stop();

private:
    ReadingRecorder recording;
    std::unique_ptr<ReadingPublisher> publisher;
};
