/*
 * Sends batches of points over HTTP and sorts each outcome into written, refused or failed. Writer
 * does this on the calling thread; BackgroundWriter gives a Writer a thread of its own and passes
 * work through two slots under one mutex: send fills batch, run writes it and fills result, and
 * finished or waitForIt empties that. One batch is under way at a time, so a result must be
 * collected before the next send.
 */
#include "outlets/influx_writer.hpp"

#include <utility>

#include "text/console_text.hpp"

namespace {

constexpr time_t connectTimeoutSeconds = 2;
constexpr time_t transferTimeoutSeconds = 5;
constexpr std::size_t shownReasonLength = 120;

// The first line of an answer's body, safe for the console and short.
std::string answerReason(const httplib::Response& response) {
    std::string body = response.body.substr(0, response.body.find('\n'));
    // Cut before consoleSafe, so the limit counts the bytes of the answer, not of the text shown.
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

}  // namespace

Writer::Writer(const InfluxTarget& target)
    : client((target.tls ? "https://" : "http://") + target.hostAndPort()), path(target.path) {
    client.set_connection_timeout(connectTimeoutSeconds, 0);
    client.set_read_timeout(transferTimeoutSeconds, 0);
    client.set_write_timeout(transferTimeoutSeconds, 0);
    client.set_keep_alive(true);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (target.tls) client.enable_server_certificate_verification(true);
#endif
    // Made once and sent with every request; without a token there is no such header.
    if (target.token) headers.emplace("Authorization", "Token " + *target.token);
}

// The points are joined with nothing between them, so each must bring its own line end.
WriteResult Writer::write(const std::vector<std::string>& points) {
    std::string body;
    for (const std::string& point : points) body += point;
    const httplib::Result result = client.Post(path.c_str(), headers, body, "text/plain; charset=utf-8");
    // No answer at all counts as failed, so the batch is kept for another try.
    if (!result) return {WriteOutcome::Failed, failureReason(result.error())};
    const int status = result->status;
    if (status >= 200 && status < 300) return {WriteOutcome::Written, {}};
    // A batch the database calls malformed stays so: it is let go. Anything else (no such
    // database yet, a token not admitted, overload) may pass later.
    const bool malformed = status == 400 || status == 413 || status == 422;
    return {malformed ? WriteOutcome::Refused : WriteOutcome::Failed, answerReason(*result)};
}

BackgroundWriter::BackgroundWriter(const InfluxTarget& target, std::function<void()> finishedOne)
    : writer(target), wake(std::move(finishedOne)), thread([this] { run(); }) {}

// A batch still in its slot is written before the thread ends, so this can wait as long as a write
// takes.
BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

void BackgroundWriter::send(std::vector<std::string> points) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        batch = std::move(points);
    }
    inFlight = true;
    changed.notify_all();
}

std::optional<BackgroundWriter::Finished> BackgroundWriter::finished() {
    std::lock_guard<std::mutex> lock(mutex);
    // Never waits: empty while the write is still going. The exchange clears the slot, so a result
    // is handed out once.
    std::optional<Finished> done = std::exchange(result, std::nullopt);
    if (done) inFlight = false;
    return done;
}

BackgroundWriter::Finished BackgroundWriter::waitForIt() {
    std::unique_lock<std::mutex> lock(mutex);
    // Only a batch sent before brings a result; without one this would wait forever. send notifies
    // the same condition, hence the test for a result.
    changed.wait(lock, [&] { return result.has_value(); });
    Finished done = std::move(*result);
    result.reset();
    inFlight = false;
    return done;
}

void BackgroundWriter::run() {
    for (;;) {
        std::vector<std::string> points;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return quit || batch.has_value(); });
            // The batch is tested, not quit, so that one handed over just before quitting still
            // goes out.
            if (!batch) return;  // quit with nothing to write
            points = std::move(*batch);
            batch.reset();
        }
        // Written without the lock, or finished and send would block for as long as the database
        // takes.
        WriteResult outcome = writer.write(points);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The points go back with the outcome, so that the caller can send a failed batch
            // again.
            result = Finished{std::move(outcome), std::move(points)};
        }
        changed.notify_all();
        // Called once the result is stored and the lock released, so whoever it wakes finds the
        // result and can take it at once.
        if (wake) wake();
    }
}
