// The line on the error stream that follows "Error: Cannot open": the system's reason and what
// to do, for the failures a user meets: no permission, a port held by another program, a
// port unplugged after the list was made, and no port at all; and the glass's short notice.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <vector>

#include "serial_test_support.hpp"

namespace {

using namespace serial_test;

constexpr uid_t unprivilegedUser = 65534;  // nobody
constexpr gid_t unprivilegedGroup = 65534;

struct ConnectOutcome {
    bool listed = false;     // the port was in the list made at start
    bool connected = false;
    std::string out;
    std::string err;
    std::string notice;  // what the glass says
};

// Lists the ports and connects to ttyUSB0 in a child process; as the unprivileged user nobody
// when asked and the test runs as root.
ConnectOutcome connectInChild(const PreparedPort& port, bool unprivileged) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGroup) != 0 || ::setuid(unprivilegedUser) != 0))
            ::_exit(3);
        std::string report;
        {
            ConsoleCapture console;
            Serial_win serial(port.locations());
            bool listed = false;
            for (const auto& entry : serial.listPorts()) listed = listed || entry.first == PreparedPort::portName;
            console.takeOut();
            const ConnectAttempt attempt = serial.tryConnect(PreparedPort::portName);
            printConsoleLines(attempt.failureLines);
            report = std::string(listed ? "1" : "0") + (serial.isConnected() ? "1" : "0") + console.takeOut() +
                     '\0' + console.takeErr() + '\0' + attempt.notice;
        }
        const bool sent = ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.size() < 2 || report.find('\0') == std::string::npos)
        throw std::runtime_error("the connecting child failed");
    ConnectOutcome outcome;
    outcome.listed = report[0] == '1';
    outcome.connected = report[1] == '1';
    const auto split = report.find('\0');
    const auto secondSplit = report.find('\0', split + 1);
    outcome.out = report.substr(2, split - 2);
    outcome.err = report.substr(split + 1, secondSplit - split - 1);
    outcome.notice = secondSplit == std::string::npos ? "" : report.substr(secondSplit + 1);
    return outcome;
}

TEST(PortOpenAdvice, APortThisUserMayNotOpenNamesTheGroupToJoin) {
    PreparedPort port;
    // As udev sets up a USB serial port: root's, writable by the dialout group only.
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() == 0 && dialout != nullptr) {
        ASSERT_EQ(::chown(port.terminalPath().c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(::chmod(port.terminalPath().c_str(), 0660), 0);
    } else {
        ASSERT_EQ(::chmod(port.terminalPath().c_str(), 0), 0);  // not even its owner may open it
    }

    const ConnectOutcome outcome = connectInChild(port, true);

    EXPECT_TRUE(outcome.listed);
    EXPECT_FALSE(outcome.connected);
    EXPECT_EQ(outcome.out, "Error: Cannot open " + port.path() + "\n");
    EXPECT_EQ(outcome.err,
              "Permission denied: this user may not use the port. Join the dialout group (sudo usermod -aG "
              "dialout $USER), then log out and in again: the new group counts from the next login.\n");
    EXPECT_EQ(outcome.notice, "Cannot open ttyUSB0: permission denied (join the dialout group)");
}

// Holders of the port: a terminal program that takes it with TIOCEXCL (as screen and minicom
// do), and another front panel, which also locks it against openers that TIOCEXCL lets by
// (root).
struct Holder {
    const char* name;
    std::function<int(const PreparedPort&)> take;  // returns a descriptor to close afterwards
    bool openAsNobody;
};

// Test names and failure messages show the holder's name, not its bytes.
void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.name; }

int takeAsTerminalProgram(const PreparedPort& port) {
    const int fd = ::open(port.terminalPath().c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) ::ioctl(fd, TIOCEXCL);
    return fd;
}

int takeAsAnotherPanel(const PreparedPort& port) {
    return static_cast<int>(serial_io::openPort(port.locations(), PreparedPort::portName));
}

class HeldPort : public testing::TestWithParam<Holder> {};

TEST_P(HeldPort, IsReportedBusy) {
    PreparedPort port;
    ASSERT_EQ(::chmod(port.terminalPath().c_str(), 0666), 0);  // anybody may open it when it is free
    const int held = GetParam().take(port);
    ASSERT_GE(held, 0);

    const ConnectOutcome outcome = connectInChild(port, GetParam().openAsNobody);
    ::close(held);

    EXPECT_TRUE(outcome.listed);
    EXPECT_FALSE(outcome.connected);
    EXPECT_EQ(outcome.out, "Error: Cannot open " + port.path() + "\n");
    EXPECT_EQ(outcome.err,
              "Device or resource busy: the port is busy, another program has it open. Close that program, then "
              "connect again.\n");
    EXPECT_EQ(outcome.notice, "Port busy");
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldPort,
                         testing::Values(Holder{"TerminalProgram", takeAsTerminalProgram, true},
                                         Holder{"AnotherPanel", takeAsAnotherPanel, true},
                                         Holder{"AnotherPanelSeenByThisUser", takeAsAnotherPanel, false}),
                         [](const testing::TestParamInfo<Holder>& info) { return std::string(info.param.name); });

TEST(PortOpenAdvice, APortUnpluggedAfterTheListWasMadeIsReportedUnplugged) {
    PreparedPort port;
    ConsoleCapture console;
    Serial_win serial(port.locations());
    ASSERT_EQ(serial.listPorts().front().first, PreparedPort::portName);
    console.takeOut();

    port.unplug();
    const ConnectAttempt attempt = serial.tryConnect(PreparedPort::portName);
    printConsoleLines(attempt.failureLines);

    EXPECT_FALSE(serial.isConnected());
    EXPECT_EQ(attempt.notice, "ttyUSB0 was unplugged");
    EXPECT_EQ(console.takeOut(), "Error: Cannot open " + port.path() + "\n");
    EXPECT_EQ(console.takeErr(),
              "No such file or directory: the port is not there any more, it was unplugged. Plug the instrument in "
              "again and connect once it is listed again (perhaps under another name).\n");
}

TEST(PortOpenAdvice, AConnectToTheStandInEntryOpensNothingAndSaysSo) {
    ScratchDir empty;
    fs::create_directories(empty.path / "sys/class/tty");
    fs::create_directories(empty.path / "dev");
    ConsoleCapture console;
    Serial_win serial({(empty.path / "sys").string(), (empty.path / "dev").string()});
    ASSERT_EQ(console.takeOut(), "No serial port in Vector.\n");

    const ConnectAttempt attempt = serial.tryConnect("-");
    EXPECT_FALSE(attempt.connected);
    EXPECT_EQ(attempt.notice, "No port to connect to");
    EXPECT_EQ(console.takeOut(), "") << "a held-back failure was printed";

    serial.connect("-");
    EXPECT_EQ(console.takeOut(), "Error: No port to connect to\n");
    EXPECT_EQ(console.takeErr(), "No serial port is listed: plug the instrument in, and connect once it is listed.\n");
}

}  // namespace
