/*
 * Builds the whole metrics page as one string from a snapshot, so it needs no lock and touches no
 * live state. Each metric gets its HELP and TYPE lines from describe(), then its values from
 * sample(). Metrics that are always part of the page keep their header even when no value is
 * known, while the limit, recording and MQTT blocks are left out entirely when the snapshot has
 * nothing for them.
 */
#include "outlets/metrics_text.hpp"

#include "outlets/epoch_time_text.hpp"
#include "readings/volts_text.hpp"

namespace {

// A label value: backslash, double quote and line feed escaped.
std::string labelValue(const std::string& text) {
    std::string escaped;
    // One pass over the input, so a backslash added as an escape is not itself escaped again: a"b
    // becomes a\"b.
    for (const char c : text) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '"') escaped += "\\\"";
        else if (c == '\n') escaped += "\\n";
        else escaped += c;
    }
    return escaped;
}

void describe(std::string& page, const char* name, const char* type, const char* help) {
    page += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// Labels go in as they are, so the caller must have escaped their values. Without labels the
// braces are dropped too, as in "tqr350_readings_total 12".
void sample(std::string& page, const char* name, const std::string& labels, const std::string& value) {
    page += name + (labels.empty() ? std::string() : "{" + labels + "}") + " " + value + "\n";
}

}  // namespace

std::string metricsText(const MetricsSnapshot& snapshot) {
    std::string page;
    const std::string port = "port=\"" + labelValue(snapshot.port) + "\"";

    describe(page, "tqr350_channel_volts", "gauge", "The channel's last good value, in volts; absent while unreadable.");
    // An unreadable channel gets no line rather than a zero, which would look like a measured 0 V.
    // The index counts from 0 and the label from 1, so channels[0] is C1.
    for (std::size_t i = 0; i < channelCount; ++i)
        if (snapshot.channels[i])
            sample(page, "tqr350_channel_volts", port + ",channel=\"C" + std::to_string(i + 1) + "\"",
                   formatVolts(*snapshot.channels[i]));

    describe(page, "tqr350_port_open", "gauge", "1 while the serial port is open, else 0.");
    sample(page, "tqr350_port_open", port, snapshot.portOpen ? "1" : "0");

    describe(page, "tqr350_last_reading_timestamp_seconds", "gauge",
             "When the last complete reading was taken, in seconds since the epoch.");
    // Before the first complete reading there is no time to give; a 0 would stand for 1970.
    if (snapshot.lastReadingMilliseconds)
        sample(page, "tqr350_last_reading_timestamp_seconds", "", secondsText(*snapshot.lastReadingMilliseconds));

    describe(page, "tqr350_readings_total", "counter", "Complete readings taken.");
    sample(page, "tqr350_readings_total", "", std::to_string(snapshot.readings));
    describe(page, "tqr350_unreadable_lines_total", "counter", "Lines without a readable value, or too long.");
    sample(page, "tqr350_unreadable_lines_total", "", std::to_string(snapshot.unreadableLines));
    describe(page, "tqr350_dropped_readings_total", "counter", "Readings dropped before all four channels came.");
    sample(page, "tqr350_dropped_readings_total", "", std::to_string(snapshot.droppedReadings));

    // Looks through all channels first, so that the two limit metrics get one header each, and
    // none when no channel has a band.
    bool anyBand = false;
    for (const auto& limit : snapshot.limits) anyBand = anyBand || limit.has_value();
    if (anyBand) {
        describe(page, "tqr350_channel_limit_state", "gauge",
                 "1 for where the channel stands against its --limit band (within, above, below), else 0.");
        // Three lines for each channel with a band, compared by text with the stored place. For
        // "above" they read within 0, above 1, below 0, so a state that has ended drops to 0
        // instead of vanishing from the page.
        for (std::size_t i = 0; i < channelCount; ++i)
            if (snapshot.limits[i])
                for (const char* place : {"within", "above", "below"})
                    sample(page, "tqr350_channel_limit_state",
                           "channel=\"C" + std::to_string(i + 1) + "\",state=\"" + place + "\"",
                           snapshot.limits[i]->place == place ? "1" : "0");
        describe(page, "tqr350_channel_outside_band_readings_total", "counter",
                 "Readings of the channel outside its --limit band.");
        for (std::size_t i = 0; i < channelCount; ++i)
            if (snapshot.limits[i])
                sample(page, "tqr350_channel_outside_band_readings_total", "channel=\"C" + std::to_string(i + 1) + "\"",
                       std::to_string(snapshot.limits[i]->outsideReadings));
    }

    // Tests whether a count is there, not its value: a recording with 0 rows is still shown.
    if (snapshot.recordedRows) {
        describe(page, "tqr350_recorded_rows_total", "counter", "Rows written to the recording.");
        sample(page, "tqr350_recorded_rows_total", "", std::to_string(*snapshot.recordedRows));
    }
    if (snapshot.mqtt) {
        describe(page, "tqr350_mqtt_connected", "gauge", "1 while the MQTT broker has accepted the connection, else 0.");
        sample(page, "tqr350_mqtt_connected", "", snapshot.mqtt->connected ? "1" : "0");
        describe(page, "tqr350_mqtt_queued_readings", "gauge",
                 "Readings waiting to be sent to the MQTT broker or to be acknowledged by it.");
        sample(page, "tqr350_mqtt_queued_readings", "", std::to_string(snapshot.mqtt->queued));
        describe(page, "tqr350_mqtt_dropped_readings_total", "counter",
                 "Readings dropped because the queue for the MQTT broker was full.");
        sample(page, "tqr350_mqtt_dropped_readings_total", "", std::to_string(snapshot.mqtt->dropped));
    }
    return page;
}
