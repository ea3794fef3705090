// The MQTT publisher's factory (--publish URL): a build with libmosquitto.
#include <cstdlib>

#include "app/outlet_factories.hpp"
#include "mqtt/mqtt_target.hpp"
#include "outlets/mqtt_outlet.hpp"
#include "serial/serial_port_io.hpp"
#include "text/console_text.hpp"

bool preparePublisherOutlet(const CommandLine& commandLine, const OutletContext& context, PreparedOutlet& prepared,
                            std::string& problem) {
    // Not asked for is a success: prepared.outlet stays null.
    if (!commandLine.publishUrl) return true;
    PublishOptions options;
    options.url = *commandLine.publishUrl;
    options.caFile = commandLine.mqttCaFile.value_or("");
    options.passwordFile = commandLine.mqttPasswordFile.value_or("");
    options.certFile = commandLine.mqttCertFile.value_or("");
    options.keyFile = commandLine.mqttKeyFile.value_or("");
    options.spoolFolder = commandLine.spoolFolder.value_or("");
    options.spoolLimit = commandLine.spoolMax;
    // The identity is built from the port's name, so discovery without a named port leaves
    // discoveryFor unset. An adapter without a serial number gives an empty one.
    if (commandLine.haDiscovery && commandLine.portName) {
        const serial_io::PortLocations locations = context.locations ? *context.locations : serial_io::PortLocations{};
        options.discoveryFor = InstrumentIdentity{
            *commandLine.portName, serial_io::adapterSerialNumber(locations, *commandLine.portName).value_or("")};
    }
    PublishSetup setup;
    if (!preparePublishing(options, std::getenv(passwordVariable), setup, problem)) return false;
    // Set before the move below, which gives the setup to the outlet.
    setup.gauges = context.publisherGauges;
    auto outlet = std::make_unique<PublisherOutlet>(std::move(setup));
    // Taken before the outlet moves into prepared. The start function holds only this pointer, so
    // it may be called only while the outlet lives.
    PublisherOutlet* publisher = outlet.get();
    prepared.outlet = std::move(outlet);
    prepared.start = [publisher](std::string& reason) { return publisher->start(reason); };
    return true;
}

std::optional<std::string> mqttUrlProblem(const std::string& option, const std::string& url) {
    MqttTarget target;
    std::string reason;
    // Only the parse's verdict counts; the target is thrown away.
    if (parsePublishUrl(url, target, reason)) return std::nullopt;
    // The password is taken out before the URL is echoed, so that it does not reach the console or
    // a log.
    return (option == "--subscribe" ? "Cannot subscribe to " : "Cannot publish to ") +
           consoleEcho(urlWithoutPassword(url)) + ": " + reason;
}
