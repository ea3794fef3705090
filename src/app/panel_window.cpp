// The window in this process: the source of readings the command line names (the serial
// link, a recording played back or a logger's readings from a broker), the outlets, and the
// front panel's frame loop until the window is closed.
#include "app/panel_window.hpp"

#include <SFML/System/Err.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "text/console_text.hpp"
#include "app/display_check.hpp"
#include "panel/front_panel.hpp"
#include "app/leak_check.hpp"
#include "mqtt/reading_message.hpp"
#include "app/reading_outlets.hpp"
#include "feed/port_feed.hpp"
#include "sources/replay_player.hpp"
#include "sources/replay_source.hpp"
#include "sources/serial_source.hpp"
#include "serial/serial_win.hpp"
#include "app/startup_report.hpp"
#include "sources/subscribe_source.hpp"
#include "app/subscribe_start.hpp"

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

}  // namespace

std::ostream* windowLibraryErrors() { return &sf::err(); }

// The report keeps what is said until the window is up.
int runPanelWindow(const CommandLine& commandLine, const serial_io::PortLocations& locations, char**,
                   StartupReport& report) {
    ReplayPlayer player(commandLine.replaySpeed, std::cout);
    if (commandLine.replayPath && !openReplay(commandLine, player)) return badArguments;
    ReadingOutlets outlets;  // every outlet is checked, or refused, before anything else
    if (!outlets.start(commandLine, locations)) return badArguments;
    ReadingSubscriber subscriber(largestReadingMessage);
    MqttTarget subscribed;
    if (commandLine.subscribeUrl && !startSubscription(commandLine, subscriber, subscribed, std::cout))
        return badArguments;
    Serial_win serial(locations);  // discovers the ports before the window opens
    tellFanOutOfPorts(serial, outlets.fanOut());
    DisplayCheck display;
    if (const std::string problem = display.connect(); !problem.empty()) {
        std::cerr << problem << std::endl;
        return startFailed;
    }
    const auto started = [&] {
        display.release();
        report.finish();
    };
    // Every source hands its readings to the one fan-out: the serial port's reads through the
    // port's feed, a source without a port each reading as a read of its own (PortlessLink).
    ReadingFanOut& fanOut = outlets.fanOut();
    std::unique_ptr<ReadingSource> source;
    if (commandLine.replayPath) source = std::make_unique<ReplaySource>(player, fanOut);
    else if (commandLine.subscribeUrl)
        source = std::make_unique<SubscribeSource>(subscriber, subscribed, fanOut, std::cout);
    else source = std::make_unique<SerialSource>(serial, fanOut, commandLine.portName.value_or(""));
    const int status = runFrontPanel(*source, fanOut, started, commandLine.picturesFolder.value_or(""));
    source.reset();
    outlets.stop();
    checkLeaksWhileLibrariesAreLoaded();
    return status;
}
