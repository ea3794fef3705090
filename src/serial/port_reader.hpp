// The reading thread of one open connection: the connect's clearing read, then the reads of
// the open port one after another, each handed over to the thread that owns the port object.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "serial/hand_over_queue.hpp"
#include "serial/serial_port_io.hpp"

// One read that has ended, as the reader hands it over.
struct FinishedRead {
    bool clearing = false;  // the connect's clearing read, whose bytes are not shown
    serial_io::ReadOutcome outcome = serial_io::ReadOutcome::read;
    std::vector<char> bytes;  // empty unless outcome is read
};

class PortReader {
public:
    // continuous: each read starts as soon as the one before it has ended.
    // onRequest: each read after the clearing read waits for a requestRead.
    enum class Pace { continuous, onRequest };

    // Up to this many bytes a read; the receive buffer keeps one more for a closing zero.
    static constexpr std::uint32_t readRequestBytes = 1023;
    // After a failed read the next waits this long, so that a port that keeps failing at
    // once is not read in a tight loop (the panel handled one read a frame).
    static constexpr std::chrono::milliseconds pauseAfterFailedRead{16};

    // Called on the reader thread each time a read has been handed over, so that a waiting
    // owner can wake up and take it. Must be safe to call from any thread.
    using FinishedNotice = std::function<void()>;

    // Starts the thread, which begins with the clearing read. The port stays the caller's:
    // it must stay open until stop has returned. Throws std::system_error when the system
    // cannot start a thread.
    PortReader(serial_io::PortHandle port, const serial_io::ReadTimeouts& timeouts, Pace pace,
               FinishedNotice onFinished = {});
    ~PortReader();
    PortReader(const PortReader&) = delete;
    PortReader& operator=(const PortReader&) = delete;

    // onRequest: one more read after those asked for so far. continuous: nothing.
    void requestRead();

    // The reads that have ended since the last call, in order; never waits.
    std::vector<FinishedRead> takeFinished();

    // The next read that ends (or has ended), waiting for it.
    FinishedRead waitForFinished();
    // The same, waiting at most span; nothing when no read ended meanwhile.
    std::optional<FinishedRead> waitForFinishedWithin(std::chrono::milliseconds span);

    // Ends the read under way at once and waits for the thread to end; no read starts after.
    // A read that ended but was not taken is dropped. Calling it again does nothing.
    void stop();

private:
    enum class Order { read, stop };

    void run();
    // Makes one read and hands it over. Its outcome, or nothing once the reader is to end.
    std::optional<serial_io::ReadOutcome> readOnce(bool clearing);
    // Waits, as the pace and the last outcome say, for the next read; false when a stop came.
    bool mayReadAgain(serial_io::ReadOutcome last);

    const serial_io::PortHandle port;
    const serial_io::ReadTimeouts timeouts;
    const Pace pace;
    const FinishedNotice onFinished;
    serial_io::CancelSignal cancel;
    HandOverQueue<Order> orders;          // to the reader thread
    HandOverQueue<FinishedRead> finished;  // from it
    std::thread thread;                    // last: it starts once everything above is made
};
