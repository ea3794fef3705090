// Serial_win on Windows: the program's port object over the Win32 body, with a pseudo-terminal
// behind the COM port playing the instrument.
#include "serial/serial_win.hpp"

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "wine_port.hpp"

namespace {

std::string bytesOf(const ReadResult& result) {
    return std::string(result.bytes.begin(), result.bytes.end());
}

// A port object made without showing discovery's console lines.
Serial_win constructedQuietly() {
    ConsoleCapture discoveryLines;
    return Serial_win();
}

const std::string burst = "A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n";

TEST(SerialWinOnWindowsTest, DiscoveryWithoutPortsGivesThePlaceholder) {
    std::vector<std::string> descriptions;
    ASSERT_TRUE(serial_io::listPortDescriptions({}, descriptions));
    if (!descriptions.empty()) GTEST_SKIP() << "this machine has serial ports; Wine lists none";

    ConsoleCapture console;
    Serial_win serial;
    EXPECT_EQ(console.output(), "No serial port in Vector.\n");
    EXPECT_EQ(serial.listPorts(), (PortList{{"-", "No Serial port available"}}));
}

TEST(SerialWinOnWindowsTest, NamesThatOpenNoPortGiveTheCannotOpenLine) {
    Serial_win serial = constructedQuietly();
    for (const std::string name : {"C:\\windows\\win.ini", "..\\x", "a/b", "C:"}) {
        ConsoleCapture console;
        serial.connect(name);
        EXPECT_FALSE(serial.isConnected()) << name;
        EXPECT_EQ(console.output(), "Error: Cannot open \\\\.\\" + name + "\n");
        // Then one line on the error stream that says why.
        const std::string why = console.errors();
        EXPECT_TRUE(why.size() > 1 && why.find('\n') == why.size() - 1) << why;
    }
}

TEST(SerialWinOnWindowsTest, AConnectToTheStandInEntryOpensNothing) {
    Serial_win serial = constructedQuietly();
    if (serial.listPorts() != PortList{{"-", "No Serial port available"}}) GTEST_SKIP() << "this machine lists ports";
    ConsoleCapture console;
    serial.connect("-");
    EXPECT_FALSE(serial.isConnected());
    EXPECT_EQ(console.output(), "Error: No port to connect to\n");
}

class SerialWinOnWineTest : public InstrumentTest {
protected:
    // Construction and destruction print discovery's and the close's lines; those are not
    // what these tests look at.
    void SetUp() override {
        InstrumentTest::SetUp();
        ConsoleCapture console;
        port.emplace();
    }
    void TearDown() override {
        ConsoleCapture console;
        port.reset();
    }

    // Connects to the driver's port; the console lines it printed go to connectOutput.
    void connect() {
        ConsoleCapture console;
        serial().connect(portName);
        connectOutput = console.output();
    }
    Serial_win& serial() { return *port; }

    std::optional<Serial_win> port;
    std::string connectOutput;
};

TEST_F(SerialWinOnWineTest, ConnectConfiguresTheLineAndDiscardsWhatCameBefore) {
    ASSERT_TRUE(instrument.send("stale bytes\r\n"));
    connect();
    ASSERT_TRUE(serial().isConnected());
    EXPECT_EQ(connectOutput, "Serial_win::clear() " + portName + " port\n");
    EXPECT_EQ(instrument.settings(), "115200 8N1");

    ASSERT_TRUE(instrument.send(burst));
    EXPECT_EQ(bytesOf(serial().readData()), burst);
}

TEST_F(SerialWinOnWineTest, AReadKeepsZeroBytesAndEndsItsBytesWithAZeroInTheBuffer) {
    connect();
    ASSERT_TRUE(serial().isConnected());
    const std::string withZeros("A\0B 1\r\n\0", 8);
    ASSERT_TRUE(instrument.send(withZeros));
    const ReadResult result = serial().readData();
    EXPECT_EQ(result.count, 8);
    EXPECT_EQ(bytesOf(result), withZeros);
    EXPECT_EQ(serial().receiveBuffer()[8], '\0');
}

TEST_F(SerialWinOnWineTest, APauseInTheLineSplitsTwoReads) {
    connect();
    ASSERT_TRUE(serial().isConnected());
    ASSERT_TRUE(instrument.send("A 1.5\r\nB 2."));
    ASSERT_TRUE(instrument.send("25\r\n", 1000));
    EXPECT_EQ(bytesOf(serial().readData()), "A 1.5\r\nB 2.");
    EXPECT_EQ(bytesOf(serial().readData()), "25\r\n");
}

TEST_F(SerialWinOnWineTest, AReadStopsAt1023BytesOfALongerBurst) {
    connect();
    ASSERT_TRUE(serial().isConnected());
    std::string longBurst;
    for (int i = 0; longBurst.size() < 1500; ++i) longBurst += "A " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(instrument.send(longBurst));
    EXPECT_EQ(bytesOf(serial().readData()), longBurst.substr(0, 1023));
    EXPECT_EQ(bytesOf(serial().readData()), longBurst.substr(1023));
}

TEST_F(SerialWinOnWineTest, ASilentLineGivesAnEmptyReadAfterTheTotalTimeout) {
    connect();
    ASSERT_TRUE(serial().isConnected());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(serial().readData().count, 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 2 ms for each of the 1023 bytes asked for, plus 20 ms; a little slack for a coarse clock.
    EXPECT_GE(waited, std::chrono::milliseconds(2 * 1023 + 20 - 16));
}

TEST_F(SerialWinOnWineTest, AReadAfterTheLineHangsUpReportsTheFailure) {
    connect();
    ASSERT_TRUE(serial().isConnected());
    ASSERT_TRUE(instrument.hangUp());

    ConsoleCapture console;
    const ReadResult result = serial().readData();
    EXPECT_EQ(result.count, 0);
    if (console.errors().empty() && runsUnderWine()) {
        GTEST_SKIP() << "Wine reads a hung-up pseudo-terminal as a silent line (ReadFile succeeds "
                        "with no bytes), so the read failure cannot be shown here";
    }
    // One line for the failure; a port that is gone is closed, one that may recover is kept.
    EXPECT_EQ(console.errors(), "\nError: Failed to read from COM port\n");
    const std::string closedLine = serial().isConnected() ? "" : "Closed " + portName + " port\n";
    EXPECT_EQ(console.output(), closedLine);
}

}  // namespace
