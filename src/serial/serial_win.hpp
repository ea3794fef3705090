// The program's one serial-port object: the ports listed, and the one port it may have open,
// read once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "connect_attempt.hpp"
#include "console_flood_limit.hpp"
#include "port_types.hpp"
#include "serial_port_io.hpp"

class Serial_win {
public:
    // Discovers the ports present now (may print to the console).
    Serial_win();
    // The same, looking for ports at other places (tests, the demo).
    explicit Serial_win(serial_io::PortLocations locations);
    ~Serial_win();

    Serial_win(const Serial_win&) = delete;
    Serial_win& operator=(const Serial_win&) = delete;

    // Opens the port; a failure is printed at once.
    void connect(std::string portName);
    // The same, with a failure's console lines held back in the result, not printed. The
    // stand-in entry of an empty list is refused without an open.
    ConnectAttempt tryConnect(std::string portName);
    // Closes the open port and prints "Closed <name> port".
    void disconnect();
    bool isConnected() const;
    PortList listPorts() const;
    // Takes a list of the ports present now (without the stand-in entry) in place of the one
    // held, and prints what changed. True when it changed.
    bool updatePorts(const PortList& found);
    const serial_io::PortLocations& portLocations() const { return locations; }
    // The name of the port opened last, empty before the first open.
    const std::string& lastPortName() const { return status.portName; }
    // One read from the open port. A failed read is reported on the error stream (at a
    // bounded rate); when the port is lost (hung up, unplugged) it is closed as by disconnect
    // and the result says so.
    ReadResult readData();

    // The receive buffer as the last read left it.
    const std::array<char, 1024>& receiveBuffer() const { return readBuffer; }

private:
    void discoverPorts();
    void clear();
    ConnectAttempt configureOpenPort(const std::string& portName, const std::string& path);
    void notePositionInLine();

    serial_io::PortHandle portHandle = serial_io::invalidPortHandle;
    serial_io::LineSettings portSettings{};
    serial_io::ReadTimeouts portTimeouts{};
    std::uint32_t bytesRead = 0;
    std::array<char, 1024> readBuffer{};
    // Whether the bytes read so far stop inside a line; true from a connect until a read
    // brings bytes, since the discard at connect may cut a line.
    bool stopsInsideLine = true;
    bool readSinceConnect = false;
    PortList ports;
    PortStatus status;
    serial_io::PortLocations locations;
    ConsoleFloodLimit readFailureReports;
};
