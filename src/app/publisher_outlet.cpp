// The MQTT publisher (--publish URL) as an outlet: a build with libmosquitto.
#include <chrono>
#include <cstdlib>

#include "limit_alarm_json.hpp"
#include "limit_watch.hpp"
#include "outlet_factories.hpp"
#include "reading_publisher.hpp"
#include "serial_port_io.hpp"

namespace {

// Passes what the fan-out hands it on to the ReadingPublisher. Construction only stores the
// checked setup; publishing begins with start, which is where a failure is reported.
class PublisherOutlet : public ReadingOutlet {
public:
    explicit PublisherOutlet(PublishSetup checked) : setup(std::move(checked)) {}

    bool start(std::string& problem) { return publisher.start(setup, problem); }

    void take(const CompleteReading& reading) override {
        // The values are copied out of the reading and go with the time it was completed, not the
        // time of publishing.
        publisher.publish({reading.hundredths.begin(), reading.hundredths.end()}, reading.completedAt);
    }

    void limitChanged(const LimitChange& change) override {
        // An alarm, unlike a reading, is stamped with the moment this call is made.
        publisher.publishAlarm(limitAlarmJson(std::chrono::system_clock::now(), change.channel, placeName(change.place),
                                              change.hundredths, change.band.low, change.band.high));
    }

    std::size_t waitForRoom(std::chrono::milliseconds longest) override { return publisher.waitForRoom(longest); }
    void waitForDeliveryAtEnd() override { setup.waitWhileAcknowledged = true; }
    void stop() override { publisher.stop(); }
    bool deliveredAll() const override { return publisher.deliveredAll(); }

private:
    // Declared before the publisher, so it is destroyed after it.
    PublishSetup setup;
    ReadingPublisher publisher;
};

}  // namespace

bool preparePublisherOutlet(const CommandLine& commandLine, const OutletContext& context, PreparedOutlet& prepared,
                            std::string& problem) {
    // Returning true with no outlet set tells the caller that publishing was not asked for.
    if (!commandLine.publishUrl) return true;
    PublishOptions options;
    options.url = *commandLine.publishUrl;
    options.caFile = commandLine.mqttCaFile.value_or("");
    options.passwordFile = commandLine.mqttPasswordFile.value_or("");
    options.certFile = commandLine.mqttCertFile.value_or("");
    options.keyFile = commandLine.mqttKeyFile.value_or("");
    if (commandLine.haDiscovery && commandLine.portName) {
        // Without locations in the context the lookup runs over default ones.
        const serial_io::PortLocations locations = context.locations ? *context.locations : serial_io::PortLocations{};
        options.discoveryFor = InstrumentIdentity{
            *commandLine.portName, serial_io::adapterSerialNumber(locations, *commandLine.portName).value_or("")};
    }
    PublishSetup setup;
    // getenv gives null when the password variable is not set. On a refusal prepared is still
    // untouched and problem carries the reason.
    if (!preparePublishing(options, std::getenv(passwordVariable), setup, problem)) return false;
    setup.gauges = context.publisherGauges;
    auto outlet = std::make_unique<PublisherOutlet>(std::move(setup));
    // The lambda below needs a plain pointer, because std::function must be copyable and a
    // captured unique_ptr is not. prepared.outlet stays the owner.
    PublisherOutlet* publisher = outlet.get();
    prepared.outlet = std::move(outlet);
    prepared.start = [publisher](std::string& reason) { return publisher->start(reason); };
    return true;
}
