#include "serial_win.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "console_text.hpp"
#include "open_failure_advice.hpp"
#include "port_description.hpp"
#include "report_error.hpp"

namespace {

constexpr std::uint32_t readRequestBytes = 1023;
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

void Serial_win::connect(std::string portName) {
    // An open port stays as it is: its handle is never dropped without being closed.
    if (isConnected()) return;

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
        return;
    }
    if (!serial_io::getLineSettings(portHandle, portSettings)) {
        std::cerr << "Error: Failed to get COM state\n" << std::flush;
        std::cout << "Error: Failed to get COM " << path << " state " << std::endl;
        closeAndForget(portHandle);
        return;
    }
    portSettings.baudRate = 115200;
    portSettings.byteSize = 8;
    portSettings.parity = 0;
    portSettings.stopBits = 0;
    if (!serial_io::setLineSettings(portHandle, portSettings)) {
        std::cout << "Error: Failed to set " << path << " parameters" << std::endl;
        closeAndForget(portHandle);
        return;
    }
    portTimeouts.readInterval = 5;
    portTimeouts.readTotalMultiplier = 2;
    portTimeouts.readTotalConstant = 20;
    if (!serial_io::setReadTimeouts(portHandle, portTimeouts)) {
        std::cout << "Error: Failed to set " << path << " timeouts" << std::endl;
        closeAndForget(portHandle);
        return;
    }
    serial_io::raiseDtrThenRts(portHandle);
    status.portName = portName;
    clear();
    status.connected = 1;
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
    // panel shows the port list again and the user can connect once the instrument is back.
    if (outcome == serial_io::ReadOutcome::portLost) disconnect();
    return result;
}
