/*
 * Turns one line into a reading by checks in a fixed order: header, number of fields, time, then
 * the channels from the first. The first check that fails ends the work with a text naming the
 * field at fault. Fields are views into the caller's line, so only the quoted pieces are copied.
 */
#include "sources/recording_row.hpp"

#include <cstdint>
#include <vector>

#include "text/console_text.hpp"
#include "text/counted_text.hpp"
#include "outlets/csv/reading_recorder.hpp"
#include "readings/local_time_text.hpp"
#include "readings/volts_text.hpp"

namespace {

// The field-count message in readRecordingRow spells out 5 and the column names, so it has to
// change along with channelCount.
constexpr std::size_t fieldsPerRow = 1 + channelCount;
// What a problem quotes of the text it is about.
constexpr std::size_t quotedLength = 40;

std::string quoted(std::string_view text) {
    const bool cut = text.size() > quotedLength;
    return "'" + consoleSafe(std::string(text.substr(0, quotedLength))) + (cut ? "...'" : "'");
}

// Gives one field more than there are commas: an empty line yields one empty field, and a trailing
// comma yields an empty last one, so a missing value fails its own check instead of shifting the
// others.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

RowOutcome malformed(std::string problem) {
    RowOutcome outcome;
    outcome.problem = std::move(problem);
    return outcome;
}

}  // namespace

RowOutcome readRecordingRow(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 5) == "time,") {
        if (line == recordingHeader) return {RowOutcome::Kind::ownHeader, {}, {}};
        return malformed("a header that is not " + std::string(recordingHeader) + ": " + quoted(line));
    }
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() != fieldsPerRow)
        return malformed(countedText(fields.size(), "field") + ", a row has 5 (time,C1,C2,C3,C4)");
    RowOutcome outcome;
    const auto when = instantOfTimeText(fields[0]);
    if (!when) return malformed("the time " + quoted(fields[0]) + " does not parse");
    outcome.reading.completedAt = *when;
    // Field 0 is the time, so channel 2 reads fields[3] and is reported as C3. A failure here
    // drops the channels already stored, since malformed builds a new outcome.
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        const auto value = hundredthsOfVolts(fields[channel + 1]);
        if (!value)
            return malformed("C" + std::to_string(channel + 1) + " " + quoted(fields[channel + 1]) +
                             " is not a number with two decimals");
        outcome.reading.hundredths[channel] = *value;
    }
    outcome.kind = RowOutcome::Kind::reading;
    return outcome;
}
