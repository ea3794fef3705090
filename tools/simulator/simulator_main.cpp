// tqr350-simulator: plays the TQR350 on a pseudo-terminal, so the front panel can be run and
// tested without the instrument. See usageText() for the options and commands.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "instrument_lines.hpp"
#include "simulator_options.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using simulator::BurstKind;
using simulator::ChannelTexts;

constexpr const char* programName = "tqr350-simulator";
constexpr auto splitPause = std::chrono::milliseconds(100);
constexpr int sendRetryLimit = 10;
constexpr auto hangUpGrace = std::chrono::seconds(2);
constexpr auto longestWait = std::chrono::milliseconds(200);

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal wakes the wait at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void complain(const std::string& message) { std::cerr << programName << ": " << message << std::endl; }

// The master side of a pseudo-terminal whose slave side plays the instrument's serial port.
// The simulator also keeps a slave descriptor of its own, never read: it keeps the terminal
// alive while no reader has it open, and it shows how many sent bytes are still unread.
class PseudoTerminal {
public:
    ~PseudoTerminal() { close(); }

    bool open(std::string& error) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return fail("cannot make a pseudo-terminal", error);
        char name[128];
        if (ptsname_r(master, name, sizeof name) != 0) return fail("cannot name the pseudo-terminal", error);
        path = name;
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (slave < 0) return fail("cannot open " + path, error);
        if (!makeRaw()) return fail("cannot set up " + path, error);
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        return true;
    }

    const std::string& slavePath() const { return path; }

    // Bytes sent that nobody has read yet.
    int unreadBytes() const {
        int count = 0;
        return ioctl(slave, FIONREAD, &count) == 0 ? count : 0;
    }

    // Closing the master hangs the terminal up, and the kernel then drops what is still
    // unread; so a reader that is there first gets the time to take the last bytes.
    void hangUpWhenRead() {
        const auto giveUp = Clock::now() + hangUpGrace;
        int emptyChecks = 0;
        while (emptyChecks < 3 && Clock::now() < giveUp && !stopRequested) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            emptyChecks = unreadBytes() == 0 ? emptyChecks + 1 : 0;
        }
        close();
    }

    // The panel never writes, but whatever comes back is read and dropped so it cannot pile up.
    void discardInput() const {
        char scrap[256];
        while (::read(master, scrap, sizeof scrap) > 0) {
        }
    }

    // Sends the bytes in one write when there is room, waiting a little when the port's
    // queue is full (a reader that does not read). Returns false when they could not go.
    bool send(const std::string& bytes) const {
        std::size_t sent = 0;
        for (int attempt = 0; sent < bytes.size() && attempt < sendRetryLimit; ++attempt) {
            const ssize_t written = ::write(master, bytes.data() + sent, bytes.size() - sent);
            if (written > 0) {
                sent += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
            pollfd entry{master, POLLOUT, 0};
            poll(&entry, 1, 100);
        }
        return sent == bytes.size();
    }

    void close() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
        slave = master = -1;
    }

private:
    bool fail(const std::string& what, std::string& error) {
        error = what + ": " + std::strerror(errno);
        close();
        return false;
    }

    // Raw bytes at 115200 baud: no echo, no line editing, no translation of line ends.
    bool makeRaw() {
        termios settings{};
        if (tcgetattr(slave, &settings) != 0) return false;
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&settings, B115200);
        cfsetospeed(&settings, B115200);
        return tcsetattr(slave, TCSANOW, &settings) == 0;
    }

    int master = -1;
    int slave = -1;
    std::string path;
};

// What the simulator sends at each tick of its rate.
enum class Flow { Bursts, Hold, Paused };

class Instrument {
public:
    Instrument(const simulator::Options& options, PseudoTerminal& terminal)
        : options(options),
          terminal(terminal),
          drift(options.seedGiven ? options.seed : static_cast<std::uint32_t>(std::time(nullptr))),
          noise(options.seedGiven ? options.seed : static_cast<std::uint32_t>(std::time(nullptr))),
          fixedValues(options.fixedValues),
          flow(options.silent ? Flow::Paused : Flow::Bursts) {}

    // One tick of the rate. Returns false when the instrument has hung up.
    bool tick() {
        terminal.discardInput();
        // Nothing piles up while the port is closed or its reader lags: a tick whose previous
        // burst is still unread sends nothing.
        if (flow == Flow::Paused || terminal.unreadBytes() > 0) return true;
        if (flow == Flow::Hold) {
            terminal.send("\r\n");
            return true;
        }
        const bool faulty = options.fault != BurstKind::Regular && (burstsSent + 1) % options.faultEvery == 0;
        sendBurst(faulty ? options.fault : BurstKind::Regular);
        ++burstsSent;
        if (options.hangupAfter != 0 && burstsSent >= options.hangupAfter) {
            complain("hanging up after " + std::to_string(burstsSent) + " bursts");
            return false;
        }
        return true;
    }

    // Runs one command line. Returns false when the command hangs up.
    bool runCommand(const std::string& commandLine) {
        const auto space = commandLine.find(' ');
        const std::string verb = commandLine.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : commandLine.substr(space + 1);
        if (verb == "values") {
            auto values = simulator::parseValueList(argument);
            if (values) fixedValues = *values;
            else complain("values wants four numbers separated by commas, not '" + argument + "'");
        } else if (verb == "drift" && argument.empty()) {
            fixedValues.clear();
        } else if ((verb == "pause" || verb == "hold" || verb == "resume") && argument.empty()) {
            flow = verb == "pause" ? Flow::Paused : verb == "hold" ? Flow::Hold : Flow::Bursts;
        } else if (verb == "burst") {
            auto kind = burstKindNamed(argument.empty() ? "regular" : argument);
            if (kind) sendBurst(*kind);
            else complain("burst wants regular, bad-line, five-lines, split, pause-in-line or garbage, not '" + argument + "'");
        } else if (verb == "raw" && !argument.empty()) {
            terminal.send(simulator::unescapeText(argument));
        } else if (verb == "hangup" && argument.empty()) {
            return false;
        } else if (!commandLine.empty()) {
            complain("unknown command '" + commandLine + "'");
        }
        return true;
    }

private:
    static std::optional<BurstKind> burstKindNamed(const std::string& name) {
        if (name == "regular") return BurstKind::Regular;
        if (name == "bad-line") return BurstKind::BadLine;
        if (name == "five-lines") return BurstKind::FiveLines;
        if (name == "split") return BurstKind::Split;
        if (name == "pause-in-line") return BurstKind::PauseInLine;
        if (name == "garbage") return BurstKind::Garbage;
        return std::nullopt;
    }

    ChannelTexts currentValues() {
        if (fixedValues.size() != 4) return drift.next();
        return {fixedValues[0], fixedValues[1], fixedValues[2], fixedValues[3]};
    }

    void sendBurst(BurstKind kind) {
        const std::vector<std::string> writes = kind == BurstKind::Garbage
                                                    ? std::vector<std::string>{simulator::garbageLines(noise)}
                                                    : simulator::composeBurst(kind, currentValues());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(splitPause);
            terminal.send(writes[i]);
        }
    }

    const simulator::Options& options;
    PseudoTerminal& terminal;
    simulator::DriftingChannels drift;
    std::mt19937 noise;  // the bytes of garbage bursts
    std::vector<std::string> fixedValues;
    Flow flow;
    std::uint32_t burstsSent = 0;
};

// Collects command lines from standard input without blocking the rate.
class CommandInput {
public:
    explicit CommandInput(bool enabled) : open(enabled) {}

    bool enabled() const { return open; }

    // Reads what is there; false once the input has ended.
    bool readAvailable() {
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) {
            open = false;
            return false;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    std::optional<std::string> nextLine() {
        const auto end = pending.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

private:
    bool open;
    std::string pending;
};

int runSimulator(const simulator::Options& options) {
    installSignalHandlers();
    PseudoTerminal terminal;
    std::string error;
    if (!terminal.open(error)) {
        complain(error);
        return 1;
    }
    std::cout << terminal.slavePath() << std::endl;

    Instrument instrument(options, terminal);
    CommandInput commands(options.commands);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rateHz));
    auto nextTick = Clock::now() + period;

    bool hangingUp = false;
    while (!stopRequested && !hangingUp) {
        const auto untilTick = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // Short waits bound how long a stop signal that comes just before poll() goes unseen.
        const auto wait = std::clamp<std::chrono::milliseconds::rep>(untilTick.count(), 0, longestWait.count());
        const int timeout = static_cast<int>(wait);
        const int ready = poll(&input, commands.enabled() ? 1 : 0, timeout);
        if (ready < 0 && errno != EINTR) break;

        if (ready > 0) {
            if (!commands.readAvailable()) break;  // the commands have ended
            while (auto line = commands.nextLine()) {
                hangingUp = !instrument.runCommand(*line);
                if (hangingUp) break;
            }
            if (hangingUp) break;
        }

        const auto now = Clock::now();
        if (now < nextTick) continue;
        nextTick += period;
        if (nextTick < now) nextTick = now + period;  // fell behind: no catching up
        hangingUp = !instrument.tick();
    }
    if (hangingUp) terminal.hangUpWhenRead();
    else terminal.close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const simulator::ParseResult parsed = simulator::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        complain(parsed.error);
        std::cerr << "Try '" << programName << " --help'." << std::endl;
        return 2;
    }
    if (parsed.options->help) {
        std::cout << simulator::usageText();
        return 0;
    }
    return runSimulator(*parsed.options);
}
