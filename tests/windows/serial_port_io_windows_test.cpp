// The Windows body of the serial platform layer, on a pseudo-terminal that Wine maps to a COM
// port, and on names that must never reach CreateFileA.
#include <windows.h>

#include <cstring>
#include <string>
#include <tuple>

#include "serial/serial_port_io.hpp"
#include "wine_port.hpp"

using namespace serial_io;

namespace {

// Some of the DCB fields that setLineSettings must leave as the port gave them.
auto untouchedFields(const DCB& dcb) {
    return std::make_tuple(dcb.fBinary, dcb.fOutxCtsFlow, dcb.fDtrControl, dcb.fRtsControl, dcb.fOutX,
                           dcb.fInX, dcb.XonChar, dcb.XoffChar, dcb.ErrorChar, dcb.EofChar);
}

TEST(PortNameTest, NamesThatLeadToAFileOrAVolumeAreRefused) {
    // The device namespace reaches files too: "\\.\" + "C:\windows\win.ini" is a file path.
    HANDLE file = CreateFileA("\\\\.\\C:\\windows\\win.ini", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    for (const char* name : {"C:\\windows\\win.ini", "C:/windows/win.ini", "..\\x", "a/b", "C:", ""}) {
        OpenFailure failure;
        const PortHandle port = openPort({}, name, &failure);
        EXPECT_EQ(port, invalidPortHandle) << "name: " << name;
        EXPECT_EQ(failure.kind, OpenFailureKind::notASerialPort) << "name: " << name;
        if (port != invalidPortHandle) closePort(port);
    }
}

TEST(PortNameTest, APortThatIsNotThereIsGoneWithTheSystemsReason) {
    OpenFailure failure;
    EXPECT_EQ(openPort({}, "COM231", &failure), invalidPortHandle);
    EXPECT_EQ(failure.kind, OpenFailureKind::gone);
    EXPECT_FALSE(failure.systemReason.empty());
    EXPECT_NE(failure.systemReason.back(), '\n');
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
    // Flow control, the modem lines' control and the special characters stay as they were.
    DCB asWritten;
    std::memcpy(&asWritten, again.native.data(), sizeof asWritten);
    EXPECT_EQ(untouchedFields(asWritten), untouchedFields(asRead));
}

TEST_F(PortIoTest, ASecondOpenOfAnOpenPortIsRefusedAsBusy) {
    OpenFailure failure;
    const PortHandle second = openPort({}, portName, &failure);
    if (second != invalidPortHandle) closePort(second);
    if (second != invalidPortHandle && runsUnderWine()) {
        GTEST_SKIP() << "Wine does not enforce share mode 0 on a COM port: the second open "
                        "succeeded here, where real Windows refuses it";
    }
    EXPECT_EQ(second, invalidPortHandle);
    EXPECT_EQ(failure.kind, OpenFailureKind::busy);
}

}  // namespace
