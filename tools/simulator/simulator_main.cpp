// tqr350-simulator: plays the TQR350 on a pseudo-terminal, so the front panel can be run and
// tested without the instrument. See usageText() for the options and commands.
#include <poll.h>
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
#include "pseudo_terminal.hpp"
#include "simulator_options.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using simulator::BurstKind;
using simulator::ChannelTexts;
using simulator::PseudoTerminal;
using simulator::stopRequested;

constexpr const char* programName = "tqr350-simulator";
// The silence between the two writes of a split or pause-in-line burst. It is slept through in the
// main loop's own thread, so commands wait meanwhile.
constexpr auto splitPause = std::chrono::milliseconds(100);
constexpr auto longestWait = std::chrono::milliseconds(200);

// Only sets a flag, since little else is allowed inside a signal handler; the loops that test the
// flag do the actual stopping.
void onStopSignal(int) { simulator::stopRequested = 1; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal wakes the wait at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a closed pipe on standard output then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

void complain(const std::string& message) { std::cerr << programName << ": " << message << std::endl; }

// What the simulator sends at each tick of its rate.
enum class Flow { Bursts, Hold, Paused };

// Decides what goes out at a tick or on a command, and with which values. Ticks and commands share
// the value source, the bad channel and the burst counter, so a commanded burst advances the
// counting or drifting values for the next tick too. It keeps references to the options and the
// terminal, which must outlive it.
class Instrument {
public:
    // A given seed makes a run repeatable. Drift and noise have a generator each, so garbage
    // bursts do not shift the drifting values. A silent start is the paused flow, which "resume"
    // ends.
    Instrument(const simulator::Options& options, PseudoTerminal& terminal)
        : options(options),
          terminal(terminal),
          drift(options.seedGiven ? options.seed : static_cast<std::uint32_t>(std::time(nullptr))),
          noise(options.seedGiven ? options.seed : static_cast<std::uint32_t>(std::time(nullptr))),
          fixedValues(options.fixedValues),
          counting(options.countUp ? simulator::CountingChannels::from(options.fixedValues) : std::nullopt),
          flow(options.silent ? Flow::Paused : Flow::Bursts) {}

    // One tick of the rate. Returns false when the instrument has hung up.
    bool tick() {
        terminal.discardInput();
        // Nothing piles up while the port is closed or its reader lags: a tick whose previous
        // burst is still unread sends nothing.
        if (flow == Flow::Paused || terminal.unreadBytes() > 0) return true;
        // Holding sends a bare line end, without values. It leaves both counters alone and so
        // brings neither the next fault nor the hang-up nearer.
        if (flow == Flow::Hold) {
            terminal.send("\r\n");
            return true;
        }
        // With `faultEvery` at 5, the ticks that send as number 5, 10, 15 and so on are faulty.
        // Skipped ticks do not count.
        const bool faulty = options.fault != BurstKind::Regular && (ticksSent + 1) % options.faultEvery == 0;
        sendAtRate(faulty ? options.fault : BurstKind::Regular);
        ++ticksSent;
        // Counts sending ticks only, not commanded bursts; 0 means no hang-up. The last burst has
        // already been written here, and the caller gives the reader time to take it.
        if (options.hangupAfter != 0 && ticksSent >= options.hangupAfter) {
            complain("hanging up after " + std::to_string(ticksSent) + " bursts");
            return false;
        }
        return true;
    }

    // Runs one command line. Returns false when the command hangs up.
    bool runCommand(const std::string& commandLine) {
        // Only the first space separates, so the text of "raw" keeps its further spaces. Without a
        // space, `npos` makes the verb the whole line.
        const auto space = commandLine.find(' ');
        const std::string verb = commandLine.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : commandLine.substr(space + 1);
        if (verb == "values") {
            auto values = simulator::parseValueList(argument);
            // A list that does not parse leaves the values in use as they were.
            if (values) fixedValues = *values;
            else complain("values wants four numbers separated by commas, not '" + argument + "'");
            // Counting takes precedence in `currentValues()`, so it has to end before the new
            // fixed values can show.
            if (values) counting.reset();
        } else if (verb == "drift" && argument.empty()) {
            // An empty list is what selects drifting, which goes on from where it last stood.
            fixedValues.clear();
            counting.reset();
        } else if ((verb == "pause" || verb == "hold" || verb == "resume") && argument.empty()) {
            flow = verb == "pause" ? Flow::Paused : verb == "hold" ? Flow::Hold : Flow::Bursts;
        } else if (verb == "burst") {
            auto kind = burstKindNamed(argument.empty() ? "regular" : argument);
            // Goes out at once, even while paused or with bytes unread, and in the burst's own
            // writes: the options that shape writes at the rate do not apply.
            if (kind) sendBurst(*kind);
            else complain("burst wants regular, bad-line, five-lines, split, pause-in-line, garbage or noise, not '" + argument + "'");
        } else if (verb == "raw" && !argument.empty()) {
            terminal.send(simulator::unescapeText(argument));
        } else if (verb == "bad") {
            const std::string channels = "ABCD";
            if (argument == "none") badChannel = -1;
            else if (argument.size() == 1 && channels.find(argument) != std::string::npos)
                badChannel = static_cast<int>(channels.find(argument));
            else complain("bad wants A, B, C, D or none, not '" + argument + "'");
        } else if (verb == "long-line") {
            // Text that is no count becomes 0, so both get the same complaint.
            const std::uint32_t length = simulator::parseCount(argument).value_or(0);
            // Sends the digits without a line end. `sendAll()` is used because the length may
            // exceed what the port's queue holds; the rate stands still until it returns.
            if (length == 0) complain("long-line wants a number of bytes, not '" + argument + "'");
            else if (!terminal.sendAll(std::string(length, '7'))) complain("long-line: the reader stopped taking bytes");
        } else if (verb == "count" && argument.empty()) {
            std::cout << "bursts sent: " << burstsSent << std::endl;
        } else if (verb == "hangup" && argument.empty()) {
            return false;
        } else if (!commandLine.empty()) {
            // Empty lines pass in silence. A known verb with an argument it does not take, such as
            // "pause now", also ends up here.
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
        if (name == "noise") return BurstKind::Noise;
        return std::nullopt;
    }

    // Each call moves a counting or drifting source on by one burst, so it is called once per
    // burst. Counting comes first, then four fixed values, then drift.
    ChannelTexts currentValues() {
        ChannelTexts values;
        if (counting) values = counting->next();
        else if (fixedValues.size() != 4) values = drift.next();
        else values = {fixedValues[0], fixedValues[1], fixedValues[2], fixedValues[3]};
        // Applied after the source has moved on, so a bad channel keeps counting unseen: 1.00,
        // ERR, 1.02.
        if (badChannel >= 0) values[static_cast<std::size_t>(badChannel)] = "ERR";
        return values;
    }

    // The writes of one burst, counted as sent.
    std::vector<std::string> burstWrites(BurstKind kind) {
        ++burstsSent;
        // Garbage and noise take no channel values, so the sources stand still during them.
        if (kind == BurstKind::Garbage) return {simulator::garbageLines(noise)};
        if (kind == BurstKind::Noise) return {simulator::noiseBytes(noise)};
        return simulator::composeBurst(kind, currentValues());
    }

    // Joining the writes drops their boundaries, so a split burst sent through here is the same as
    // a regular one.
    std::string burstText(BurstKind kind) {
        std::string text;
        for (const std::string& write : burstWrites(kind)) text += write;
        return text;
    }

    void sendBurst(BurstKind kind) {
        const std::vector<std::string> writes = burstWrites(kind);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(splitPause);
            terminal.send(writes[i]);
        }
    }

    // A burst at the rate, in the writes the options shape.
    void sendAtRate(BurstKind kind) {
        // The first option that is set wins: the line gap, then the pause after a line, then
        // several bursts per write.
        if (options.lineGapMs > 0) {
            const std::vector<std::string> lines = simulator::linesOf(burstText(kind));
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.lineGapMs));
                terminal.send(lines[i]);
            }
        } else if (options.pauseAfterLine > 0) {
            auto [now, later] = simulator::splitAfterLine(burstText(kind), options.pauseAfterLine);
            terminal.send(carried + now);
            carried = later;
        } else if (options.burstsPerWrite > 1) {
            std::string text;
            // Each round composes a burst of its own, so three bursts per write give twelve
            // regular lines with three sets of values.
            for (std::uint32_t i = 0; i < options.burstsPerWrite; ++i) text += burstText(kind);
            terminal.send(text);
        } else {
            sendBurst(kind);
        }
    }

    const simulator::Options& options;
    PseudoTerminal& terminal;
    simulator::DriftingChannels drift;
    std::mt19937 noise;  // the bytes of garbage and noise bursts
    // Four values are sent as they stand; any other size means drifting.
    std::vector<std::string> fixedValues;
    std::optional<simulator::CountingChannels> counting;
    int badChannel = -1;  // the channel whose line says "ERR", -1 for none
    std::string carried;  // the lines of a burst that go with the next write
    Flow flow;
    std::uint32_t ticksSent = 0;   // ticks that sent bursts
    std::uint64_t burstsSent = 0;  // bursts of every kind, at the rate or commanded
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
        // An interrupted read brought nothing but does not end the input.
        if (got < 0 && errno == EINTR) return true;
        // A read error ends the input just as its regular end does.
        if (got <= 0) {
            open = false;
            return false;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    // Takes one complete line per call, while an unfinished one stays in `pending` until the rest
    // arrives. An empty line is returned as an empty string, distinct from no line at all.
    std::optional<std::string> nextLine() {
        const auto end = pending.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        // Accepts input with "\r\n" ends: "pause\r" would otherwise be an unknown command.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

private:
    bool open;
    std::string pending;
};

// Opens the terminal, announces its path and then alternates between commands and ticks in one
// thread. A stop signal, the end of the commands or a hang-up ends the loop. Returns 1 when the
// terminal cannot be opened, otherwise 0.
int runSimulator(const simulator::Options& options) {
    installSignalHandlers();
    PseudoTerminal terminal;
    std::string error;
    if (!terminal.open(error)) {
        complain(error);
        return 1;
    }
    // `std::endl` flushes, so a program reading this through a pipe gets the path at once and has
    // one period before the first tick.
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
        // With commands off, or no longer open, `poll` gets no descriptors and serves as a plain
        // sleep. A timeout of 0 just checks for input when a tick is due.
        const int ready = poll(&input, commands.enabled() ? 1 : 0, timeout);
        if (ready < 0 && errno != EINTR) break;

        if (ready > 0) {
            if (!commands.readAvailable()) break;  // the commands have ended
            // Runs every complete line now, because `poll` reports only new input and not lines
            // already waiting in `pending`. Commands after a hang-up are dropped.
            while (auto line = commands.nextLine()) {
                hangingUp = !instrument.runCommand(*line);
                if (hangingUp) break;
            }
            if (hangingUp) break;
        }

        const auto now = Clock::now();
        // A wait can end early, through input, the 200 ms limit or rounding down to milliseconds;
        // the tick then stays due at its old time.
        if (now < nextTick) continue;
        // Counting from the planned time keeps small delays from adding up. At a period of 100 ms,
        // a tick due at 1000 and handled at 1250 would give 1100, already past, so the next is set
        // to 1350.
        nextTick += period;
        if (nextTick < now) nextTick = now + period;  // fell behind: no catching up
        hangingUp = !instrument.tick();
    }
    // Only a hang-up waits for the reader; a stop signal or the end of the commands closes the
    // terminal at once.
    if (hangingUp) terminal.hangUpWhenRead();
    else terminal.close();
    return 0;
}

}  // namespace

// Exits with 2 for options that do not parse and with 0 after printing the help; otherwise the
// result of the run is the exit code.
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
