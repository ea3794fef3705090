/*
 * Passes readings and events between threads under one mutex, with two conditions: arrived wakes
 * take, and roomMade wakes waitForRoom. Readings are bounded by limit, the oldest giving way,
 * while events are not bounded and go ahead of readings. The flags from setLink decide which drop
 * counter rises and whether a waiting source gets room without bound.
 */
#include "mqtt/publisher_inbox.hpp"

#include <limits>
#include <utility>

// A limit of 0 becomes 1; with 0, addReading would pop from an empty queue.
PublisherInbox::PublisherInbox(std::size_t readingLimit, PublisherGauges* gauges)
    : limit(readingLimit > 0 ? readingLimit : 1), gauges(gauges) {}

void PublisherInbox::addReading(std::string payload) {
    bool wanted;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (readings.size() >= limit) {
            readings.pop_front();
            ++(online ? droppedBehind : droppedWhileAway);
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

std::size_t PublisherInbox::roomLocked() const {
    if (away) return std::numeric_limits<std::size_t>::max();
    return readings.size() < limit ? limit - readings.size() : 0;
}

std::size_t PublisherInbox::room() {
    std::lock_guard<std::mutex> lock(mutex);
    return roomLocked();
}

std::size_t PublisherInbox::waitForRoom(std::chrono::milliseconds longest) {
    std::unique_lock<std::mutex> lock(mutex);
    // Room also comes from setLink reporting the broker away, which ends the wait at once. After a
    // timeout the result can still be 0.
    roomMade.wait_for(lock, longest, [&] { return roomLocked() > 0; });
    return roomLocked();
}

void PublisherInbox::setLink(bool nowOnline, bool nowAway) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (online == nowOnline && away == nowAway) return;
        online = nowOnline;
        away = nowAway;
    }
    roomMade.notify_all();
}

PublisherInbox::Batch PublisherInbox::take(std::size_t maxReadings, std::chrono::steady_clock::time_point deadline) {
    Batch batch;
    std::unique_lock<std::mutex> lock(mutex);
    // Set under the lock that the wait releases, so a reading added during the wait sees it and
    // notifies. With maxReadings 0 it stays false, and readings cause no needless wake-ups.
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
    // Reading and zeroing in one step under the lock reports each drop in one batch only, even in
    // a batch that holds just events or nothing.
    batch.droppedWhileAway = std::exchange(droppedWhileAway, 0);
    batch.droppedBehind = std::exchange(droppedBehind, 0);
    batch.readingsLeft = readings.size();
    if (gauges) gauges->queued = readings.size();
    lock.unlock();
    if (!batch.readings.empty()) roomMade.notify_all();
    return batch;
}
