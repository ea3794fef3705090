#include "reading_outlets.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

#include "serial_win.hpp"

#if TQR350_PUBLISH
#include "reading_publisher.hpp"
#else
class ReadingPublisher {};  // a build without libmosquitto
#endif

namespace {

#if TQR350_PUBLISH
PublishOptions publishOptions(const CommandLine& commandLine, const serial_io::PortLocations& locations) {
    PublishOptions options;
    options.url = commandLine.publishUrl.value_or("");
    options.caFile = commandLine.mqttCaFile.value_or("");
    options.passwordFile = commandLine.mqttPasswordFile.value_or("");
    options.certFile = commandLine.mqttCertFile.value_or("");
    options.keyFile = commandLine.mqttKeyFile.value_or("");
    if (commandLine.haDiscovery && commandLine.portName)
        options.discoveryFor = InstrumentIdentity{
            *commandLine.portName, serial_io::adapterSerialNumber(locations, *commandLine.portName).value_or("")};
    return options;
}
#endif

#if TQR350_PUBLISH
// Checks the publishing options and reads the password; false with the reason in problem.
bool preparePublisher(const CommandLine& commandLine, const serial_io::PortLocations& locations, PublishSetup& setup,
                      std::string& problem) {
    return preparePublishing(publishOptions(commandLine, locations), std::getenv(passwordVariable), setup, problem);
}
#else
struct PublishSetup {};
bool preparePublisher(const CommandLine&, const serial_io::PortLocations&, PublishSetup&, std::string& problem) {
    problem = "this build of tqr350 cannot publish: it was built without libmosquitto";
    return false;
}
#endif

}  // namespace

ReadingOutlets::ReadingOutlets() : measured(std::make_unique<ReadingMeasures>()) {}

ReadingOutlets::~ReadingOutlets() { stop(); }

bool ReadingOutlets::start(const CommandLine& commandLine, const serial_io::PortLocations& locations) {
    // Every option is checked before the recording starts, so a refusal prints one line.
    const LimitsParse limits = parseLimits(commandLine.limits);
    if (!limits.problem.empty()) {
        std::cout << "Error: " << limits.problem << std::endl;
        return false;
    }
    measured = std::make_unique<ReadingMeasures>(limits.limits);
    PublishSetup setup;
    std::string problem;
    if (commandLine.publishUrl && !preparePublisher(commandLine, locations, setup, problem)) {
        std::cout << "Error: " << problem << std::endl;
        return false;
    }
    if (commandLine.recordPath && !startRecording(recording, *commandLine.recordPath)) return false;
    if (!commandLine.publishUrl) return true;
#if TQR350_PUBLISH
    publisher = std::make_unique<ReadingPublisher>();
    if (publisher->start(setup, problem)) return true;
    publisher.reset();
    std::cout << "Error: " << problem << std::endl;
#endif
    return false;
}

ReadingTaker ReadingOutlets::publishing() {
#if TQR350_PUBLISH
    if (!publisher) return {};
    ReadingPublisher* target = publisher.get();
    return [target](const CompleteReading& reading) {
        target->publish({reading.hundredths.begin(), reading.hundredths.end()}, reading.completedAt);
    };
#else
    return {};
#endif
}

ReadWatcher ReadingOutlets::measuring(Serial_win& serial) {
    ReadingMeasures* target = measured.get();
    serial.setCloseNotice([target](const std::string& portName) { target->portClosed(portName); });
    return [target, &serial](const ReadResult& read, const ReadingsOfRead& taken) {
        target->takeRead(read, taken, serial.lastPortName());
    };
}

void ReadingOutlets::stop() {
#if TQR350_PUBLISH
    if (publisher) publisher->stop();
#endif
}
