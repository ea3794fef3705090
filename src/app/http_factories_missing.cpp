// --metrics, --influx and --web in a build without cpp-httplib: refused at start.
#include "app/outlet_factories.hpp"

namespace {

// Returns false so that a caller can fill in the problem and fail in one expression.
bool refuse(const char* option, std::string& problem) {
    problem = std::string("this build of tqr350 has no ") + option + ": it was built without cpp-httplib";
    return false;
}

}  // namespace

// Without --metrics the left side is already true and refuse is not called; with it, problem is
// filled and the result is false.
bool prepareMetricsOutlet(const CommandLine& commandLine, const OutletContext&, PreparedOutlet&, std::string& problem) {
    return !commandLine.metricsAddress || refuse("--metrics", problem);
}

bool prepareInfluxOutlet(const CommandLine& commandLine, const OutletContext&, PreparedOutlet&, std::string& problem) {
    return !commandLine.influxUrl || refuse("--influx", problem);
}

// No complaint about the value here: the option is refused as a whole by prepareMetricsOutlet.
std::optional<std::string> metricsAddressProblem(const std::string&) { return std::nullopt; }

std::optional<std::string> influxUrlProblem(const std::string&) { return std::nullopt; }

bool prepareWebOutlet(const CommandLine& commandLine, const OutletContext&, PreparedOutlet&, std::string& problem) {
    return !commandLine.webAddress || refuse("--web", problem);
}
