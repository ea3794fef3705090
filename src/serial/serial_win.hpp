// The program's one serial-port object: the ports listed, and the one port it may have open,
// read on the connection's own reader thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serial/connect_attempt.hpp"
#include "text/console_flood_limit.hpp"
#include "serial/port_reader.hpp"
#include "serial/port_types.hpp"
#include "serial/serial_port_io.hpp"

// Every operation belongs to the thread that made the object; only its reader runs elsewhere.
class Serial_win {
public:
    // Discovers the ports present now (may print to the console).
    Serial_win();
    // The same, looking for ports at other places (tests, the demo).
    explicit Serial_win(serial_io::PortLocations locations);
    ~Serial_win();

    Serial_win(const Serial_win&) = delete;
    Serial_win& operator=(const Serial_win&) = delete;

    // Opens and configures the port and returns at once: the clearing read and then the reads
    // of the open port, one after another, run on the connection's reader thread, and
    // takeFinishedReads hands them over.
    void connectInBackground(std::string portName);
    // The same, with a failure's console lines held back in the result, not printed (the
    // caller decides whether to print them). The stand-in entry of an empty list is refused
    // without an open.
    ConnectAttempt tryConnectInBackground(std::string portName);
    // For a caller that waits for each read: opens the port as connectInBackground does, then
    // waits for the clearing read (up to 2066 ms) and prints its line. Later reads are made
    // one for each readData call.
    void connect(std::string portName);
    // Stops the reader at once, even in the middle of a read, closes the port and prints
    // "Closed <name> port". Reads that ended but were not taken are dropped.
    void disconnect();
    // Ends the reading of the open port at once, the read under way included, and leaves the
    // port open until disconnect: for the end of the program, once no read is wanted.
    void stopReading();
    bool isConnected() const;
    PortList listPorts() const;
    // Takes a list of the ports present now (without the stand-in entry) in place of the one
    // held, and prints what changed. True when it changed.
    bool updatePorts(const PortList& found);
    const serial_io::PortLocations& portLocations() const { return locations; }
    // The name of the port opened last, empty before the first open.
    const std::string& lastPortName() const { return status.portName; }

    // The reads that ended since the last call, in order, each handled as readData handles
    // its read; prints the clearing read's line once it has ended. Never waits.
    std::vector<ReadResult> takeFinishedReads();
    // The same for a caller with nothing else to do: waits up to span for the first read to
    // end when none has, so a silent port costs no busy loop.
    std::vector<ReadResult> waitForFinishedReads(std::chrono::milliseconds span);
    // One read from the open port, waited for. A failed read is reported on the error stream
    // (at a bounded rate); when the port is lost (hung up, unplugged) it is closed as by
    // disconnect.
    ReadResult readData();

    // Called on the reader thread of each port opened from now on, each time one of its reads
    // has ended: a frame loop that sleeps while nothing happens wakes up to take it.
    void setReadNotice(PortReader::FinishedNotice notice) { readNotice = std::move(notice); }

    // Called on the owner's thread each time disconnect closes the open port (the user's
    // disconnect, the end), after "Closed <name> port", with the port's name. A lost port's
    // close is told by its read instead (outcome portLost), which comes after the reads before it.
    using CloseNotice = std::function<void(const std::string& portName)>;
    void setCloseNotice(CloseNotice notice) { closeNotice = std::move(notice); }
    // Called on the owning thread when a port has opened (its name) or closed (empty), for
    // those that label what they send with the port.
    using PortNotice = std::function<void(const std::string& portName)>;
    void setPortNotice(PortNotice notice) { portNotice = std::move(notice); }

    // The receive buffer as the last read handed over left it.
    const std::array<char, 1024>& receiveBuffer() const { return readBuffer; }

private:
    void discoverPorts();
    ConnectAttempt tryConnect(const std::string& portName, PortReader::Pace pace);
    ConnectAttempt openAndConfigure(const std::string& portName);
    ConnectAttempt startReading(PortReader::Pace pace);
    // What the owner's thread does with a read that ended: nothing for the clearing read
    // but its line, a ReadResult for the others.
    std::optional<ReadResult> handleFinishedRead(FinishedRead read);
    void handleFinishedReads(std::vector<FinishedRead> reads, std::vector<ReadResult>& results);
    void finishClearing();
    ReadResult handleRead(const FinishedRead& read);
    void notePositionInLine();
    void closeOpenPort();

    serial_io::PortHandle portHandle = serial_io::invalidPortHandle;
    serial_io::LineSettings portSettings{};
    serial_io::ReadTimeouts portTimeouts{};
    std::unique_ptr<PortReader> reader;  // while a port is open
    PortReader::FinishedNotice readNotice;
    CloseNotice closeNotice;
    PortNotice portNotice;
    bool clearingLineDue = false;        // the clearing read of the open port has not been reported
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
