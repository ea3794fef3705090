#include "reading_outlets.hpp"

#include <algorithm>
#include <iostream>
#include <limits>
#include <iterator>

#include "limit_watch.hpp"
#include "outlet_factories.hpp"
#include "serial_win.hpp"

namespace {

// In the order they start: the network listener first, so a port in use ends the start
// before a recording has begun.
constexpr OutletFactory factories[] = {prepareMetricsOutlet, prepareInfluxOutlet, prepareRecorderOutlet,
                                       preparePublisherOutlet};

}  // namespace

ReadingOutlets::ReadingOutlets() : measured(std::make_unique<ReadingMeasures>()) {}

ReadingOutlets::~ReadingOutlets() { stop(); }

bool ReadingOutlets::start(const CommandLine& commandLine, const serial_io::PortLocations& locations) {
    // Every option is checked before anything starts, so a refusal prints one line.
    const LimitsParse limits = parseLimits(commandLine.limits);
    if (!limits.problem.empty()) {
        std::cout << "Error: " << limits.problem << std::endl;
        return false;
    }
    measured = std::make_unique<ReadingMeasures>(limits.limits);
    measured->setLimitListener([this](const LimitChange& change) {
        for (const auto& outlet : outlets) outlet->limitChanged(change);
    });
    const OutletContext context{&recordedRows, &locations, &publisherGauges};
    std::vector<PreparedOutlet> prepared(std::size(factories));
    std::string problem;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (!factories[i](commandLine, context, prepared[i], problem)) {
            std::cout << "Error: " << problem << std::endl;
            return false;
        }
    }
    for (PreparedOutlet& outlet : prepared) {
        if (!outlet.outlet) continue;
        // A replay waits for its outlets, so at its end they wait for their deliveries.
        if (commandLine.replayPath) outlet.outlet->waitForDeliveryAtEnd();
        if (!outlet.start(problem)) {
            if (!problem.empty()) std::cout << "Error: " << problem << std::endl;
            stop();
            return false;
        }
        outlets.push_back(std::move(outlet.outlet));
    }
    return true;
}

ReadingTaker ReadingOutlets::taker() {
    if (outlets.empty()) return {};
    return [this](const CompleteReading& reading) {
        for (const auto& outlet : outlets) outlet->take(reading);
    };
}

std::size_t ReadingOutlets::waitForRoom(std::chrono::milliseconds longest) {
    std::size_t room = std::numeric_limits<std::size_t>::max();
    for (const auto& outlet : outlets) room = std::min(room, outlet->waitForRoom(longest));
    return room;
}

void ReadingOutlets::portChanged(const std::string& portName) {
    for (const auto& outlet : outlets) outlet->portChanged(portName);
}

ReadWatcher ReadingOutlets::measuring(Serial_win& serial) {
    ReadingMeasures* target = measured.get();
    serial.setCloseNotice([target](const std::string& portName) { target->portClosed(portName); });
    return [this, target, &serial](const ReadResult& read, const ReadingsOfRead& taken) {
        for (const ChannelReadout& reading : taken.finished)
            for (const auto& outlet : outlets) outlet->channelsRead(reading);
        target->takeRead(read, taken, serial.lastPortName());
    };
}

PortlessOutputs ReadingOutlets::portless(const std::string& linkName) {
    ReadingMeasures* target = measured.get();
    PortlessOutputs outputs{linkName, taker(), {}, {}, {}};
    outputs.room = [this](std::chrono::milliseconds longest) { return waitForRoom(longest); };
    outputs.watcher = [target, linkName](const ReadResult& read, const ReadingsOfRead& taken) {
        target->takeRead(read, taken, linkName);
    };
    // In a port's order: the outlets hear of the close before the statistics are printed.
    outputs.linkChanged = [this, target, linkName](const std::string& opened) {
        portChanged(opened);
        if (opened.empty()) target->portClosed(linkName);
    };
    return outputs;
}

bool ReadingOutlets::stop() {
    for (const auto& outlet : outlets) {
        outlet->stop();
        if (!outlet->deliveredAll()) lostReadings = true;
    }
    outlets.clear();
    return !lostReadings;
}
