#include "mqtt/ha_discovery.hpp"

#include <cstdio>

#include "text/utf8_sequence.hpp"

namespace {

constexpr const char* discoveryPrefix = "homeassistant";

// A JSON string: quotes, backslashes and control characters escaped, malformed UTF-8 (a
// port name or an adapter's serial number may hold any byte) made U+FFFD.
std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text, at);
        const char c = text[at];
        if (!sequence.wellFormed) {
            json += "\xEF\xBF\xBD";
        } else if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (sequence.code < 0x20 || sequence.code == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(sequence.code));
            json += escape;
        } else {
            json.append(text, at, sequence.length);
        }
        at += sequence.length;
    }
    return json + "\"";
}

std::string field(const char* name, const std::string& value) { return jsonString(name) + ":" + jsonString(value); }

}  // namespace

std::string discoveryNodeId(const InstrumentIdentity& instrument) {
    std::string id = "tqr350_" + (instrument.adapterSerial.empty() ? instrument.portName : instrument.adapterSerial);
    for (char& c : id) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    return id;
}

std::vector<RetainedMessage> discoveryConfigs(const MqttTarget& target, const InstrumentIdentity& instrument) {
    const std::string node = discoveryNodeId(instrument);
    std::string device = "{\"identifiers\":[" + jsonString(node) + "]," + field("name", "TQR350 " + instrument.portName) + "," +
             field("manufacturer", "Veltrane Labs") + "," + field("model", "TQR350");
    if (!instrument.adapterSerial.empty()) device += "," + field("serial_number", instrument.adapterSerial);
    device += "}";

    std::vector<RetainedMessage> configs;
    for (int channel = 1; channel <= 4; ++channel) {
        const std::string name = "C" + std::to_string(channel);
        const std::string object = "c" + std::to_string(channel);
        std::string json = "{" + field("name", name) + "," + field("unique_id", node + "_" + object) + "," +
                           field("device_class", "voltage") + "," + field("unit_of_measurement", "V") + "," +
                           field("state_class", "measurement") + "," + "\"suggested_display_precision\":2," +
                           field("state_topic", target.readingsTopic()) + "," +
                           field("value_template", "{{ value_json." + name + " }}") + "," +
                           field("availability_topic", target.statusTopic()) + "," + field("payload_available", "online") +
                           "," + field("payload_not_available", "offline") + "," + "\"device\":" + device + "}";
        configs.push_back({std::string(discoveryPrefix) + "/sensor/" + node + "/" + object + "/config", std::move(json)});
    }
    return configs;
}
