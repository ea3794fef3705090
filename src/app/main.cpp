// TQR350 front panel: a window showing the instrument's panel, driven by its serial link, a
// recording played back (--replay) or a logger's readings from a broker (--subscribe); with
// --no-window, a logger of one port without a window.
#include <SFML/System/Err.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "command_line.hpp"
#include "console_text.hpp"
#include "display_check.hpp"
#include "front_panel.hpp"
#include "headless_logger.hpp"
#include "leak_check.hpp"
#include "port_list_command.hpp"
#include "reading_outlets.hpp"
#include "reading_message.hpp"
#include "replay_player.hpp"
#include "replay_source.hpp"
#include "serial_source.hpp"
#include "serial_win.hpp"
#include "startup_report.hpp"
#include "subscribe_source.hpp"
#include "subscribe_start.hpp"
#include "windows_console.hpp"

namespace {

constexpr int badArguments = 2;
constexpr int startFailed = 1;

// Opens the recording of --replay; false after its error line when it is not one, or when
// --record would write into it.
bool openReplay(const CommandLine& commandLine, ReplayPlayer& player) {
    const std::string& path = *commandLine.replayPath;
    std::string problem;
    std::error_code error;
    namespace fs = std::filesystem;
    if (commandLine.recordPath && fs::exists(fs::u8path(*commandLine.recordPath), error) &&
        fs::equivalent(fs::u8path(*commandLine.recordPath), fs::u8path(path), error))
        problem = "--record would write into the file played";
    else player.open(path, problem);
    if (problem.empty()) return true;
    std::cout << "Error: Cannot replay " << consoleSafe(path) << ": " << problem << std::endl;
    return false;
}

// Everything from the command line to the closed window; the report keeps what is said until
// the window is up.
int runProgram(int argc, char** argv, StartupReport& report) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.action) {
        case CommandAction::ShowVersion: std::cout << versionText() << std::endl; return 0;
        case CommandAction::ShowHelp: std::cout << usageText() << std::flush; return 0;
        case CommandAction::ListPorts: return printPortList({});  // needs no display
        case CommandAction::Refuse:
            std::cerr << "tqr350: " << commandLine.problem << "\n" << usageText() << std::flush;
            return badArguments;
        case CommandAction::RunPanel:
        case CommandAction::RunLogger: break;
    }
    ReplayPlayer player(commandLine.replaySpeed, std::cout);
    if (commandLine.replayPath && !openReplay(commandLine, player)) return badArguments;
    ReadingOutlets outlets;  // every outlet is checked, or refused, before anything else
    if (!outlets.start(commandLine)) return badArguments;
    ReadingSubscriber subscriber(largestReadingMessage);
    MqttTarget subscribed;
    if (commandLine.subscribeUrl && !startSubscription(commandLine, subscriber, subscribed, std::cout))
        return badArguments;
    Serial_win serial;  // discovers the ports before the window opens
    serial.setPortNotice([&outlets](const std::string& portName) { outlets.portChanged(portName); });
    if (commandLine.action == CommandAction::RunLogger) {  // no display, no window
        report.finish();
        return runHeadlessLogger(serial, outlets, *commandLine.portName);
    }
    DisplayCheck display;
    if (const std::string problem = display.connect(); !problem.empty()) {
        std::cerr << problem << std::endl;
        return startFailed;
    }
    const auto started = [&] {
        display.release();
        report.finish();
    };
    // The serial port's reads reach the measures as its reader hands them; a source without a
    // port hands each reading on as a read of its own (PortlessLink).
    std::unique_ptr<ReadingSource> source;
    if (commandLine.replayPath) source = std::make_unique<ReplaySource>(player, outlets.portless(player.name()));
    else if (commandLine.subscribeUrl)
        source = std::make_unique<SubscribeSource>(subscriber, subscribed, outlets.portless(subscribed.prefix),
                                                   std::cout);
    else
        source = std::make_unique<SerialSource>(serial, outlets.taker(), commandLine.portName.value_or(""),
                                                outlets.measuring(serial));
    const int status = runFrontPanel(*source, outlets.measures(), started, commandLine.picturesFolder.value_or(""));
    source.reset();
    outlets.stop();
    checkLeaksWhileLibrariesAreLoaded();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Windows: console lines into the terminal that started the panel. Without one (double-
    // clicked), what the start says is kept, and a failed start shows it in a message box.
    const bool consoleAttached = attachParentConsole();
    StartupReport report({&std::cout, &std::cerr, &sf::err()}, !consoleAttached);
    const int status = runProgram(argc, argv, report);
    report.finish();
    if (status != 0 && !consoleAttached) showStartupFailure(report.text());
    return status;
}
