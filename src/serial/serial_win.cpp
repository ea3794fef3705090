#include "serial_win.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "console_text.hpp"
#include "open_failure_advice.hpp"
#include "port_list_changes.hpp"
#include "port_listing.hpp"
#include "report_error.hpp"

namespace {

constexpr std::uint32_t readRequestBytes = 1023;
constexpr const char* readFailureLine = "\nError: Failed to read from COM port\n";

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
    discoverPorts();
    if (ports.empty()) std::cout << "No serial port in Vector." << std::endl;
    ports = portListOrPlaceholder(std::move(ports));
}

Serial_win::~Serial_win() { disconnect(); }

void Serial_win::discoverPorts() {
    auto found = discoverPortList(locations);
    if (!found) reportError("Invalid Handle.", __FILE__, __LINE__);
    ports = found.value_or(PortList{});
}

PortList Serial_win::listPorts() const { return ports; }

bool Serial_win::updatePorts(const PortList& found) {
    const PortList before = isPlaceholderList(ports) ? PortList{} : ports;
    if (found == before) return false;
    for (const std::string& line : portListChangeLines(before, found)) std::cout << line << std::endl;
    ports = portListOrPlaceholder(found);
    return true;
}

bool Serial_win::isConnected() const { return status.connected == 1; }

void Serial_win::connect(std::string portName) { printConsoleLines(tryConnect(std::move(portName)).failureLines); }

ConnectAttempt Serial_win::tryConnect(std::string portName) {
    // An open port stays as it is: its handle is never dropped without being closed.
    if (isConnected()) return ConnectAttempt{true, {}, {}};
    if (portName == placeholderPortName && isPlaceholderList(ports))
        return failedAttempt({outputLine("Error: No port to connect to"), errorLine(explainNoPortFound())},
                             "No port to connect to");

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
    ConnectAttempt attempt = configureOpenPort(portName, path);
    if (!attempt.connected) closeAndForget(portHandle);
    return attempt;
}

// Steps after the open; a failure leaves the port for the caller to close.
ConnectAttempt Serial_win::configureOpenPort(const std::string& portName, const std::string& path) {
    const std::string notice = "Cannot set up " + portName;
    if (!serial_io::getLineSettings(portHandle, portSettings))
        return failedAttempt({{ConsoleLine::Stream::error, "Error: Failed to get COM state\n"},
                              outputLine("Error: Failed to get COM " + path + " state ")},
                             notice);
    portSettings.baudRate = 115200;
    portSettings.byteSize = 8;
    portSettings.parity = 0;
    portSettings.stopBits = 0;
    if (!serial_io::setLineSettings(portHandle, portSettings))
        return failedAttempt({outputLine("Error: Failed to set " + path + " parameters")}, notice);
    portTimeouts.readInterval = 5;
    portTimeouts.readTotalMultiplier = 2;
    portTimeouts.readTotalConstant = 20;
    if (!serial_io::setReadTimeouts(portHandle, portTimeouts))
        return failedAttempt({outputLine("Error: Failed to set " + path + " timeouts")}, notice);
    serial_io::raiseDtrThenRts(portHandle);
    status.portName = portName;
    clear();
    status.connected = 1;
    return ConnectAttempt{true, {}, {}};
}

void Serial_win::clear() {
    serial_io::discardPending(portHandle);
    serial_io::readPort(portHandle, portTimeouts, readBuffer.data(), readRequestBytes, bytesRead);
    notePositionInLine();
    std::cout << "Serial_win::clear() " << consoleSafe(status.portName) << " port" << std::endl;
}

void Serial_win::disconnect() {
    if (status.connected != 1) return;
    closeAndForget(portHandle);
    readFailureReports.reportAllHeldBack();
    std::cout << "Closed " << consoleSafe(status.portName) << " port" << std::endl;
    status.connected = 0;
}

// A read without bytes leaves the position as it was: the line may still go on.
void Serial_win::notePositionInLine() {
    if (bytesRead > 0) stopsInsideLine = readBuffer[bytesRead - 1] != '\n';
}

ReadResult Serial_win::readData() {
    const bool beganInsideLine = stopsInsideLine;
    readFailureReports.reportHeldBack();
    const serial_io::ReadOutcome outcome =
        serial_io::readPort(portHandle, portTimeouts, readBuffer.data(), readRequestBytes, bytesRead);
    if (outcome != serial_io::ReadOutcome::read) {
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
    // Nothing can come from a port whose device hung up or went away: close it, so that the
    // panel shows the port list again and waits for the instrument to come back.
    result.portLost = outcome == serial_io::ReadOutcome::portLost;
    if (result.portLost) disconnect();
    return result;
}
