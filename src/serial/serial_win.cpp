/*
 * Opens one serial port at a time, configures it and hands the reads of a PortReader thread to the
 * owner's thread. Connecting runs through tryConnect, openAndConfigure and startReading; a failure
 * after the open closes the handle and comes back as console lines and a notice. Finished reads,
 * whether polled, waited for or requested, pass through handleFinishedRead, which sets the
 * clearing read apart from those that yield a ReadResult. disconnect and a lost port both close
 * through closeOpenPort. The receive buffer and line position need no lock, since only the owner's
 * thread touches them.
 */
#include "serial/serial_win.hpp"

#include <algorithm>
#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

#include "text/console_text.hpp"
#include "serial/open_failure_advice.hpp"
#include "serial/port_list_changes.hpp"
#include "serial/port_listing.hpp"
#include "serial/report_error.hpp"

namespace {

constexpr const char* readFailureLine = "\nError: Failed to read from COM port\n";

// A count of 1 gives "1 more failed read was held back", 3 gives "3 more failed reads were held
// back".
std::string heldBackReadFailuresLine(std::uint64_t count) {
    return "\nError: " + std::to_string(count) + (count == 1 ? " more failed read was" : " more failed reads were") +
           " held back\n";
}

void closeAndForget(serial_io::PortHandle& handle) {
    serial_io::closePort(handle);
    handle = serial_io::invalidPortHandle;
}

ConnectAttempt failedAttempt(std::vector<ConsoleLine> lines, std::string notice) {
    ConnectAttempt attempt;
    attempt.failureLines = std::move(lines);
    attempt.notice = std::move(notice);
    return attempt;
}

ConsoleLine outputLine(const std::string& text) { return {ConsoleLine::Stream::output, text + "\n"}; }
ConsoleLine errorLine(const std::string& text) { return {ConsoleLine::Stream::error, text + "\n"}; }

}  // namespace

Serial_win::Serial_win() : Serial_win(serial_io::PortLocations{}) {}

Serial_win::Serial_win(serial_io::PortLocations where)
    : locations(std::move(where)), readFailureReports(std::cerr, heldBackReadFailuresLine) {
    // Needs locations, which the initializer list has set by now. The empty check must come before
    // the placeholder goes in, as the list is no longer empty after that.
    discoverPorts();
    if (ports.empty()) std::cout << "No serial port in Vector." << std::endl;
    ports = portListOrPlaceholder(std::move(ports));
}

// The close and port notices may still be called from here, so whatever they refer to must outlive
// this object.
Serial_win::~Serial_win() { disconnect(); }

void Serial_win::discoverPorts() {
    auto found = discoverPortList(locations);
    if (!found) reportError("Invalid Handle.", __FILE__, __LINE__);
    // A failed listing is reported and then treated like a list without ports.
    ports = found.value_or(PortList{});
}

PortList Serial_win::listPorts() const { return ports; }

bool Serial_win::updatePorts(const PortList& found) {
    // The placeholder counts as an empty list, so finding no ports again is no change and prints
    // nothing.
    const PortList before = isPlaceholderList(ports) ? PortList{} : ports;
    if (found == before) return false;
    for (const std::string& line : portListChangeLines(before, found)) std::cout << line << std::endl;
    ports = portListOrPlaceholder(found);
    return true;
}

bool Serial_win::isConnected() const { return status.connected == 1; }

void Serial_win::connectInBackground(std::string portName) {
    printConsoleLines(tryConnectInBackground(std::move(portName)).failureLines);
}

ConnectAttempt Serial_win::tryConnectInBackground(std::string portName) {
    return tryConnect(portName, PortReader::Pace::continuous);
}

// The clearing read is handled before this returns. When a port is already open, the attempt comes
// back unconnected and without lines, so nothing is printed or waited for.
void Serial_win::connect(std::string portName) {
    const ConnectAttempt attempt = tryConnect(portName, PortReader::Pace::onRequest);
    printConsoleLines(attempt.failureLines);
    if (attempt.connected && reader) handleFinishedRead(reader->waitForFinished());
}

ConnectAttempt Serial_win::tryConnect(const std::string& portName, PortReader::Pace pace) {
    // An open port stays as it is: its handle is never dropped without being closed.
    if (isConnected()) return ConnectAttempt{false, {}, {}};
    // Both conditions must hold: with real ports listed, the same name goes on to an ordinary
    // open.
    if (portName == placeholderPortName && isPlaceholderList(ports))
        return failedAttempt({outputLine("Error: No port to connect to"), errorLine(explainNoPortFound())},
                             "No port to connect to");
    ConnectAttempt attempt = openAndConfigure(portName);
    return attempt.connected ? startReading(pace) : attempt;
}

// Steps up to the clearing read: open, line settings, time-outs, DTR and RTS; a failure
// closes the port again and says why.
ConnectAttempt Serial_win::openAndConfigure(const std::string& portName) {
    // Zeroing the count matters when a close cuts the clearing read short: finishClearing then
    // finds no bytes and leaves the line position alone, instead of judging it by the previous
    // connection's last byte.
    bytesRead = 0;
    readBuffer.fill(0);
    stopsInsideLine = true;
    readSinceConnect = false;
    // The path as the console lines show it; a name may carry any byte.
    const std::string path = consoleSafe(serial_io::devicePath(locations, portName));

    serial_io::OpenFailure failure;
    portHandle = serial_io::openPort(locations, portName, &failure);
    if (portHandle == serial_io::invalidPortHandle)
        return failedAttempt({outputLine("Error: Cannot open " + path), errorLine(explainOpenFailure(failure))},
                             openFailureNotice(portName, failure));
    const std::string notice = "Cannot set up " + portName;
    if (!serial_io::getLineSettings(portHandle, portSettings)) {
        closeAndForget(portHandle);
        return failedAttempt({{ConsoleLine::Stream::error, "Error: Failed to get COM state\n"},
                              outputLine("Error: Failed to get COM " + path + " state ")},
                             notice);
    }
    // 115200 baud, 8 data bits, no parity, one stop bit. The settings read above must come first,
    // because setLineSettings writes these four fields over the native record they filled.
    portSettings.baudRate = 115200;
    portSettings.byteSize = 8;
    portSettings.parity = 0;
    portSettings.stopBits = 0;
    if (!serial_io::setLineSettings(portHandle, portSettings)) {
        closeAndForget(portHandle);
        return failedAttempt({outputLine("Error: Failed to set " + path + " parameters")}, notice);
    }
    // A gap of 5 ms between bytes ends a read. The total limit is 2 ms for each byte asked for
    // plus 20 ms: a request for 1023 bytes ends after at most 2 * 1023 + 20 = 2066 ms.
    portTimeouts.readInterval = 5;
    portTimeouts.readTotalMultiplier = 2;
    portTimeouts.readTotalConstant = 20;
    if (!serial_io::setReadTimeouts(portHandle, portTimeouts)) {
        closeAndForget(portHandle);
        return failedAttempt({outputLine("Error: Failed to set " + path + " timeouts")}, notice);
    }
    serial_io::raiseDtrThenRts(portHandle);
    // Set only once every step has succeeded, so a failed open or set-up leaves lastPortName at
    // the earlier port.
    status.portName = portName;
    return ConnectAttempt{true, {}, {}};
}

// The clearing read, the first the reader makes, follows the discard of what the port holds.
ConnectAttempt Serial_win::startReading(PortReader::Pace pace) {
    // Must come before the reader exists, or the discard could take bytes from under its first
    // read.
    serial_io::discardPending(portHandle);
    try {
        // If this throws, reader stays null and status.connected stays 0, so only the handle has
        // to be undone.
        reader = std::make_unique<PortReader>(portHandle, portTimeouts, pace, readNotice);
    } catch (const std::system_error& error) {
        closeAndForget(portHandle);
        return failedAttempt(
            {outputLine("Error: Cannot read from " + consoleSafe(status.portName) + ": " + error.what())},
            "Cannot read from " + status.portName);
    }
    clearingLineDue = true;
    status.connected = 1;
    if (portNotice) portNotice(status.portName);
    return ConnectAttempt{true, {}, {}};
}

// Leaves status.connected at 1, so a later disconnect still closes the port. Calling it twice is
// harmless, as the second call finds no reader.
void Serial_win::stopReading() {
    if (reader) reader->stop();
    reader.reset();
}

void Serial_win::finishClearing() {
    // The clearing bytes are not shown but still move the position: if they end in a line break,
    // the next read begins on a fresh line.
    notePositionInLine();
    std::cout << "Serial_win::clear() " << consoleSafe(status.portName) << " port" << std::endl;
    clearingLineDue = false;
}

void Serial_win::disconnect() {
    // Makes a repeated call, or one after a lost port was closed, do nothing, so closeNotice runs
    // once for each disconnected port.
    if (status.connected != 1) return;
    closeOpenPort();
    if (closeNotice) closeNotice(status.portName);
}

void Serial_win::closeOpenPort() {
    // The reader thread uses the handle, so it has to be stopped before the handle is closed.
    stopReading();
    // A clearing read cut short by the close has ended all the same.
    if (clearingLineDue) finishClearing();
    closeAndForget(portHandle);
    readFailureReports.reportAllHeldBack();
    std::cout << "Closed " << consoleSafe(status.portName) << " port" << std::endl;
    status.connected = 0;
    if (portNotice) portNotice("");
}

// A read without bytes leaves the position as it was: the line may still go on.
void Serial_win::notePositionInLine() {
    // The check also keeps the index from wrapping below zero. "ab" leaves the position inside a
    // line, "ab\n" does not.
    if (bytesRead > 0) stopsInsideLine = readBuffer[bytesRead - 1] != '\n';
}

std::vector<ReadResult> Serial_win::takeFinishedReads() {
    std::vector<ReadResult> results;
    if (!reader) return results;
    readFailureReports.reportHeldBack();
    handleFinishedReads(reader->takeFinished(), results);
    return results;
}

std::vector<ReadResult> Serial_win::waitForFinishedReads(std::chrono::milliseconds span) {
    std::vector<ReadResult> results;
    if (!reader) return results;
    readFailureReports.reportHeldBack();
    std::optional<FinishedRead> first = reader->waitForFinishedWithin(span);
    if (!first) return results;
    std::vector<FinishedRead> reads;
    reads.push_back(std::move(*first));
    // The read waited for ended first, so it stays ahead of those that ended after it.
    for (FinishedRead& read : reader->takeFinished()) reads.push_back(std::move(read));
    handleFinishedReads(std::move(reads), results);
    return results;
}

void Serial_win::handleFinishedReads(std::vector<FinishedRead> reads, std::vector<ReadResult>& results) {
    for (FinishedRead& read : reads) {
        if (std::optional<ReadResult> result = handleFinishedRead(std::move(read))) results.push_back(std::move(*result));
        // Reads queued behind the loss are dropped. The loop runs over its own vector, so
        // destroying the reader inside it is harmless.
        if (!reader) break;  // the port was lost and closed
    }
}

ReadResult Serial_win::readData() {
    if (!reader) {
        ReadResult nothing;
        nothing.outcome = serial_io::ReadOutcome::portLost;
        return nothing;
    }
    // One request is enough: the loop below goes round again only for a clearing read, which gives
    // no result.
    reader->requestRead();
    std::optional<ReadResult> result;
    while (!result && reader) result = handleFinishedRead(reader->waitForFinished());
    return result ? std::move(*result) : ReadResult{};
}

// Takes the read by value, because handling a lost port destroys the reader while the read is
// still in use.
std::optional<ReadResult> Serial_win::handleFinishedRead(FinishedRead read) {
    // A read may bring at most 1023 bytes, since handleRead puts a zero after the last one in the
    // 1024-byte buffer.
    std::copy(read.bytes.begin(), read.bytes.end(), readBuffer.begin());
    bytesRead = static_cast<std::uint32_t>(read.bytes.size());
    if (!read.clearing) return handleRead(read);
    finishClearing();  // its bytes stay in the buffer, not shown
    return std::nullopt;
}

ReadResult Serial_win::handleRead(const FinishedRead& read) {
    // Taken before notePositionInLine moves the position: after "ab", a read of "c\n" begins
    // inside a line and leaves the next one outside.
    const bool beganInsideLine = stopsInsideLine;
    readFailureReports.reportHeldBack();
    if (read.outcome != serial_io::ReadOutcome::read) {
        // A failed read thus gives an empty result and leaves the line position unchanged.
        bytesRead = 0;
        readFailureReports.print(readFailureLine);
    } else if (bytesRead > 0) {
        readBuffer[bytesRead] = 0;
    }
    notePositionInLine();
    ReadResult result;
    result.bytes.assign(readBuffer.begin(), readBuffer.begin() + bytesRead);
    result.count = static_cast<std::int32_t>(bytesRead);
    result.beginsInsideLine = beganInsideLine;
    // True for the first read after the clearing one, even if it timed out empty or failed.
    result.firstSinceConnect = !readSinceConnect;
    readSinceConnect = true;
    result.outcome = read.outcome;
    // Nothing can come from a port whose device hung up or went away: close it, so that the
    // panel shows the port list again and waits for the instrument to come back.
    if (read.outcome == serial_io::ReadOutcome::portLost) closeOpenPort();
    return result;
}
