// Where each reading and each read goes, for every source alike and in one order: each
// complete reading to every outlet (in the order they were added), then the read to the
// glass's views when a panel shows them, then, for a read of the serial port, every reading it
// finished to every outlet, and last the read to the measures (the statistics and the
// limits), whose limit changes go on to every outlet. Built once a run by the program; belongs
// to the thread that reads the port (the frame loop's or the logger's), and so do its outlets.
#pragma once

#include <chrono>
#include <cstddef>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "measure/limit_band.hpp"
#include "measure/reading_measures.hpp"
#include "outlets/reading_outlet.hpp"
#include "readings/read_watcher.hpp"

class ReadingFanOut {
public:
    explicit ReadingFanOut(const ChannelLimits& limits = {}, std::ostream& console = std::cout);
    ~ReadingFanOut();  // stop()
    ReadingFanOut(const ReadingFanOut&) = delete;
    ReadingFanOut& operator=(const ReadingFanOut&) = delete;

    // One more outlet, started; it takes what comes after the ones added before it. Added while
    // a port is open, it is told of that port first.
    void add(std::unique_ptr<ReadingOutlet> outlet);
    // Takes an outlet out of the run (the setup view replaced it): it stops as at the end, a few
    // seconds at most, and is gone. An outlet not in the fan-out is ignored.
    void remove(const ReadingOutlet* outlet);
    // The glass's views follow every read from now on; an empty one ends that (the window
    // closed). Must not outlive what it refers to.
    void followOnGlass(ReadWatcher views);

    // One read of the open serial port portName, with what the assembler took from it.
    void takePortRead(const ReadResult& read, const ReadingsOfRead& taken, const std::string& portName);
    // One read of a link without a port (a replay, a subscription) named linkName: its
    // readings are no port's channels, so the outlets do not take them as channels read.
    void takeLinkRead(const ReadResult& read, const ReadingsOfRead& taken, const std::string& linkName);

    // A port or link opened (its name) or closed (empty): the outlets' port from here on.
    void portChanged(const std::string& portName);
    // While the port's finished reads are taken and handed out, a close is held back: a read
    // that found the port lost closed it as it was taken, yet its readings are that port's,
    // and the outlets take them as the port's before they hear of the close. A port opened
    // meanwhile lets the close through first.
    void holdPortClose();
    void releasePortClose();
    // The port portName is waited for (lost, or not there yet).
    void portWaited(const std::string& portName);
    // The wait for portName ended without it opening.
    void portWaitEnded(const std::string& portName);
    // The port or link portName closed: the connection's statistics lines.
    void portClosed(const std::string& portName);

    ReadingMeasures& measures() { return measured; }

    // How many readings every outlet takes now without dropping one, after waiting up to
    // longest (each in turn) for room: a replay asks before it hands readings on; the port
    // never waits.
    std::size_t waitForRoom(std::chrono::milliseconds longest);

    // Ends every outlet (the publisher's "offline", the last batch to the database), a few
    // seconds at most, or for a replay as long as the deliveries go on; none takes anything
    // after it. True when every reading reached every outlet's destination (their lines said
    // what did not).
    bool stop();

private:
    void hand(const ReadResult& read, const ReadingsOfRead& taken, const std::string& linkName, bool channelsRead);

    std::vector<std::unique_ptr<ReadingOutlet>> outlets;
    ReadingMeasures measured;
    ReadWatcher glass;
    void tellPort(const std::string& portName);

    std::string openPort;  // the last port the outlets heard of
    bool closeHeld = false;
    bool closeDue = false;  // a close came while held
    bool lostReadings = false;
};
