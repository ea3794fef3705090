#include "outlets/influx_outlet.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

#include <httplib.h>

#include "text/console_text.hpp"
#include "text/counted_text.hpp"
#include "outlets/epoch_time_text.hpp"
#include "outlets/line_protocol.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto batchInterval = std::chrono::seconds(1);
constexpr auto longestRetryDelay = std::chrono::seconds(30);
constexpr std::size_t batchLimit = 5000;  // points in one request
constexpr time_t connectTimeoutSeconds = 2;
constexpr time_t transferTimeoutSeconds = 5;
constexpr std::size_t shownReasonLength = 120;

void printLine(const std::string& line) {
    const std::string whole = line + "\n";
    std::cout << whole << std::flush;
}

// What the database answered to one batch.
enum class WriteOutcome { Written, Refused, Failed };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Failed;
    std::string reason;  // for Refused and Failed
};

// The first line of an answer's body, safe for the console and short.
std::string answerReason(const httplib::Response& response) {
    std::string body = response.body.substr(0, response.body.find('\n'));
    if (body.size() > shownReasonLength) body = body.substr(0, shownReasonLength) + "...";
    return "HTTP " + std::to_string(response.status) + (body.empty() ? "" : " " + consoleSafe(body));
}

// Why a request got no answer, as the console says it.
std::string failureReason(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return "no connection (nothing listens there, or it cannot be reached)";
        case httplib::Error::ConnectionTimeout: return "the connection timed out";
        case httplib::Error::Read: return "no answer came";
        case httplib::Error::Write: return "the request could not be sent";
        case httplib::Error::SSLConnection: return "the TLS handshake failed";
        case httplib::Error::SSLLoadingCerts: return "the system's CA certificates could not be loaded";
        case httplib::Error::SSLServerVerification: return "its certificate was not accepted";
        default: return httplib::to_string(error);
    }
}

class Writer {
public:
    explicit Writer(const InfluxTarget& target)
        : client((target.tls ? "https://" : "http://") + target.hostAndPort()), path(target.path) {
        client.set_connection_timeout(connectTimeoutSeconds, 0);
        client.set_read_timeout(transferTimeoutSeconds, 0);
        client.set_write_timeout(transferTimeoutSeconds, 0);
        client.set_keep_alive(true);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        if (target.tls) client.enable_server_certificate_verification(true);
#endif
        if (target.token) headers.emplace("Authorization", "Token " + *target.token);
    }

    WriteResult write(const std::vector<std::string>& points) {
        std::string body;
        for (const std::string& point : points) body += point;
        const httplib::Result result = client.Post(path.c_str(), headers, body, "text/plain; charset=utf-8");
        if (!result) return {WriteOutcome::Failed, failureReason(result.error())};
        const int status = result->status;
        if (status >= 200 && status < 300) return {WriteOutcome::Written, {}};
        // A batch the database calls malformed stays so: it is let go. Anything else (no such
        // database yet, a token not admitted, overload) may pass later.
        const bool malformed = status == 400 || status == 413 || status == 422;
        return {malformed ? WriteOutcome::Refused : WriteOutcome::Failed, answerReason(*result)};
    }

private:
    httplib::Client client;
    const std::string path;
    httplib::Headers headers;
};

std::string readingsCount(std::size_t count) {
    return countedText(count, "reading");
}

class Courier {
public:
    Courier(const InfluxTarget& target, PointQueue& points, InfluxOutlet::ConsoleLines& lines,
            std::atomic<bool>& everythingWritten)
        : writer(target), where(target.hostAndPort()), queue(points), console(lines), allWritten(everythingWritten) {}

    void run() {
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
    void hold(PointQueue::Taken& taken) {
        droppedWhileAway += taken.droppedWhileAway;
        droppedBehind += taken.droppedBehind;
        held.insert(held.end(), std::make_move_iterator(taken.points.begin()),
                    std::make_move_iterator(taken.points.end()));
    }

    // True when the batch left (written or refused): the next goes after the usual interval.
    bool writeHeld() {
        if (held.empty()) return true;
        const WriteResult result = writer.write(held);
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
        return true;
    }

    Clock::duration retryDelay() {
        const Clock::duration delay = nextDelay;
        nextDelay = std::min<Clock::duration>(nextDelay * 2, longestRetryDelay);
        return delay;
    }

    // Each count with its own reason: the database away, or writing slower than the
    // readings came (the queue full all the same).
    void reportDropped() {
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

    Writer writer;
    const std::string where;
    PointQueue& queue;
    InfluxOutlet::ConsoleLines& console;
    std::vector<std::string> held;  // taken from the queue, not yet written; oldest first
    std::atomic<bool>& allWritten;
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

InfluxOutlet::InfluxOutlet(ConsoleLines lines, std::size_t queueLimit)
    : console(lines ? std::move(lines) : ConsoleLines(printLine)), queue(queueLimit) {}

InfluxOutlet::~InfluxOutlet() { stop(); }

void InfluxOutlet::start(const InfluxTarget& target) {
    courier = std::thread([this, target] { Courier(target, queue, console, everythingWritten).run(); });
}

void InfluxOutlet::take(const CompleteReading& reading) {
    if (courier.joinable()) queue.add(linePoint(reading, port, times.next(epochMilliseconds(reading.completedAt))));
}

std::size_t InfluxOutlet::waitForRoom(std::chrono::milliseconds longest) {
    return courier.joinable() ? queue.waitForRoom(longest) : std::numeric_limits<std::size_t>::max();
}

void InfluxOutlet::stop() {
    if (!courier.joinable()) return;
    queue.requestStop();
    courier.join();
}
