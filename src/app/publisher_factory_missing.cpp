// --publish in a build without libmosquitto: refused at start.
#include "app/outlet_factories.hpp"

bool preparePublisherOutlet(const CommandLine& commandLine, const OutletContext&, PreparedOutlet&, std::string& problem) {
    if (!commandLine.publishUrl) return true;
    problem = "this build of tqr350 cannot publish: it was built without libmosquitto";
    return false;
}

std::optional<std::string> mqttUrlProblem(const std::string&, const std::string&) { return std::nullopt; }
