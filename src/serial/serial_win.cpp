#include "serial_win.hpp"

#include <algorithm>
#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

#include "console_text.hpp"
#include "open_failure_advice.hpp"
#include "port_description.hpp"
#include "report_error.hpp"

namespace {

constexpr const char* readFailureLine = "\nError: Failed to read from COM port\n";

std::string heldBackReadFailuresLine(std::uint64_t count) {
    return "\nError: " + std::to_string(count) + (count == 1 ? " more failed read was" : " more failed reads were") +
           " held back\n";
}

constexpr const char* placeholderName = "-";
constexpr const char* placeholderDescription = "No Serial port available";

// A connect to the stand-in entry of a list that found no port.
bool isPlaceholderOf(const PortList& ports, const std::string& portName) {
    return portName == placeholderName && ports.size() == 1 && ports.front().second == placeholderDescription;
}

void closeAndForget(serial_io::PortHandle& handle) {
    serial_io::closePort(handle);
    handle = serial_io::invalidPortHandle;
}

}  // namespace

Serial_win::Serial_win() : Serial_win(serial_io::PortLocations{}) {}

Serial_win::Serial_win(serial_io::PortLocations where)
    : locations(std::move(where)), readFailureReports(std::cerr, heldBackReadFailuresLine) {
    discoverPorts();
    if (ports.empty()) {
        std::cout << "No serial port in Vector." << std::endl;
        ports.emplace_back(placeholderName, placeholderDescription);
    }
}

Serial_win::~Serial_win() { disconnect(); }

void Serial_win::discoverPorts() {
    ports.clear();
    std::vector<std::string> descriptions;
    if (!serial_io::listPortDescriptions(locations, descriptions)) {
        reportError("Invalid Handle.", __FILE__, __LINE__);
        return;
    }
    for (const auto& text : descriptions) {
        if (const auto name = portNameInDescription(text)) ports.emplace_back(*name, text);
    }
}

PortList Serial_win::listPorts() const { return ports; }

bool Serial_win::isConnected() const { return status.connected == 1; }

void Serial_win::connectInBackground(std::string portName) {
    // An open port stays as it is: its handle is never dropped without being closed.
    if (isConnected() || !openAndConfigure(portName)) return;
    startReading(PortReader::Pace::continuous);
}

void Serial_win::connect(std::string portName) {
    if (isConnected() || !openAndConfigure(portName)) return;
    startReading(PortReader::Pace::onRequest);
    if (reader) handleFinishedRead(reader->waitForFinished());
}

// Steps up to the clearing read: open, line settings, time-outs, DTR and RTS, each failure
// reported and the port closed again.
bool Serial_win::openAndConfigure(const std::string& portName) {
    bytesRead = 0;
    readBuffer.fill(0);
    stopsInsideLine = true;
    readSinceConnect = false;
    // The path as the console lines show it; a name may carry any byte.
    const std::string path = consoleSafe(serial_io::devicePath(locations, portName));

    serial_io::OpenFailure failure;
    portHandle = serial_io::openPort(locations, portName, &failure);
    if (portHandle == serial_io::invalidPortHandle) {
        std::cout << "Error: Cannot open " << path << std::endl;
        std::cerr << (isPlaceholderOf(ports, portName) ? explainNoPortFound() : explainOpenFailure(failure)) << std::endl;
        return false;
    }
    if (!serial_io::getLineSettings(portHandle, portSettings)) {
        std::cerr << "Error: Failed to get COM state\n" << std::flush;
        std::cout << "Error: Failed to get COM " << path << " state " << std::endl;
        closeAndForget(portHandle);
        return false;
    }
    portSettings.baudRate = 115200;
    portSettings.byteSize = 8;
    portSettings.parity = 0;
    portSettings.stopBits = 0;
    if (!serial_io::setLineSettings(portHandle, portSettings)) {
        std::cout << "Error: Failed to set " << path << " parameters" << std::endl;
        closeAndForget(portHandle);
        return false;
    }
    portTimeouts.readInterval = 5;
    portTimeouts.readTotalMultiplier = 2;
    portTimeouts.readTotalConstant = 20;
    if (!serial_io::setReadTimeouts(portHandle, portTimeouts)) {
        std::cout << "Error: Failed to set " << path << " timeouts" << std::endl;
        closeAndForget(portHandle);
        return false;
    }
    serial_io::raiseDtrThenRts(portHandle);
    status.portName = portName;
    return true;
}

// The clearing read, the first the reader makes, follows the discard of what the port holds.
void Serial_win::startReading(PortReader::Pace pace) {
    serial_io::discardPending(portHandle);
    try {
        reader = std::make_unique<PortReader>(portHandle, portTimeouts, pace);
    } catch (const std::system_error& error) {
        std::cout << "Error: Cannot read from " << consoleSafe(status.portName) << ": " << error.what() << std::endl;
        closeAndForget(portHandle);
        return;
    }
    clearingLineDue = true;
    status.connected = 1;
}

void Serial_win::stopReading() {
    if (reader) reader->stop();
    reader.reset();
}

void Serial_win::finishClearing() {
    notePositionInLine();
    std::cout << "Serial_win::clear() " << consoleSafe(status.portName) << " port" << std::endl;
    clearingLineDue = false;
}

void Serial_win::disconnect() {
    if (status.connected != 1) return;
    stopReading();
    // A clearing read cut short by the close has ended all the same.
    if (clearingLineDue) finishClearing();
    closeAndForget(portHandle);
    readFailureReports.reportAllHeldBack();
    std::cout << "Closed " << consoleSafe(status.portName) << " port" << std::endl;
    status.connected = 0;
}

// A read without bytes leaves the position as it was: the line may still go on.
void Serial_win::notePositionInLine() {
    if (bytesRead > 0) stopsInsideLine = readBuffer[bytesRead - 1] != '\n';
}

std::vector<ReadResult> Serial_win::takeFinishedReads() {
    std::vector<ReadResult> results;
    if (!reader) return results;
    readFailureReports.reportHeldBack();
    for (FinishedRead& read : reader->takeFinished()) {
        if (std::optional<ReadResult> result = handleFinishedRead(std::move(read))) results.push_back(std::move(*result));
        if (!reader) break;  // the port was lost and closed
    }
    return results;
}

ReadResult Serial_win::readData() {
    if (!reader) {
        ReadResult nothing;
        nothing.outcome = serial_io::ReadOutcome::portLost;
        return nothing;
    }
    reader->requestRead();
    std::optional<ReadResult> result;
    while (!result && reader) result = handleFinishedRead(reader->waitForFinished());
    return result ? std::move(*result) : ReadResult{};
}

std::optional<ReadResult> Serial_win::handleFinishedRead(FinishedRead read) {
    std::copy(read.bytes.begin(), read.bytes.end(), readBuffer.begin());
    bytesRead = static_cast<std::uint32_t>(read.bytes.size());
    if (!read.clearing) return handleRead(read);
    finishClearing();  // its bytes stay in the buffer, not shown
    return std::nullopt;
}

ReadResult Serial_win::handleRead(const FinishedRead& read) {
    const bool beganInsideLine = stopsInsideLine;
    readFailureReports.reportHeldBack();
    if (read.outcome != serial_io::ReadOutcome::read) {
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
    result.firstSinceConnect = !readSinceConnect;
    readSinceConnect = true;
    result.outcome = read.outcome;
    // Nothing can come from a port whose device hung up or went away: close it, so that the
    // panel shows the port list again and the user can connect once the instrument is back.
    if (read.outcome == serial_io::ReadOutcome::portLost) disconnect();
    return result;
}
