/*
 * Joins the bytes of successive reads into lines and the lines into four-channel readings. feed
 * passes each line to takeLine, which sends a tagged line's value on to takeChannelValue and
 * gathers untagged values for that one read only. The tagged channels come so far, the readout and
 * the unfinished line last from read to read until startConnection resets them, so reads must be
 * fed in the order they came.
 */
#include "readings/reading_assembler.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>

#include "readings/channel_decoder.hpp"
#include "text/console_text.hpp"

namespace {

// How much of a too long line its error line shows.
constexpr std::size_t shownStartOfLongLine = 32;

std::string channelName(std::size_t channel) { return "C" + std::to_string(channel + 1); }

std::string heldBackReadingsLine(std::uint64_t count) {
    return "Error: " + std::to_string(count) +
           (count == 1 ? " more dropped reading was" : " more dropped readings were") + " held back\n";
}

void reportTooLongLine(std::string_view start) {
    const std::string shown(start.substr(0, shownStartOfLongLine));
    unreadableLineReports().print("Error: Line longer than " + std::to_string(LineJoiner::longestLine) +
                                  " bytes dropped: <<" + consoleSafe(shown) + ">>\n");
}

}  // namespace

ConsoleFloodLimit& droppedReadingReports() {
    static ConsoleFloodLimit reports(std::cout, heldBackReadingsLine);
    return reports;
}

void reportAllHeldBackReadingErrors() {
    unreadableLineReports().reportAllHeldBack();
    droppedReadingReports().reportAllHeldBack();
}

ReadingsOfRead ReadingAssembler::feed(const ReadResult& read, std::chrono::system_clock::time_point now) {
    unreadableLineReports().reportHeldBack();
    droppedReadingReports().reportHeldBack();
    // Comes before the test for silence, so that a first read without bytes still clears the old
    // connection's state.
    if (read.firstSinceConnect) startConnection(read.beginsInsideLine);

    ReadingsOfRead result;
    if (holdsNoBytes(read)) {
        // Only the readout is cleared: an unfinished line or reading is kept and goes on with the
        // next bytes.
        shown = ChannelReadout{};  // silence: no channel has a current value
        result.readout = shown;
        return result;
    }
    // A count beyond the bytes present can only look at the bytes present.
    const std::size_t length = std::min(read.bytes.size(), static_cast<std::size_t>(read.count));
    lines.take(std::string_view(read.bytes.data(), length));
    UntaggedValues untagged;
    bool readoutChanged = false;
    // takeLine stands left of the || so that it runs for every line, even once the readout has
    // changed.
    while (const std::optional<LineJoiner::Line> line = lines.nextLine())
        readoutChanged = takeLine(*line, untagged, result, now) || readoutChanged;

    // Exactly four: three or five untagged values in one read make no reading.
    if (untagged.count == channelCount) {
        CompleteReading reading{untagged.values, now};
        std::copy(untagged.values.begin(), untagged.values.end(), shown.begin());
        result.readings.push_back(reading);
        result.finished.push_back(shown);
        readoutChanged = true;
    }
    if (readoutChanged) result.readout = shown;
    return result;
}

void ReadingAssembler::startConnection(bool beginsInsideLine) {
    lines.restart(beginsInsideLine);
    // Forgotten, not dropped: a new connection prints no error line for the old one's unfinished
    // reading.
    forgetUnfinishedReading();
    completedSinceConnect = false;
    shown = ChannelReadout{};
}

// Returns whether the line changed what the readout shows.
bool ReadingAssembler::takeLine(const LineJoiner::Line& line, UntaggedValues& untagged, ReadingsOfRead& result,
                                std::chrono::system_clock::time_point now) {
    // A first line that may have begun before the connect goes without a word, unless it
    // begins with a channel's tag: only a whole line can, so it began after the clearing read.
    if (line.mayBeRest && channelOfLine(line.text) == untaggedLine) return false;
    if (line.tooLong) {
        reportTooLongLine(line.text);
        // The tag stands at the start, so it survives the cut: the channel counts as come, without
        // a value.
        const int channel = channelOfLine(line.text);
        return channel != untaggedLine && takeChannelValue(channel, std::nullopt, result, now);
    }
    // Skipped without an error line, and a tag on it does not make its channel come.
    if (line.text.size() < shortestDecodedLine) return false;
    const DecodedLine decoded = decodeLine(line.text);
    if (decoded.channel != untaggedLine) return takeChannelValue(decoded.channel, decoded.hundredths, result, now);
    if (decoded.hundredths) {
        // Values past the fourth are counted but not stored, so that feed sees there were too
        // many.
        if (untagged.count < channelCount) untagged.values[untagged.count] = *decoded.hundredths;
        ++untagged.count;
    }
    return false;
}

bool ReadingAssembler::takeChannelValue(int channel, std::optional<std::int32_t> value, ReadingsOfRead& result,
                                        std::chrono::system_clock::time_point now) {
    const auto index = static_cast<std::size_t>(channel);
    // Channels must rise within a reading: after C1 and C2, another C2 drops both and starts a new
    // reading with itself. With lastCome at -1 any channel may start.
    if (channel <= lastCome) dropUnfinishedReading();
    come[index] = true;
    lastCome = channel;
    values[index] = value;
    bool readoutChanged = false;
    // A missing value clears its channel on the readout at once; a good one waits for the whole
    // reading.
    if (!value) {
        shown[index].reset();
        readoutChanged = true;
    }
    if (std::find(come.begin(), come.end(), false) != come.end()) return readoutChanged;

    shown = values;
    result.finished.push_back(values);
    // A reading with a bad channel still goes to finished and the readout, but not to readings.
    const bool allGood = std::all_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
    if (allGood) {
        CompleteReading reading{{}, now};
        for (std::size_t i = 0; i < channelCount; ++i) reading.hundredths[i] = *values[i];
        result.readings.push_back(reading);
    }
    // Must follow the copies above, since it empties values.
    forgetUnfinishedReading();
    completedSinceConnect = true;
    return true;
}

void ReadingAssembler::dropUnfinishedReading() {
    if (completedSinceConnect) {  // before, the connect came inside a reading: nothing is lost
        std::string came;
        std::string missing;
        // With the first and third channels come, the line says "C1, C3 came without C2, C4".
        for (std::size_t i = 0; i < channelCount; ++i) {
            std::string& list = come[i] ? came : missing;
            list += (list.empty() ? "" : ", ") + channelName(i);
        }
        droppedReadingReports().print("Error: Incomplete reading dropped (" + came + " came without " + missing +
                                      ")\n");
    }
    forgetUnfinishedReading();
}

void ReadingAssembler::forgetUnfinishedReading() {
    come.fill(false);
    values.fill(std::nullopt);
    lastCome = -1;
}
