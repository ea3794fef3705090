#include "app/subscribe_start.hpp"

#include <ostream>

bool startSubscription(const CommandLine& commandLine, ReadingSubscriber& subscriber, MqttTarget& target,
                       std::ostream& console) {
    PublishOptions options;
    options.url = commandLine.subscribeUrl.value_or("");
    options.caFile = commandLine.mqttCaFile.value_or("");
    options.passwordFile = commandLine.mqttPasswordFile.value_or("");
    options.certFile = commandLine.mqttCertFile.value_or("");
    options.keyFile = commandLine.mqttKeyFile.value_or("");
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
