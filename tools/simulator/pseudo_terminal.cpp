/*
 * Wraps both ends of a pseudo-terminal: bytes written to the master become input for whoever reads
 * the slave path. `open()` comes first, and it makes the master non-blocking, on which the sending
 * and discarding loops rely. The slave descriptor serves to set the line up and to count unread
 * bytes. Both descriptors belong to the object and are -1 while closed, so closing twice does no
 * harm.
 */
#include "pseudo_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace simulator {

volatile std::sig_atomic_t stopRequested = 0;

namespace {
using Clock = std::chrono::steady_clock;
// Every pass of the loop in `send()` counts, partial writes too. With waits of 100 ms, a full
// queue holds the caller for about a second at most.
constexpr int sendRetryLimit = 10;
constexpr auto hangUpGrace = std::chrono::seconds(2);
constexpr auto sendAllPatience = std::chrono::seconds(10);
}  // namespace

bool PseudoTerminal::open(std::string& error) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave cannot be opened until `grantpt` and `unlockpt` have succeeded on the master.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return fail("cannot make a pseudo-terminal", error);
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return fail("cannot name the pseudo-terminal", error);
    path = name;
    // `O_NOCTTY` keeps this terminal from becoming the simulator's controlling terminal, where a
    // hang-up could send it a signal.
    slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) return fail("cannot open " + path, error);
    if (!makeRaw()) return fail("cannot set up " + path, error);
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    return true;
}

int PseudoTerminal::unreadBytes() const {
    int count = 0;
    // A failed query counts as nothing unread, which is also the answer after `close()`.
    return ioctl(slave, FIONREAD, &count) == 0 ? count : 0;
}

void PseudoTerminal::hangUpWhenRead() {
    const auto giveUp = Clock::now() + hangUpGrace;
    int emptyChecks = 0;
    while (emptyChecks < 3 && Clock::now() < giveUp && !stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Three empty checks in a row are needed and any unread byte starts the count again, so
        // the close comes after 60 ms at the earliest and about 2 s at the latest.
        emptyChecks = unreadBytes() == 0 ? emptyChecks + 1 : 0;
    }
    close();
}

void PseudoTerminal::discardInput() const {
    char scrap[256];
    while (::read(master, scrap, sizeof scrap) > 0) {
    }
}

bool PseudoTerminal::waitForRoom(int milliseconds) const {
    pollfd entry{master, POLLOUT, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

// False can also mean that a first part went out, so repeating the whole text could send that part
// twice.
bool PseudoTerminal::send(const std::string& bytes) const {
    std::size_t sent = 0;
    for (int attempt = 0; sent < bytes.size() && attempt < sendRetryLimit; ++attempt) {
        const ssize_t written = ::write(master, bytes.data() + sent, bytes.size() - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        waitForRoom(100);
    }
    return sent == bytes.size();
}

bool PseudoTerminal::sendAll(const std::string& bytes) const {
    std::size_t sent = 0;
    auto lastProgress = Clock::now();
    while (sent < bytes.size() && !stopRequested && Clock::now() - lastProgress < sendAllPatience) {
        const ssize_t written = ::write(master, bytes.data() + sent, bytes.size() - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
            // Only a successful write restarts the patience, so a slow but steady reader may take
            // longer than 10 s in total.
            lastProgress = Clock::now();
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        waitForRoom(100);
    }
    return sent == bytes.size();
}

void PseudoTerminal::close() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    slave = master = -1;
}

bool PseudoTerminal::fail(const std::string& what, std::string& error) {
    // The error text is made before `close()`, which may change `errno`.
    error = what + ": " + std::strerror(errno);
    close();
    return false;
}

// Raw bytes at 115200 baud: no echo, no line editing, no translation of line ends.
bool PseudoTerminal::makeRaw() {
    termios settings{};
    if (tcgetattr(slave, &settings) != 0) return false;
    cfmakeraw(&settings);
    // `CLOCAL` ignores modem control lines and `CREAD` enables receiving.
    settings.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    return tcsetattr(slave, TCSANOW, &settings) == 0;
}

}  // namespace simulator
