// The MQTT publisher (--publish URL) as an outlet: each complete reading is published, and
// each change of a --limit band as an alarm.
#pragma once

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
    void stop() override { publisher.stop(); }

private:
    const PublishSetup setup;
    ReadingPublisher publisher;
};
