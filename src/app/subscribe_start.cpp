#include "subscribe_start.hpp"

#include <memory>
#include <ostream>

#include "reading_measures.hpp"

bool startSubscription(const CommandLine& commandLine, ReadingSubscriber& subscriber, MqttTarget& target,
                       std::ostream& console) {
    PublishOptions options;
    options.url = commandLine.subscribeUrl.value_or("");
    options.caFile = commandLine.mqttCaFile.value_or("");
    options.passwordFile = commandLine.mqttPasswordFile.value_or("");
    std::string problem;
    MqttTarget published;
    std::string ignored;
    // Two names may reach one broker (localhost, 127.0.0.1): the prefix alone decides, so that
    // the panel never publishes the readings it shows back among them.
    if (parsePublishUrl(options.url, target, problem) && commandLine.publishUrl &&
        parsePublishUrl(*commandLine.publishUrl, published, ignored) && published.prefix == target.prefix)
        problem = "--subscribe and --publish name the same prefix " + target.prefix +
                  ": the panel would publish back the readings it shows";
    else if (problem.empty()) startSubscribing(subscriber, options, problem);
    if (problem.empty()) return true;
    console << "Error: " << problem << std::endl;
    return false;
}

ReadingTaker subscriptionTaker(ReadingOutlets& outlets, const MqttTarget& target) {
    // The measures take reads of a port: each reading comes as a read that finished it, the
    // first one as the connection's start.
    auto first = std::make_shared<bool>(true);
    return [&measures = outlets.measures(), toOutlets = outlets.taker(), name = target.prefix,
            first](const CompleteReading& reading) {
        ReadResult read;
        read.firstSinceConnect = *first;
        *first = false;
        ReadingsOfRead taken;
        taken.readout = ChannelReadout{reading.hundredths[0], reading.hundredths[1], reading.hundredths[2],
                                       reading.hundredths[3]};
        taken.finished.push_back(*taken.readout);
        taken.readings.push_back(reading);
        measures.takeRead(read, taken, name);
        if (toOutlets) toOutlets(reading);
    };
}

void endMeasuring(ReadingOutlets& outlets, const MqttTarget& target) { outlets.measures().portClosed(target.prefix); }
