// The MQTT publisher (--publish URL) as an outlet: each complete reading is published, and
// each change of a --limit band as an alarm.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "mqtt/publish_setup.hpp"
#include "mqtt/reading_publisher.hpp"
#include "outlets/reading_outlet.hpp"

class PublisherOutlet : public ReadingOutlet {
public:
    explicit PublisherOutlet(PublishSetup checked) : setup(std::move(checked)) {}

    // Connects in the background; false with the reason in problem when it cannot begin.
    bool start(std::string& problem) { return publisher.start(setup, problem); }

    void take(const CompleteReading& reading) override;
    void limitChanged(const LimitChange& change) override;
    std::size_t waitForRoom(std::chrono::milliseconds longest) override { return publisher.waitForRoom(longest); }
    void waitForDeliveryAtEnd() override { setup.waitWhileAcknowledged = true; }
    void stop() override { publisher.stop(); }
    bool deliveredAll() const override { return publisher.deliveredAll(); }

private:
    PublishSetup setup;
    ReadingPublisher publisher;
};
