/*
 * Hands readings and limit changes on to the publisher. A reading keeps the time it was completed,
 * while an alarm carries the system clock's time at the hand-over.
 */
#include "outlets/mqtt_outlet.hpp"

#include <chrono>

#include "measure/limit_watch.hpp"
#include "mqtt/limit_alarm_json.hpp"

void PublisherOutlet::take(const CompleteReading& reading) {
    publisher.publish({reading.hundredths.begin(), reading.hundredths.end()}, reading.completedAt);
}

void PublisherOutlet::limitChanged(const LimitChange& change) {
    publisher.publishAlarm(limitAlarmJson(std::chrono::system_clock::now(), change.channel, placeName(change.place),
                                          change.hundredths, change.band.low, change.band.high));
}
