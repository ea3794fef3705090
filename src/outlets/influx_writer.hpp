// One batch of line-protocol points to the database's write endpoint (Writer), and the same on
// a thread of its own (BackgroundWriter) for a courier that must go on meanwhile: a write may
// hang up to its time-out, and the points that come during it belong in the spool at once,
// not in memory, where a kill would lose them.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "outlets/influx_target.hpp"

// What the database answered to one batch.
enum class WriteOutcome { Written, Refused, Failed };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Failed;
    std::string reason;  // for Refused and Failed, safe for the console
};

class Writer {
public:
    explicit Writer(const InfluxTarget& target);
    WriteResult write(const std::vector<std::string>& points);

private:
    httplib::Client client;
    const std::string path;
    httplib::Headers headers;
};

class BackgroundWriter {
public:
    struct Finished {
        WriteResult result;
        std::vector<std::string> points;  // the batch, handed back (to be sent again when it failed)
    };

    // finishedOne: called on the writer's thread after each write, to wake the courier.
    BackgroundWriter(const InfluxTarget& target, std::function<void()> finishedOne);
    ~BackgroundWriter();  // waits for a write in flight (up to its time-out)
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The owner's thread only. One batch at a time: send() only while !busy().
    void send(std::vector<std::string> points);
    bool busy() const { return inFlight; }
    // The batch's end once it has come; none while it is in flight (or none was sent).
    std::optional<Finished> finished();
    // Waits for the batch in flight to end.
    Finished waitForIt();

private:
    void run();

    Writer writer;
    std::function<void()> wake;
    bool inFlight = false;  // the owner's

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::vector<std::string>> batch;  // sent, not yet taken by the thread
    std::optional<Finished> result;
    bool quit = false;
    std::thread thread;
};
