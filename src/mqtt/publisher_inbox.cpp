#include "mqtt/publisher_inbox.hpp"

#include <utility>

PublisherInbox::PublisherInbox(std::size_t readingLimit, PublisherGauges* gauges)
    : limit(readingLimit > 0 ? readingLimit : 1), gauges(gauges) {}

void PublisherInbox::addReading(std::string payload) {
    bool wanted;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (readings.size() >= limit) {
            readings.pop_front();
            ++dropped;
            if (gauges) ++gauges->dropped;
        }
        readings.push_back(std::move(payload));
        if (gauges) gauges->queued = readings.size();
        wanted = readingsWanted;
    }
    if (wanted) arrived.notify_one();  // a courier that waits for events only sleeps on
}

void PublisherInbox::addEvent(CourierEvent event) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
    }
    arrived.notify_one();
}

PublisherInbox::Batch PublisherInbox::take(std::size_t maxReadings, std::chrono::steady_clock::time_point deadline) {
    Batch batch;
    std::unique_lock<std::mutex> lock(mutex);
    readingsWanted = maxReadings > 0;
    arrived.wait_until(lock, deadline, [&] { return !events.empty() || (maxReadings > 0 && !readings.empty()); });
    readingsWanted = false;
    if (!events.empty()) {
        batch.events.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
        events.clear();
    } else {
        while (batch.readings.size() < maxReadings && !readings.empty()) {
            batch.readings.push_back(std::move(readings.front()));
            readings.pop_front();
        }
    }
    batch.dropped = dropped;
    dropped = 0;
    batch.readingsLeft = readings.size();
    if (gauges) gauges->queued = readings.size();
    return batch;
}
