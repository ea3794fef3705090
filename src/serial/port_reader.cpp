#include "serial/port_reader.hpp"

#include <array>
#include <utility>

using serial_io::ReadOutcome;

PortReader::PortReader(serial_io::PortHandle port, const serial_io::ReadTimeouts& timeouts, Pace pace,
                       FinishedNotice onFinished)
    : port(port), timeouts(timeouts), pace(pace), onFinished(std::move(onFinished)), thread(&PortReader::run, this) {}

PortReader::~PortReader() { stop(); }

void PortReader::requestRead() {
    if (pace == Pace::onRequest) orders.push(Order::read);
}

std::vector<FinishedRead> PortReader::takeFinished() { return finished.takeAll(); }

FinishedRead PortReader::waitForFinished() { return finished.waitAndTake(); }

std::optional<FinishedRead> PortReader::waitForFinishedWithin(std::chrono::milliseconds span) {
    return finished.takeWithin(span);
}

void PortReader::stop() {
    if (!thread.joinable()) return;
    cancel.raise();            // ends a read under way, and any read that would start later
    orders.push(Order::stop);  // wakes a reader that waits for a request or pauses
    thread.join();
}

void PortReader::run() {
    std::optional<ReadOutcome> last = readOnce(true);
    while (last && mayReadAgain(*last)) last = readOnce(false);
}

std::optional<ReadOutcome> PortReader::readOnce(bool clearing) {
    std::array<char, readRequestBytes> buffer;
    std::uint32_t count = 0;
    const ReadOutcome outcome = serial_io::readPort(port, timeouts, buffer.data(), readRequestBytes, count, &cancel);
    if (outcome == ReadOutcome::cancelled) return std::nullopt;
    finished.push(FinishedRead{clearing, outcome, std::vector<char>(buffer.begin(), buffer.begin() + count)});
    if (onFinished) onFinished();
    // A lost port ends the reading; the clearing read's outcome is not reported, so the read
    // after it finds the loss again.
    if (outcome == ReadOutcome::portLost && !clearing) return std::nullopt;
    return outcome;
}

bool PortReader::mayReadAgain(ReadOutcome last) {
    std::optional<Order> order;
    if (pace == Pace::onRequest) order = orders.waitAndTake();
    else order = orders.takeWithin(last == ReadOutcome::failed ? pauseAfterFailedRead : std::chrono::milliseconds{0});
    // continuous: a stop is looked for between reads too, for a signal that could not be made
    return !order || *order == Order::read;
}
