// The reader thread on the Windows body: reads handed over from the COM port that the
// instrument driver plays, and a close that cuts a silent read short.
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serial/serial_port_io.hpp"
#include "serial/serial_win.hpp"
#include "console_capture.hpp"
#include "wine_port.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A silent read lasts 2066 ms; a close that waited for it would take about that long.
constexpr long long cutShortMs = 1500;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Takes the finished reads, frame by frame, until the condition holds (or ten seconds pass).
template <typename Condition>
std::string takeReadsUntil(Serial_win& serial, Condition done) {
    std::string bytes;
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (!done(bytes) && Clock::now() < giveUp) {
        for (const ReadResult& read : serial.takeFinishedReads()) bytes.append(read.bytes.begin(), read.bytes.end());
        std::this_thread::sleep_for(milliseconds(16));
    }
    return bytes;
}

using ReaderOnWineTest = InstrumentTest;

TEST_F(ReaderOnWineTest, ACancelSignalEndsASilentReadAndEveryLaterOne) {
    const serial_io::PortHandle port = serial_io::openPort({}, portName);
    ASSERT_NE(port, serial_io::invalidPortHandle);
    serial_io::ReadTimeouts timeouts;
    timeouts.readInterval = 5;
    timeouts.readTotalMultiplier = 2;
    timeouts.readTotalConstant = 20;
    ASSERT_TRUE(serial_io::setReadTimeouts(port, timeouts));
    serial_io::CancelSignal cancel;
    ASSERT_NE(cancel.waitable(), serial_io::CancelSignal::noWaitable);

    char buffer[1023];
    std::uint32_t count = 99;
    serial_io::ReadOutcome outcome = serial_io::ReadOutcome::read;
    const auto started = Clock::now();
    std::thread reader([&] { outcome = serial_io::readPort(port, timeouts, buffer, sizeof buffer, count, &cancel); });
    std::this_thread::sleep_for(milliseconds(200));
    cancel.raise();
    reader.join();
    EXPECT_LT(msSince(started), cutShortMs);
    EXPECT_EQ(outcome, serial_io::ReadOutcome::cancelled);
    EXPECT_EQ(count, 0u);

    // Bytes that wait are not taken by a read after the signal.
    ASSERT_TRUE(instrument.send("A 1\r\n"));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(serial_io::readPort(port, timeouts, buffer, sizeof buffer, count, &cancel),
              serial_io::ReadOutcome::cancelled);
    EXPECT_EQ(count, 0u);
    // Without the signal the next read gets them: the port itself was left intact.
    EXPECT_EQ(serial_io::readPort(port, timeouts, buffer, sizeof buffer, count), serial_io::ReadOutcome::read);
    EXPECT_EQ(std::string(buffer, count), "A 1\r\n");
    serial_io::closePort(port);
}

TEST_F(ReaderOnWineTest, ReadsComeInTheBackgroundAndDisconnectCutsASilentReadShort) {
    ConsoleCapture console;
    Serial_win serial;
    serial.connectInBackground(portName);
    ASSERT_TRUE(serial.isConnected());
    ASSERT_TRUE(instrument.send("\n", 100));  // ends the clearing read
    ASSERT_TRUE(instrument.send("A 1.5\r\nB 2\r\n", 400));
    EXPECT_EQ(takeReadsUntil(serial, [](const std::string& bytes) { return bytes == "A 1.5\r\nB 2\r\n"; }),
              "A 1.5\r\nB 2\r\n");

    // The next read waits on the silent line; the close does not.
    std::this_thread::sleep_for(milliseconds(100));
    const auto closing = Clock::now();
    serial.disconnect();
    EXPECT_LT(msSince(closing), cutShortMs);
    EXPECT_FALSE(serial.isConnected());
    EXPECT_TRUE(serial.takeFinishedReads().empty());
    EXPECT_EQ(console.errors(), "");
    const std::string output = console.output();
    const std::string lines = "Serial_win::clear() " + portName + " port\nClosed " + portName + " port\n";
    EXPECT_EQ(output.substr(output.size() >= lines.size() ? output.size() - lines.size() : 0), lines);
}

}  // namespace
