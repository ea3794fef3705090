/*
 * Turns the command line into running outlets in two passes: in start() each factory first checks
 * its options and fills a PreparedOutlet, and only when none has refused are the prepared ones
 * started and handed to the fan-out. The fan-out then owns them, while running keeps a bare
 * pointer per Kind so that replace() can name the one to take out. Both paths give the factories
 * the same counters and port locations, by address, through OutletContext.
 */
#include "app/reading_outlets.hpp"

#include <iostream>
#include <iterator>
#include <vector>

#include "app/outlet_factories.hpp"
#include "measure/limit_band.hpp"

namespace {

// In the order they start: the network listeners first, so a port in use ends the start
// before a recording has begun.
constexpr OutletFactory factories[] = {prepareMetricsOutlet, prepareWebOutlet, prepareInfluxOutlet,
                                       prepareRecorderOutlet, preparePublisherOutlet};
// A Kind's value indexes both factories and running. This compares only the counts, so the order
// has to be kept by hand.
static_assert(std::size(factories) == static_cast<std::size_t>(ReadingOutlets::Kind::count),
              "a factory for each kind of outlet, in the kinds' order");

}  // namespace

ReadingOutlets::ReadingOutlets() : fan(std::make_unique<ReadingFanOut>()) {}

ReadingOutlets::~ReadingOutlets() { stop(); }

bool ReadingOutlets::start(const CommandLine& commandLine, const serial_io::PortLocations& portLocations) {
    locations = portLocations;
    // Every option is checked before anything starts, so a refusal prints one line.
    const LimitsParse limits = parseLimits(commandLine.limits);
    if (!limits.problem.empty()) {
        std::cout << "Error: " << limits.problem << std::endl;
        return false;
    }
    // The limits come with a new fan-out, so a reference taken from fanOut() before start() no
    // longer holds.
    fan = std::make_unique<ReadingFanOut>(limits.limits);
    const OutletContext context{&recordedRows, &locations, &publisherGauges};
    std::vector<PreparedOutlet> prepared(std::size(factories));
    std::string problem;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (!factories[i](commandLine, context, prepared[i], problem)) {
            std::cout << "Error: " << problem << std::endl;
            return false;
        }
    }
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        PreparedOutlet& outlet = prepared[i];
        // A factory that agrees but leaves this empty was not asked for an outlet; its place in
        // running stays null.
        if (!outlet.outlet) continue;
        // A replay waits for its outlets, so at its end they wait for their deliveries.
        if (commandLine.replayPath) outlet.outlet->waitForDeliveryAtEnd();
        if (!outlet.start(problem)) {
            if (!problem.empty()) std::cout << "Error: " << problem << std::endl;
            stop();
            return false;
        }
        // Taken before the move below, which leaves outlet.outlet null.
        running[i] = outlet.outlet.get();
        fan->add(std::move(outlet.outlet));
    }
    return true;
}

std::string ReadingOutlets::replace(Kind kind, const CommandLine& commandLine) {
    const auto index = static_cast<std::size_t>(kind);
    const OutletContext context{&recordedRows, &locations, &publisherGauges};
    PreparedOutlet prepared;
    std::string problem;
    if (!factories[index](commandLine, context, prepared, problem)) return problem;
    fan->remove(running[index]);
    // Cleared before the new start, so that a failure there leaves runs() false.
    running[index] = nullptr;
    if (!prepared.outlet) return "";
    if (commandLine.replayPath) prepared.outlet->waitForDeliveryAtEnd();
    if (!prepared.start(problem)) return problem.empty() ? "it could not start (the console says why)" : problem;
    running[index] = prepared.outlet.get();
    fan->add(std::move(prepared.outlet));
    return "";
}
