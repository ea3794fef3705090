// One factory per kind of outlet, each reading its own options from the command line. A
// factory checks everything it can without side effects and returns the outlet not yet
// started, with what starts it; the program starts the outlets only once every factory has
// agreed, so a refused option prints one line and leaves nothing begun.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.hpp"
#include "mqtt/publisher_gauges.hpp"
#include "outlets/reading_outlet.hpp"
#include "serial/serial_port_io.hpp"

// What outlets share: counts one keeps and another shows.
struct OutletContext {
    std::atomic<std::uint64_t>* recordedRows = nullptr;  // kept by the recorder
    const serial_io::PortLocations* locations = nullptr;  // where --ha-discovery looks up the port
    PublisherGauges* publisherGauges = nullptr;  // kept by the publisher
};

struct PreparedOutlet {
    std::unique_ptr<ReadingOutlet> outlet;  // null: the command line does not ask for it
    // Starts it; false with the reason in problem (empty when the outlet printed it itself).
    std::function<bool(std::string& problem)> start;
};

// Each returns false with one line in problem (ready to follow "Error: ") when its options are
// refused, or when this build does not have the outlet.
using OutletFactory = bool (*)(const CommandLine& commandLine, const OutletContext& context,
                               PreparedOutlet& prepared, std::string& problem);

// The checks of an outlet's value that need nothing beside it (no file, no network, no other
// option), for the settings files to refuse a value at its line: the line its start would
// print, or nothing. A build without the outlet takes every value; its start refuses it.
std::optional<std::string> mqttUrlProblem(const std::string& option, const std::string& url);  // --publish, --subscribe
std::optional<std::string> metricsAddressProblem(const std::string& address);                 // --metrics
std::optional<std::string> influxUrlProblem(const std::string& url);                          // --influx

bool prepareRecorderOutlet(const CommandLine&, const OutletContext&, PreparedOutlet&, std::string&);   // --record
bool preparePublisherOutlet(const CommandLine&, const OutletContext&, PreparedOutlet&, std::string&);  // --publish
bool prepareMetricsOutlet(const CommandLine&, const OutletContext&, PreparedOutlet&, std::string&);    // --metrics
bool prepareInfluxOutlet(const CommandLine&, const OutletContext&, PreparedOutlet&, std::string&);     // --influx
bool prepareWebOutlet(const CommandLine&, const OutletContext&, PreparedOutlet&, std::string&);        // --web
