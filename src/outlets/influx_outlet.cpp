#include "outlets/influx_outlet.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "text/console_text.hpp"
#include "text/counted_text.hpp"
#include "outlets/epoch_time_text.hpp"
#include "outlets/influx_writer.hpp"
#include "outlets/line_protocol.hpp"
#include "spool/reading_spool.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto batchInterval = std::chrono::seconds(1);
constexpr auto longestRetryDelay = std::chrono::seconds(30);
constexpr std::size_t batchLimit = 5000;  // points in one request
constexpr auto spoolSyncEvery = std::chrono::seconds(1);  // what a power cut may lose

// Text and line end go out in one insertion, so another thread's output finds no gap between them.
void printLine(const std::string& line) {
    const std::string whole = line + "\n";
    std::cout << whole << std::flush;
}

std::string readingsCount(std::size_t count) {
    return countedText(count, "reading");
}

class Courier {
public:
    // spool: where the points wait until written (reading_spool.hpp); null: the queue only.
    Courier(const InfluxTarget& target, PointQueue& points, InfluxOutlet::ConsoleLines& lines,
            std::atomic<bool>& everythingWritten, ReadingSpool* spool)
        : where(target.hostAndPort()), queue(points), console(lines), allWritten(everythingWritten), spool(spool) {
        if (spool)
            background = std::make_unique<BackgroundWriter>(target, [&points] { points.wakeCourier(); });
        else
            writer.emplace(target);
    }

    void run() {
        if (spool) return runSpooled();
        Clock::time_point nextWrite = Clock::now() + batchInterval;
        for (;;) {
            // While the database is away the failed batch is all the courier holds: the
            // readings since wait in the queue, within its limit, the newest kept.
            PointQueue::Taken taken = queue.take(away ? 0 : batchLimit - held.size(), nextWrite);
            hold(taken);
            if (taken.stopRequested) return finish();
            // A full batch or queue goes at once while the database writes: a replay's points
            // come faster than a batch a second.
            const bool writeNow = (taken.full || held.size() >= batchLimit) && !away;
            if (Clock::now() < nextWrite && !writeNow) continue;
            nextWrite = Clock::now() + (writeHeld() ? batchInterval : retryDelay());
        }
    }

private:
    // With a spool each point goes to the disk as it comes, also while a write is in flight
    // (on the background writer's thread, up to its time-out), so that a kill loses none.
    void runSpooled() {
        Clock::time_point nextWrite = Clock::now() + batchInterval;
        for (;;) {
            // A write in flight wakes the courier when it ends.
            const Clock::time_point deadline = background->busy() ? Clock::now() + std::chrono::hours(1) : nextWrite;
            PointQueue::Taken taken = queue.take(batchLimit, deadline, 1);
            spoolTaken(taken);
            if (std::optional<BackgroundWriter::Finished> done = background->finished())
                nextWrite = Clock::now() + (settle(std::move(*done)) ? batchInterval : retryDelay());
            if (taken.stopRequested) return finishSpooled();
            if (background->busy()) continue;
            // A backlog in the spool goes at once while the database writes.
            const bool backlog = !away && spool->unsent() >= batchLimit;
            if (Clock::now() < nextWrite && !backlog) continue;
            fillFromSpool();
            if (held.empty()) {
                nextWrite = Clock::now() + batchInterval;
                continue;
            }
            background->send(std::move(held));
            held.clear();
        }
    }

    void hold(PointQueue::Taken& taken) {
        droppedWhileAway += taken.droppedWhileAway;
        droppedBehind += taken.droppedBehind;
        held.insert(held.end(), std::make_move_iterator(taken.points.begin()),
                    std::make_move_iterator(taken.points.end()));
    }

    void spoolTaken(const PointQueue::Taken& taken) {
        droppedWhileAway += taken.droppedWhileAway;
        droppedBehind += taken.droppedBehind;
        for (const std::string& point : taken.points) droppedFromSpool += spool->append(point);
        if (!taken.points.empty()) keepSpool(false);
    }

    // The batch to send: a failed one as it was, topped up from the spool, oldest first.
    void fillFromSpool() {
        for (ReadingSpool::Entry& entry : spool->takeToSend(batchLimit - held.size())) {
            held.push_back(std::move(entry.payload));
            heldNumbers.push_back(entry.number);
        }
    }

    // A background write's end: its batch is held again until settled.
    bool settle(BackgroundWriter::Finished done) {
        held = std::move(done.points);
        return settleHeld(done.result);
    }

    // The spool's changes into the file, and to the disk once a second (and at the end).
    void keepSpool(bool atEnd) {
        std::string problem;
        const Clock::time_point now = Clock::now();
        const bool sync = atEnd || now >= nextSync;
        if (sync) nextSync = now + spoolSyncEvery;
        const bool written = sync ? spool->syncToDisk(problem) : spool->commit(problem);
        if (!written && !spoolFailing) console("InfluxDB: the spool is failing: " + problem);
        spoolFailing = !written;
    }

    // True when the batch left (written or refused): the next goes after the usual interval.
    bool writeHeld() {
        if (held.empty()) return true;
        return settleHeld(writer->write(held));
    }

    bool settleHeld(const WriteResult& result) {
        if (result.outcome == WriteOutcome::Failed) {
            if (!away || result.reason != lastReason)
                console("InfluxDB: cannot write to " + where + ": " + result.reason + "; retrying");
            away = true;
            queue.setAway(true);
            lastReason = result.reason;
            return false;
        }
        if (away || !everWritten) console("InfluxDB: writing to " + where);
        if (result.outcome == WriteOutcome::Refused) {
            console("InfluxDB: " + readingsCount(held.size()) + " refused by the database: " + result.reason);
            allWritten = false;
        }
        reportDropped();
        away = false;
        queue.setAway(false);
        everWritten = true;
        lastReason.clear();
        nextDelay = std::chrono::seconds(1);
        held.clear();
        if (spool) {
            for (const std::uint64_t number : heldNumbers) spool->acknowledge(number);
            heldNumbers.clear();
        }
        return true;
    }

    Clock::duration retryDelay() {
        const Clock::duration delay = nextDelay;
        // The doubled 16 s would be 32 and is held to 30. The explicit type is needed because the
        // two arguments are durations of different types.
        nextDelay = std::min<Clock::duration>(nextDelay * 2, longestRetryDelay);
        return delay;
    }

    // Each count with its own reason: the database away, or writing slower than the
    // readings came (the queue full all the same).
    void reportDropped() {
        if (droppedFromSpool > 0)
            console("InfluxDB: " + readingsCount(droppedFromSpool) + " dropped: the spool " + spool->path() +
                    " holds at most " + std::to_string(spool->capacity()));
        if (droppedFromSpool > 0) allWritten = false;
        droppedFromSpool = 0;
        if (droppedWhileAway > 0)
            console("InfluxDB: " + readingsCount(droppedWhileAway) + " dropped while the database was away");
        if (droppedBehind > 0)
            console("InfluxDB: " + readingsCount(droppedBehind) + " dropped: more than " +
                    std::to_string(queue.limitOfPoints()) +
                    " were waiting, the database took them slower than they came");
        if (droppedWhileAway > 0 || droppedBehind > 0) allWritten = false;
        droppedWhileAway = droppedBehind = 0;
    }

    // The end: everything still waiting, in batches, while the database takes them.
    void finish() {
        if (spool) return finishSpooled();
        for (;;) {
            PointQueue::Taken rest = queue.take(batchLimit - held.size(), Clock::now());
            hold(rest);
            if (held.empty()) break;
            if (!writeHeld()) {
                std::size_t left = held.size();
                for (PointQueue::Taken more = queue.take(batchLimit, Clock::now()); !more.points.empty();
                     more = queue.take(batchLimit, Clock::now()))
                    left += more.points.size();
                reportDropped();
                allWritten = false;
                console("InfluxDB: " + readingsCount(left) + (left == 1 ? " was" : " were") +
                        " not written: the database was away");
                return;
            }
        }
        reportDropped();
    }

    // With a spool: what was not written stays in it, for the next start.
    void finishSpooled() {
        bool writing = !background->busy() || settle(background->waitForIt());
        for (;;) {
            PointQueue::Taken rest = queue.take(batchLimit, Clock::now());
            spoolTaken(rest);
            fillFromSpool();
            if (held.empty()) break;
            if (!writing) break;  // the last try failed: what is left stays in the spool
            background->send(std::move(held));
            held.clear();
            writing = settle(background->waitForIt());
        }
        reportDropped();
        keepSpool(true);
        if (spool->pending() == 0) return;
        allWritten = false;
        console("InfluxDB: " + readingsCount(spool->pending()) + " kept in the spool " + spool->path() +
                " to be written at the next start");
    }

    std::optional<Writer> writer;  // without a spool: the courier writes itself
    std::unique_ptr<BackgroundWriter> background;  // with a spool
    const std::string where;
    PointQueue& queue;
    InfluxOutlet::ConsoleLines& console;
    std::vector<std::string> held;  // taken from the queue, not yet written; oldest first
    std::vector<std::uint64_t> heldNumbers;  // their numbers in the spool
    std::size_t droppedFromSpool = 0;
    Clock::time_point nextSync;
    bool spoolFailing = false;
    std::atomic<bool>& allWritten;
    ReadingSpool* const spool;
    std::size_t droppedWhileAway = 0;
    std::size_t droppedBehind = 0;
    bool away = false;
    bool everWritten = false;
    std::string lastReason;
    Clock::duration nextDelay = std::chrono::seconds(1);
};

}  // namespace

bool InfluxOutlet::canUseTls() {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    return true;
#else
    return false;
#endif
}

// An empty function object falls back to standard output.
InfluxOutlet::InfluxOutlet(ConsoleLines lines, std::size_t queueLimit)
    : console(lines ? std::move(lines) : ConsoleLines(printLine)), queue(queueLimit) {}

// Destroying a std::thread that is still joinable ends the program, and the courier uses this
// object's members, so it is joined before they go.
InfluxOutlet::~InfluxOutlet() { stop(); }

bool InfluxOutlet::useSpool(const std::string& folder, std::size_t limit, std::string& problem) {
    auto opened = std::make_unique<ReadingSpool>();
    ReadingSpool::Recovery recovery;
    std::string reason;
    if (!opened->open(folder, influxSpoolFile, limit, recovery, reason)) {
        problem = "Cannot use the spool folder " + consoleSafe(folder) + ": " + reason;
        return false;
    }
    if (recovery.tornBytes > 0)
        console("InfluxDB: a torn record at the end of the spool " + opened->path() + " (" +
                std::to_string(recovery.tornBytes) + " bytes, from a write cut short) was skipped");
    if (recovery.pending > 0)
        console("InfluxDB: " + readingsCount(recovery.pending) + " from the spool " + opened->path() + " go out first");
    spool = std::move(opened);
    return true;
}

void InfluxOutlet::start(const InfluxTarget& target) {
    courier = std::thread([this, target] { Courier(target, queue, console, everythingWritten, spool.get()).run(); });
}

void InfluxOutlet::take(const CompleteReading& reading) {
    // Readings before start or after stop are passed over. courier is looked at without a lock, so
    // start, take and stop belong to one thread.
    if (courier.joinable()) queue.add(linePoint(reading, port, times.next(epochMilliseconds(reading.completedAt))));
}

std::size_t InfluxOutlet::waitForRoom(std::chrono::milliseconds longest) {
    return courier.joinable() ? queue.waitForRoom(longest) : std::numeric_limits<std::size_t>::max();
}

void InfluxOutlet::stop() {
    if (!courier.joinable()) return;
    queue.requestStop();
    courier.join();
    spool.reset();
}
