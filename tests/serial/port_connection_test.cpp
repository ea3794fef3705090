// Opening, configuring and closing a port, on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>

#include "serial_test_support.hpp"

namespace {

using namespace serial_test;
using Clock = std::chrono::steady_clock;

TEST(PortConnection, SilentDeviceConnectsAfterTheClearingReadWithARawLine) {
    FakeInstrument instrument;
    // Start from settings that differ in every field connect has to set.
    termios before = instrument.slaveSettings();
    cfsetspeed(&before, B9600);
    before.c_cflag = (before.c_cflag & ~(CSIZE | CLOCAL | CREAD)) | CS7 | PARENB | PARODD | CSTOPB;
    before.c_iflag |= ICRNL | IXON | ISTRIP;
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before.c_oflag |= OPOST;
    instrument.setSlaveSettings(before);

    ConsoleCapture console;
    Serial_win serial(instrument.locations());
    // Drops whatever the constructor printed, so the exact comparison below sees only what connect
    // writes.
    console.takeOut();
    const auto start = Clock::now();
    serial.connect(FakeInstrument::portName);
    const auto took = Clock::now() - start;

    EXPECT_TRUE(serial.isConnected());
    EXPECT_EQ(console.takeOut(), "Serial_win::clear() ttyUSB0 port\n");
    EXPECT_EQ(console.takeErr(), "");
    // Only a lower bound is checked, so a slow machine cannot fail the test, while a connect that
    // skips the wait does.
    EXPECT_GE(took, std::chrono::milliseconds(2066));

    const termios after = instrument.slaveSettings();
    EXPECT_EQ(cfgetispeed(&after), B115200);
    EXPECT_EQ(cfgetospeed(&after), B115200);
    // CSIZE is a mask of several bits, so the masked value is compared with CS8 itself; the CS7
    // set above would also pass a test for non-zero.
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(after.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    // Each of these flags would change the byte stream: ICRNL turns CR into LF, ISTRIP drops the
    // eighth bit, and IXON takes the flow control bytes out.
    EXPECT_EQ(after.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    // ICANON would hold input back until a line end, ECHO would send the device's own bytes back
    // to it, and ISIG would turn some control bytes into signals.
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
}

TEST(PortConnection, DisconnectClosesOnceAndThePortCanBeOpenedAgain) {
    FakeInstrument instrument;
    ConsoleCapture console;
    {
        Serial_win serial(instrument.locations());
        instrument.connectQuickly(serial);
        console.takeOut();

        serial.disconnect();
        EXPECT_FALSE(serial.isConnected());
        EXPECT_EQ(console.takeOut(), "Closed ttyUSB0 port\n");
        // A second disconnect finds nothing open and must stay silent, so callers need not track
        // whether they have already closed the port.
        serial.disconnect();
        EXPECT_EQ(console.takeOut(), "");

        instrument.connectQuickly(serial);
        EXPECT_TRUE(serial.isConnected());
        EXPECT_EQ(console.takeOut(), "Serial_win::clear() ttyUSB0 port\n");
    }
    // The destructor closes the port that is still open.
    EXPECT_EQ(console.takeOut(), "Closed ttyUSB0 port\n");

    // Held by pointer so that the test picks the moment of destruction, between two looks at the
    // console. A port that was never opened must not print the "Closed" line.
    auto neverConnected = std::make_unique<Serial_win>(instrument.locations());
    console.takeOut();
    neverConnected.reset();
    EXPECT_EQ(console.takeOut(), "");
    EXPECT_EQ(console.takeErr(), "");
}

// Runs a connect in a child process and tells whether it succeeded.
bool connectsFromAnotherProcess(const FakeInstrument& instrument) {
    // Text still buffered at the fork would be copied into the child and could be written twice.
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        ConsoleCapture quiet;
        Serial_win other(instrument.locations());
        // The child then leaves through _exit, which runs no destructors or exit handlers and
        // never returns into the test runner; its status, 0 or 1, carries the answer.
        other.connect(FakeInstrument::portName);
        ::_exit(other.isConnected() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status means something only after a normal exit, so a child ended by a signal
    // counts as not connected.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PortConnection, AnOpenPortIsRefusedToEveryOtherOpenerUntilItIsClosed) {
    FakeInstrument instrument;
    ConsoleCapture console;
    Serial_win first(instrument.locations());
    Serial_win second(instrument.locations());
    instrument.connectQuickly(first);
    ASSERT_TRUE(first.isConnected());
    console.takeOut();

    second.connect(FakeInstrument::portName);
    EXPECT_FALSE(second.isConnected());
    EXPECT_EQ(console.takeOut(), "Error: Cannot open " + instrument.portPath() + "\n");
    // The refusal must also hold for another process, not just for a second object in this one.
    EXPECT_FALSE(connectsFromAnotherProcess(instrument));

    first.disconnect();
    // Uses the object whose connect was refused above, so a failed attempt must leave it able to
    // connect later.
    instrument.connectQuickly(second);
    EXPECT_TRUE(second.isConnected());
}

// Names that must not open anything. The device folder holds the pty link "ttyUSB0", a
// regular file, a folder and a link to a character device that is no terminal; a link to
// the same pty also sits just outside the folder. A name is shown with its control bytes
// escaped.
struct RefusedName {
    std::string name;
    std::string shown;
};

// For names without control bytes, whose printed form equals the name itself.
RefusedName refused(const std::string& name) { return {name, name}; }

// GoogleTest prints the parameter through this operator, so raw escape sequences from the bad
// names do not reach the terminal.
std::ostream& operator<<(std::ostream& out, const RefusedName& c) { return out << c.shown; }

class RefusedPortName : public testing::TestWithParam<RefusedName> {};

TEST_P(RefusedPortName, PrintsTheCannotOpenLineAndOpensNothing) {
    FakeInstrument instrument;
    std::ofstream(instrument.devRoot() / "plain-file") << "not a port\n";
    fs::create_directory(instrument.devRoot() / "folder");
    fs::create_symlink("/dev/null", instrument.devRoot() / "null");
    // Makes "../outside" resolve to the working pty, so opening it would succeed; only a check on
    // the name can refuse it. The same goes for "./ttyUSB0".
    fs::create_symlink(instrument.devRoot() / FakeInstrument::portName, instrument.devRoot().parent_path() / "outside");

    ConsoleCapture console;
    Serial_win serial(instrument.locations());
    console.takeOut();
    // Counted after the setup and just before connect, so a descriptor left open by the refused
    // attempt shows up as a difference.
    const int descriptorsBefore = openDescriptorCount();

    serial.connect(GetParam().name);

    EXPECT_FALSE(serial.isConnected());
    EXPECT_EQ(console.takeOut(), "Error: Cannot open " + instrument.devRoot().string() + "/" + GetParam().shown + "\n");
    // Then one line on the error stream that says why.
    const std::string why = console.takeErr();
    // The first line break must be the last character, which rules out a second line; the size
    // check rules out a lone line break.
    EXPECT_TRUE(why.size() > 1 && why.find('\n') == why.size() - 1) << why;
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// The explicit length 9 keeps the zero byte in the name: seven characters, the zero byte and "x".
// Taken as a C string it would end at "ttyUSB0", the port that does open.
INSTANTIATE_TEST_SUITE_P(BadNames, RefusedPortName,
                         testing::Values(refused(""), refused("."), refused(".."),
                                         refused("../outside"), refused("./ttyUSB0"), refused("ttyUSB9"),
                                         refused("plain-file"), refused("folder"), refused("null"),
                                         RefusedName{std::string("ttyUSB0\0x", 9), "ttyUSB0\\x00x"},
                                         RefusedName{"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"}),
                         [](const testing::TestParamInfo<RefusedName>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // case index is used instead of names such as ".." or "".
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
