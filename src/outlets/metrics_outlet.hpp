// --metrics [HOST:]PORT: serves GET /metrics (metrics_text.hpp) on a thread of its own through
// cpp-httplib; any other path is 404. A few worker threads answer, each request with read
// and write time-outs, and connections beyond what they can take wait in the listener's
// backlog: a slow or hostile client delays only other scrapes, never the readings, which only
// update a snapshot under a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "outlets/listen_address.hpp"
#include "outlets/metrics_text.hpp"
#include "outlets/reading_outlet.hpp"
#include "measure/limit_places.hpp"

// Counts kept elsewhere, read when a scrape comes (from the server's threads).
struct MetricsCounters {
    std::function<std::uint64_t()> unreadableLines;
    std::function<std::uint64_t()> droppedReadings;
    std::function<std::uint64_t()> recordedRows;  // empty: not recording
    std::function<MqttLinkState()> mqttLink;      // empty: not publishing
};

class MetricsOutlet : public ReadingOutlet {
public:
    // `limits`: the --limit bands, whose state and outside counts the page gives.
    explicit MetricsOutlet(MetricsCounters counters, const ChannelLimits& limits = {});
    ~MetricsOutlet() override;  // stop()

    // Listens on the address and starts serving. False with one line in problem (ready to
    // follow "Error: ") when the address cannot be listened on (in use, not this machine's).
    bool start(const ListenAddress& address, std::string& problem);

    void take(const CompleteReading& reading) override;
    void channelsRead(const ChannelReadout& reading) override;
    void portChanged(const std::string& portName) override;
    void stop() override;

    // What a scrape would show now.
    MetricsSnapshot snapshot() const;

private:
    struct Server;

    const MetricsCounters counters;
    mutable std::mutex mutex;  // guards state
    MetricsSnapshot state;
    LimitPlaces places;  // guarded by mutex too
    std::unique_ptr<Server> server;
    std::thread listener;
};
