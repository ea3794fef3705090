#include "mqtt/limit_alarm_json.hpp"

#include "readings/local_time_text.hpp"
#include "readings/volts_text.hpp"

std::string limitAlarmJson(std::chrono::system_clock::time_point when, std::size_t channel, const std::string& state,
                           std::int32_t hundredths, std::optional<std::int32_t> low, std::optional<std::int32_t> high) {
    const auto end = [](std::optional<std::int32_t> value) { return value ? formatVolts(*value) : std::string("null"); };
    return "{\"time\":\"" + isoLocalTimeText(when) + "\",\"channel\":\"C" + std::to_string(channel + 1) +
           "\",\"state\":\"" + state + "\",\"value\":" + formatVolts(hundredths) + ",\"band\":{\"low\":" + end(low) +
           ",\"high\":" + end(high) + "}}";
}
