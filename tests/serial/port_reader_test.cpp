// Reads on the connection's reader thread: handed over in order, cut short by a close, and
// none after it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "serial_test_support.hpp"

namespace {

using namespace serial_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A silent read lasts 2066 ms; a close that waited for it would take about that long.
constexpr milliseconds cutShort{1500};

long long msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<milliseconds>(to - from).count();
}

std::string bytesOf(const ReadResult& result) { return std::string(result.bytes.begin(), result.bytes.end()); }

// Takes the finished reads, frame by frame, until the condition holds for what came so far
// (giving up after ten seconds). Returns everything taken.
std::vector<ReadResult> takeReadsUntil(Serial_win& serial,
                                       const std::function<bool(const std::vector<ReadResult>&)>& done) {
    std::vector<ReadResult> taken;
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (!done(taken) && Clock::now() < giveUp) {
        for (ReadResult& read : serial.takeFinishedReads()) taken.push_back(std::move(read));
        std::this_thread::sleep_for(milliseconds(16));
    }
    return taken;
}

std::string allBytes(const std::vector<ReadResult>& reads) {
    std::string bytes;
    for (const ReadResult& read : reads) bytes += bytesOf(read);
    return bytes;
}

TEST(BackgroundReading, ConnectReturnsAtOnceAndTheReadsComeInOrderAfterTheClearingLine) {
    FakeInstrument instrument;
    ConsoleCapture console;
    Serial_win serial(instrument.locations());
    console.takeOut();

    serial.connectInBackground(FakeInstrument::portName);
    EXPECT_TRUE(serial.isConnected());
    // The clearing read's line comes with the reads that are taken, never from the reader.
    EXPECT_EQ(console.takeOut(), "");

    instrument.write("\n");  // ends the clearing read
    const std::vector<std::string> bursts{"A 1.5\r\nB 2", ".25\r\n", "C 3\r\n"};
    std::thread device([&] {
        for (const std::string& burst : bursts) {
            std::this_thread::sleep_for(milliseconds(200));
            instrument.write(burst);
        }
    });
    const std::vector<ReadResult> reads = takeReadsUntil(
        serial, [&](const std::vector<ReadResult>& taken) { return allBytes(taken) == "A 1.5\r\nB 2.25\r\nC 3\r\n"; });
    device.join();

    std::vector<std::string> withBytes;
    for (const ReadResult& read : reads)
        if (read.count > 0) withBytes.push_back(bytesOf(read));
    EXPECT_EQ(withBytes, bursts);
    EXPECT_EQ(console.takeOut(), "Serial_win::clear() ttyUSB0 port\n");
    EXPECT_EQ(console.takeErr(), "");
}

// The logger's way: a wait for the next read that gives up after its span on a silent port,
// and returns as soon as a read with bytes has ended.
TEST(BackgroundReading, WaitingForReadsGivesUpOnSilenceAndReturnsWhenBytesCome) {
    FakeInstrument instrument;
    ConsoleCapture console;
    Serial_win serial(instrument.locations());
    serial.connectInBackground(FakeInstrument::portName);
    instrument.write("\n");  // ends the clearing read

    // Only the clearing read may end meanwhile, and it gives no read to show.
    EXPECT_TRUE(serial.waitForFinishedReads(milliseconds(50)).empty());
    std::thread device([&] {
        std::this_thread::sleep_for(milliseconds(200));
        instrument.write("A 0.53\r\n");
    });
    std::vector<ReadResult> reads;
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (allBytes(reads).empty() && Clock::now() < giveUp)
        for (ReadResult& read : serial.waitForFinishedReads(milliseconds(100))) reads.push_back(std::move(read));
    device.join();
    EXPECT_EQ(allBytes(reads), "A 0.53\r\n");
    EXPECT_EQ(console.takeErr(), "");
}

// A sleeping owner is woken by the reader: each notice comes on the reader's thread, once
// the read it announces can be taken.
TEST(BackgroundReading, EachReadThatEndsIsAnnouncedOnceItCanBeTaken) {
    FakeInstrument instrument;
    ConsoleCapture console;
    Serial_win serial(instrument.locations());
    console.takeOut();
    std::mutex mutex;
    std::condition_variable announced;
    int notices = 0;
    bool noticeOnThisThread = false;
    const std::thread::id owner = std::this_thread::get_id();
    serial.setReadNotice([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        ++notices;
        noticeOnThisThread = noticeOnThisThread || std::this_thread::get_id() == owner;
        announced.notify_one();
    });
    // Waits for the notice with this number; false after ten seconds without it.
    const auto waitForNotice = [&](int number) {
        std::unique_lock<std::mutex> lock(mutex);
        return announced.wait_for(lock, std::chrono::seconds(10), [&] { return notices >= number; });
    };

    serial.connectInBackground(FakeInstrument::portName);
    instrument.write("\n");  // ends the clearing read
    ASSERT_TRUE(waitForNotice(1));
    EXPECT_TRUE(serial.takeFinishedReads().empty());
    EXPECT_EQ(console.takeOut(), "Serial_win::clear() ttyUSB0 port\n");

    instrument.write("A 0.53\r\n");
    ASSERT_TRUE(waitForNotice(2));
    const std::vector<ReadResult> reads = serial.takeFinishedReads();
    ASSERT_EQ(reads.size(), 1U);
    EXPECT_EQ(bytesOf(reads[0]), "A 0.53\r\n");
    serial.disconnect();
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(noticeOnThisThread);
}

// Whether the close comes during the clearing read or a later silent read, by disconnect or by
// the end of the object: the read is cut short, the lines are those of a close after a
// connect, and nothing is read from the port afterwards.
TEST(BackgroundReading, ACloseCutsASilentReadShortAndNothingIsReadAfterIt) {
    struct Case {
        const char* name;
        bool clearingReadEnds;  // false: the close comes during the clearing read
        bool byDestruction;
    };
    for (const Case c : {Case{"during the clearing read", false, false}, Case{"during a later read", true, false},
                         Case{"by the end of the object", true, true}}) {
        SCOPED_TRACE(c.name);
        FakeInstrument instrument;
        ConsoleCapture console;
        auto serial = std::make_unique<Serial_win>(instrument.locations());
        console.takeOut();

        serial->connectInBackground(FakeInstrument::portName);
        auto readStarted = Clock::now();
        if (c.clearingReadEnds) {
            instrument.write("\n");
            takeReadsUntil(*serial, [&](const std::vector<ReadResult>&) {
                return console.takeOut() == "Serial_win::clear() ttyUSB0 port\n";
            });
            readStarted = Clock::now();  // the next read starts no later than this
            std::this_thread::sleep_for(milliseconds(100));
        }
        if (c.byDestruction) serial.reset();
        else serial->disconnect();
        const auto closeEnded = Clock::now();

        EXPECT_LT(msBetween(readStarted, closeEnded), cutShort.count());
        const std::string clearingLine = c.clearingReadEnds ? "" : "Serial_win::clear() ttyUSB0 port\n";
        EXPECT_EQ(console.takeOut(), clearingLine + "Closed ttyUSB0 port\n");
        EXPECT_EQ(console.takeErr(), "");
        if (serial) {
            EXPECT_FALSE(serial->isConnected());
            EXPECT_TRUE(serial->takeFinishedReads().empty());
        }
        // Bytes sent after the close wait in the terminal's queue: no reader takes them.
        instrument.send("A 1\r\n");
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(instrument.pendingBytes(), 5);
    }
}

TEST(BackgroundReading, AHangUpIsReportedOnceAndClosesThePort) {
    FakeInstrument instrument;
    ConsoleCapture console;
    Serial_win serial(instrument.locations());
    console.takeOut();
    serial.connectInBackground(FakeInstrument::portName);
    instrument.write("\n");
    instrument.hangUp();

    const std::vector<ReadResult> reads =
        takeReadsUntil(serial, [&](const std::vector<ReadResult>&) { return !serial.isConnected(); });

    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().outcome, serial_io::ReadOutcome::portLost);
    EXPECT_EQ(reads.back().count, 0);
    EXPECT_EQ(console.takeErr(), "\nError: Failed to read from COM port\n");
    EXPECT_EQ(console.takeOut(), "Serial_win::clear() ttyUSB0 port\nClosed ttyUSB0 port\n");
    EXPECT_TRUE(serial.takeFinishedReads().empty());
}

// The platform's read itself: a raised cancel signal ends the read under way, and every later
// read given it ends at once without taking the bytes that wait.
TEST(PortReadCancel, EndsTheReadUnderWayAndEveryLaterOne) {
    FakeInstrument instrument;
    ConsoleCapture console;
    const serial_io::PortHandle port = serial_io::openPort(instrument.locations(), FakeInstrument::portName);
    ASSERT_NE(port, serial_io::invalidPortHandle);
    serial_io::ReadTimeouts timeouts;
    timeouts.readInterval = 5;
    timeouts.readTotalMultiplier = 2;
    timeouts.readTotalConstant = 20;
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
    EXPECT_LT(msBetween(started, Clock::now()), cutShort.count());
    EXPECT_EQ(outcome, serial_io::ReadOutcome::cancelled);
    EXPECT_EQ(count, 0u);

    instrument.send("A 1\r\n");
    EXPECT_EQ(serial_io::readPort(port, timeouts, buffer, sizeof buffer, count, &cancel),
              serial_io::ReadOutcome::cancelled);
    EXPECT_EQ(instrument.pendingBytes(), 5);
    serial_io::closePort(port);
}

}  // namespace
