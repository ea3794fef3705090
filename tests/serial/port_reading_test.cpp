// One read per call, ended by 1023 bytes, a 5 ms pause after data, or 2066 ms of silence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial_test_support.hpp"

namespace {

using namespace serial_test;
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

std::string bytesOf(const ReadResult& result) { return std::string(result.bytes.begin(), result.bytes.end()); }

class PortReading : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The connect's own output is
    // dropped so that each test compares only what its reads print.
    void SetUp() override {
        instrument.connectQuickly(serial);
        ASSERT_TRUE(serial.isConnected());
        console.takeOut();
    }

    // Takes the half-open range from..to out of the raw buffer, not out of a result, so bytes
    // behind the counted data can be checked too.
    std::string bufferText(std::size_t from, std::size_t to) const {
        const auto& buffer = serial.receiveBuffer();
        return std::string(buffer.begin() + static_cast<std::ptrdiff_t>(from),
                           buffer.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // Declaration order matters: the serial object needs the instrument's locations, and it is
    // destroyed first, while the console is still captured.
    FakeInstrument instrument;
    ConsoleCapture console;
    Serial_win serial{instrument.locations()};
};

TEST_F(PortReading, EveryByteValuePassesUnchangedWithAZeroByteAfterTheData) {
    std::string everyByte;
    for (int value = 0; value < 256; ++value) everyByte += static_cast<char>(value);
    // The s suffix keeps the zero byte inside the literal; a plain C string would end there. The
    // 256 values and 12 more bytes make 268, well within one read.
    const std::string sent = everyByte + "A 1.5\r\n\0B 2\n"s;
    instrument.send(sent);

    const ReadResult result = serial.readData();

    EXPECT_EQ(bytesOf(result), sent);
    EXPECT_EQ(result.count, static_cast<std::int32_t>(sent.size()));
    EXPECT_EQ(bufferText(0, sent.size()), sent);
    EXPECT_EQ(serial.receiveBuffer()[sent.size()], '\0');
    EXPECT_EQ(console.takeErr(), "");
}

TEST_F(PortReading, AShorterReadLeavesTheOlderBytesBehindItsZeroByte) {
    instrument.send("0123456789");
    ASSERT_EQ(serial.readData().count, 10);
    instrument.send("abc");

    EXPECT_EQ(bytesOf(serial.readData()), "abc");
    // The second read writes "abc" and a zero over indexes 0 to 3, leaving "456789" at 4 to 9 and
    // the first read's zero at 10. The zero is added as a separate character because "\0456789" in
    // one literal would start with the octal escape \045.
    EXPECT_EQ(bufferText(0, 11), "abc"s + '\0' + "456789" + '\0');
}

TEST_F(PortReading, APauseLongerThanTheIntervalSplitsTheBytesOverTwoReads) {
    // The device writes from its own thread because readData blocks. Its 300 ms pause is far above
    // the 5 ms that end a read with data, yet far below the 2066 ms after which the second read
    // would come back empty.
    std::thread device([this] {
        instrument.write("A 1.5\r\nB 2");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        instrument.write(".25\r\n");
    });
    const ReadResult first = serial.readData();
    const ReadResult second = serial.readData();
    device.join();

    EXPECT_EQ(bytesOf(first), "A 1.5\r\nB 2");
    EXPECT_EQ(bytesOf(second), ".25\r\n");
}

TEST_F(PortReading, ALongBurstIsCutAfter1023Bytes) {
    std::string burst;
    // The running alphabet makes a lost or doubled byte at the cut visible: the first read takes
    // 1023 bytes, the second the remaining 477, starting at 'j' (1023 % 26 = 9).
    for (int i = 0; i < 1500; ++i) burst += static_cast<char>('a' + i % 26);
    instrument.send(burst);

    const ReadResult first = serial.readData();
    EXPECT_EQ(first.count, 1023);
    EXPECT_EQ(bytesOf(first), burst.substr(0, 1023));
    // The zero byte comes on top of the 1023 data bytes, so the buffer must hold at least 1024.
    EXPECT_EQ(serial.receiveBuffer()[1023], '\0');
    EXPECT_EQ(bytesOf(serial.readData()), burst.substr(1023));
}

TEST_F(PortReading, ASilentDeviceGivesAnEmptyReadAfterTheTotalTimeout) {
    // Known bytes are put into the buffer first; otherwise an untouched buffer could not be told
    // from an overwritten one.
    instrument.send("hello");
    ASSERT_EQ(bytesOf(serial.readData()), "hello");

    const auto start = Clock::now();
    const ReadResult silent = serial.readData();
    const auto took = Clock::now() - start;

    EXPECT_EQ(silent.count, 0);
    EXPECT_TRUE(silent.bytes.empty());
    // 2 ms for each of the 1023 bytes asked for plus 20 ms gives 2066 ms. Only the lower bound is
    // checked, since a busy machine may take longer.
    EXPECT_GE(took, std::chrono::milliseconds(2 * 1023 + 20));
    EXPECT_EQ(bufferText(0, 6), "hello\0"s);  // nothing written into the buffer
    EXPECT_EQ(console.takeOut(), "");
    EXPECT_EQ(console.takeErr(), "");
}

TEST_F(PortReading, AHangUpIsReportedOnceAndClosesThePort) {
    // No disconnect is called before the checks: the read that meets the hang-up prints the error
    // and closes the port itself.
    instrument.hangUp();
    const ReadResult lost = serial.readData();

    EXPECT_EQ(lost.count, 0);
    EXPECT_TRUE(lost.bytes.empty());
    EXPECT_EQ(console.takeErr(), "\nError: Failed to read from COM port\n");
    EXPECT_EQ(console.takeOut(), "Closed ttyUSB0 port\n");
    EXPECT_FALSE(serial.isConnected());

    serial.disconnect();  // already closed: nothing more
    EXPECT_EQ(console.takeOut(), "");
}

// Whether a read began inside a line follows the last byte read before it, the clearing
// read's included; a read without bytes changes nothing. The first read of each connect says so.
TEST(PortReadingLinePosition, FollowsTheLastByteReadBefore) {
    struct Case {
        const char* name;
        const char* clearingTick;  // "": the clearing read hears nothing and times out
        std::vector<std::string> reads;  // "": a silent read
        std::vector<bool> beginsInsideLine;
    };
    // With "A 1", silence, ".5\r\n", "B 2\r\n" the first read leaves the line open, the silent one
    // keeps it open, and ".5" therefore still begins inside it; its line end makes the last one
    // false. A clearing read that hears nothing leaves the position unknown, which counts as
    // inside a line.
    const Case cases[] = {
        {"clearing read ends a line", "\n", {"A 1\r\n", "B 2\r\n"}, {false, false}},
        {"clearing read ends inside a line", "~", {"A 1\r\n", "B 2\r\n"}, {true, false}},
        {"clearing read hears nothing", "", {"A 1\r\n", "B 2\r\n"}, {true, false}},
        {"a pause inside a line", "\n", {"A 1\r\nB 2", ".25\r\n", "C 3\r\n"}, {false, true, false}},
        {"silence inside a line", "\n", {"A 1", "", ".5\r\n", "B 2\r\n"}, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own instrument and connection, so no line position carries over from
        // the case before.
        FakeInstrument instrument;
        ConsoleCapture console;
        Serial_win serial{instrument.locations()};
        // With no tick to end it, the clearing read of a plain connect runs into its full timeout,
        // which makes this case slow.
        if (*c.clearingTick) instrument.connectQuickly(serial, c.clearingTick);
        else serial.connect(FakeInstrument::portName);
        ASSERT_TRUE(serial.isConnected());
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            // Sending an empty string leaves the port silent, so the read below waits out its
            // total timeout and returns no bytes.
            instrument.send(c.reads[i]);
            const ReadResult result = serial.readData();
            EXPECT_EQ(bytesOf(result), c.reads[i]) << "read " << i;
            EXPECT_EQ(result.beginsInsideLine, c.beginsInsideLine[i]) << "read " << i;
            EXPECT_EQ(result.firstSinceConnect, i == 0) << "read " << i;  // the only one of its connect
        }
    }
}

}  // namespace
