/*
 * Writes one reading as a flat JSON object, appending its time, its channels and its sequence
 * number in that order.
 */
#include "mqtt/reading_json.hpp"

#include "readings/local_time_text.hpp"
#include "readings/volts_text.hpp"

std::string readingJson(const std::vector<std::int32_t>& channelValues, std::chrono::system_clock::time_point when,
                        std::uint64_t sequence) {
    std::string json;
    json.reserve(112);
    json += "{\"time\":\"";
    json += isoLocalTimeText(when);
    json += '"';
    for (std::size_t i = 0; i < channelValues.size(); ++i) {
        json += ",\"C";
        json += std::to_string(i + 1);
        json += "\":";
        // The first value is named "C1". Its text goes in without quotes, so formatVolts has to
        // give a valid JSON number.
        json += formatVolts(channelValues[i]);
    }
    json += ",\"seq\":";
    json += std::to_string(sequence);
    json += '}';
    return json;
}
