// The serial port's feed: the port list re-read off this thread, the port kept open (a late
// port waited for, a lost one reopened), and each read of the open port assembled into
// readings and handed to the fan-out, in the order the reads came. The panel's serial source
// and the windowless logger read the port through it alike. Belongs to the thread that reads
// the port.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readings/reading_assembler.hpp"
#include "serial/port_keeper.hpp"

class PortWatcher;
class ReadingFanOut;
class Serial_win;

class PortFeed {
public:
    PortFeed(Serial_win& serial, ReadingFanOut& fanOut);
    ~PortFeed();

    // The port list is re-read from now on; startPort, when not empty, is connected to, or
    // waited for when it is not there yet. wake, when given, is called from the watcher's
    // thread when a new list waits for followPortList.
    void start(const std::string& startPort, std::function<void()> wake = {});
    // Applies the port lists read since the last call (which may reopen a port waited for);
    // true when the list changed. Nothing before start or after end.
    bool followPortList();

    // The reads the open port has finished (waiting up to span for the first), each in turn
    // (take), a read that found the port lost with its readings before the outlets hear of the
    // close. Returns what the readout shows after them, when one changed it.
    std::optional<ChannelReadout> handOutFinishedReads();
    std::optional<ChannelReadout> handOutFinishedReadsWithin(std::chrono::milliseconds span);
    // One read: assembled, handed to the fan-out as a read of the open port; a read that found
    // the port lost starts the wait for it. Returns what the readout shows after it, when it
    // changed it: the last reading it completed, "--.---" on a channel that could not be read,
    // or on all four after silence.
    std::optional<ChannelReadout> take(const ReadResult& read);

    // What the keys act on.
    PortKeeper& keeper() { return portKeeper; }
    const PortKeeper& keeper() const { return portKeeper; }

    // The port list is no longer re-read.
    void end();

private:
    std::optional<ChannelReadout> handOut(const std::vector<ReadResult>& reads);

    Serial_win& serial;
    ReadingFanOut& fanOut;
    PortKeeper portKeeper;       // reopens a lost port by itself
    ReadingAssembler assembler;  // lines and readings across the reads of the open port
    std::unique_ptr<PortWatcher> watcher;  // re-reads the port list off this thread
};

// The serial port's opening and closing reach the fan-out: the outlets hear of each port
// opened or closed, the measures print a connection's statistics when its port closes.
// fanOut must outlive serial's notices (or serial clears them).
void tellFanOutOfPorts(Serial_win& serial, ReadingFanOut& fanOut);
