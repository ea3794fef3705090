// The Windows body of the serial platform layer, on a pseudo-terminal that Wine maps to a COM
// port, and on names that must never reach CreateFileA.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>

#include "wine_port.hpp"

using namespace serial_io;

namespace {

TEST(PortNameTest, NamesThatLeadToAFileOrAVolumeAreRefused) {
    // The device namespace reaches files too: "\\.\" + "C:\windows\win.ini" is a file path.
    HANDLE file = CreateFileA("\\\\.\\C:\\windows\\win.ini", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    for (const char* name : {"C:\\windows\\win.ini", "C:/windows/win.ini", "..\\x", "a/b", "C:", ""}) {
        const PortHandle port = openPort({}, name);
        EXPECT_EQ(port, invalidPortHandle) << "name: " << name;
        if (port != invalidPortHandle) closePort(port);
    }
}

class PortIoTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        port = openPort({}, portName);
        ASSERT_NE(port, invalidPortHandle) << devicePath({}, portName);
    }
    void TearDown() override {
        if (port != invalidPortHandle) closePort(port);
    }

    void configureLikeTheLink() {
        LineSettings settings;
        ASSERT_TRUE(getLineSettings(port, settings));
        settings.baudRate = 115200;
        settings.byteSize = 8;
        settings.parity = 0;
        settings.stopBits = 0;
        ASSERT_TRUE(setLineSettings(port, settings));
        ASSERT_TRUE(setReadTimeouts(port, panelReadTimeouts));
    }

    std::string readOnce() {
        char buffer[1024] = {};
        std::uint32_t count = 99;
        EXPECT_TRUE(readPort(port, panelReadTimeouts, buffer, 1023, count));
        return std::string(buffer, count);
    }

    PortHandle port = invalidPortHandle;
};

TEST_F(PortIoTest, LineSettingsAreReadFromThePortAndTheFourFieldsWritten) {
    LineSettings settings;
    ASSERT_TRUE(getLineSettings(port, settings));
    EXPECT_EQ(settings.baudRate, 9600u);  // as the driver left the line
    EXPECT_EQ(settings.stopBits, TWOSTOPBITS);
    DCB asRead;
    std::memcpy(&asRead, settings.native.data(), sizeof asRead);
    EXPECT_EQ(asRead.BaudRate, 9600u);

    settings.baudRate = 115200;
    settings.byteSize = 8;
    settings.parity = NOPARITY;
    settings.stopBits = ONESTOPBIT;
    ASSERT_TRUE(setLineSettings(port, settings));
    EXPECT_EQ(instrument.settings(), "115200 8N1");

    LineSettings again;
    ASSERT_TRUE(getLineSettings(port, again));
    EXPECT_EQ(again.baudRate, 115200u);
    EXPECT_EQ(again.byteSize, 8);
    EXPECT_EQ(again.parity, NOPARITY);
    EXPECT_EQ(again.stopBits, ONESTOPBIT);
}

TEST_F(PortIoTest, AReadEndsAfterABurst) {
    configureLikeTheLink();
    const std::string burst = "A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n";
    ASSERT_TRUE(instrument.send(burst));
    EXPECT_EQ(readOnce(), burst);
}

TEST_F(PortIoTest, APauseSplitsTwoReads) {
    configureLikeTheLink();
    ASSERT_TRUE(instrument.send("A 1.5\r\nB 2."));
    ASSERT_TRUE(instrument.send("25\r\n", 1000));
    EXPECT_EQ(readOnce(), "A 1.5\r\nB 2.");
    EXPECT_EQ(readOnce(), "25\r\n");
}

TEST_F(PortIoTest, AReadStopsAt1023BytesOfALongerBurst) {
    configureLikeTheLink();
    std::string burst;
    for (int i = 0; burst.size() < 1500; ++i) burst += "A " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(instrument.send(burst));
    EXPECT_EQ(readOnce(), burst.substr(0, 1023));
    EXPECT_EQ(readOnce(), burst.substr(1023));
}

TEST_F(PortIoTest, ASilentLineGivesAnEmptyReadAfterTheTotalTimeout) {
    configureLikeTheLink();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readOnce(), "");
    const auto waited = std::chrono::steady_clock::now() - start;
    // 2 ms for each of the 1023 bytes asked for, plus 20 ms; a little slack for a coarse clock.
    EXPECT_GE(waited, std::chrono::milliseconds(2 * 1023 + 20 - 16));
}

TEST_F(PortIoTest, ASecondOpenOfAnOpenPortIsRefused) {
    const PortHandle second = openPort({}, portName);
    if (second != invalidPortHandle) closePort(second);
    if (second != invalidPortHandle && runsUnderWine()) {
        GTEST_SKIP() << "Wine does not enforce share mode 0 on a COM port: the second open "
                        "succeeded here, where real Windows refuses it";
    }
    EXPECT_EQ(second, invalidPortHandle);
}

}  // namespace
