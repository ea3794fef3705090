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
#include "app/kept_state.hpp"
#include "app/leak_check.hpp"
#include "app/panel_keeper.hpp"
#include "mqtt/reading_message.hpp"
#include "app/reading_outlets.hpp"
#include "feed/port_feed.hpp"
#include "sources/replay_player.hpp"
#include "sources/replay_source.hpp"
#include "sources/serial_source.hpp"
#include "serial/serial_win.hpp"
#include "app/replay_opening.hpp"
#include "app/startup_report.hpp"
#include "app/stop_request.hpp"
#include "sources/subscribe_source.hpp"
#include "app/subscribe_start.hpp"

namespace {

constexpr int badArguments = 2;
constexpr int startFailed = 1;

}  // namespace

std::ostream* windowLibraryErrors() { return &sf::err(); }

// The report keeps what is said until the window is up.
int runPanelWindow(const CommandLine& commandLine, const serial_io::PortLocations& locations, char**,
                   StartupReport& report) {
    // SIGINT and SIGTERM (a desktop's logout, Ctrl+C) end the window as its close does, with
    // the port's closing lines and the final counts.
    installStopRequestHandlers();
    ReplayPlayer player(commandLine.replaySpeed, std::cout);
    if (commandLine.replayPath && !openReplay(commandLine, player)) return badArguments;
    // The subscription's options are checked before the outlets start, so that a refused one
    // leaves no recording file behind; its thread only queues what it hears until the source takes it.
    ReadingSubscriber subscriber(largestReadingMessage);
    MqttTarget subscribed;
    if (commandLine.subscribeUrl && !startSubscription(commandLine, subscriber, subscribed, std::cout))
        return badArguments;
    ReadingOutlets outlets;  // every outlet is checked, or refused, before anything else
    if (!outlets.start(commandLine, locations)) return badArguments;
    // What the user chose on the panel last time; a damaged file is set aside, never a refusal.
    const std::filesystem::path stateFile = keptStateFile();
    const KeptStateLoad kept = loadKeptState(stateFile);
    if (!kept.consoleLine.empty()) std::cout << kept.consoleLine << std::endl;
    PanelKeeper keeper(commandLine, stateFile, kept.state, std::cout);
    const bool fromPort = !commandLine.replayPath && !commandLine.subscribeUrl;
    keeper.join(outlets, fromPort);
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
    else {
        auto serialSource = std::make_unique<SerialSource>(serial, fanOut, keeper.portToConnect().value_or(""));
        serialSource->selectAtStart(keeper.portToSelect().value_or(""));
        source = std::move(serialSource);
    }
    const OutsideEnd outsideEnd{stopRequested, stopRequestWaitable()};
    const int status =
        runFrontPanel(*source, fanOut, started, commandLine.picturesFolder.value_or(""), outsideEnd, &keeper);
    source.reset();
    outlets.stop();
    checkLeaksWhileLibrariesAreLoaded();
    stopRequestHandled();
    return status;
}
