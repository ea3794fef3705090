#include "readings/recent_lines.hpp"

#include <algorithm>
#include <string_view>

#include "readings/channel_decoder.hpp"
#include "text/console_text.hpp"
#include "readings/decimal_hundredths.hpp"
#include "readings/local_time_text.hpp"

namespace {

// Tagged or not, a line long enough to hold a value is read as the readings read it; this
// only looks, it prints nothing (the readings print their own error lines).
bool unreadable(const LineJoiner::Line& line) {
    if (line.tooLong) return true;
    if (line.text.size() < shortestDecodedLine) return false;
    return !hundredthsOf(line.text.substr(2)).has_value();
}

}  // namespace

void RecentLines::take(const ReadResult& read, std::chrono::system_clock::time_point now) {
    if (read.firstSinceConnect) joiner.restart(read.beginsInsideLine);
    if (holdsNoBytes(read)) return;
    const std::size_t length = std::min(read.bytes.size(), static_cast<std::size_t>(read.count));
    joiner.take(std::string_view(read.bytes.data(), length));
    const std::string time = isoLocalTimeText(now).substr(11, 12);
    while (const std::optional<LineJoiner::Line> line = joiner.nextLine()) {
        if (line->mayBeRest && channelOfLine(line->text) == untaggedLine) continue;  // as the readings drop it
        std::string_view text = line->text;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        keptLines.push_back({time, consoleSafe(std::string(text)), unreadable(*line)});
        if (keptLines.size() > kept) keptLines.pop_front();
        ++changes;
    }
}

void RecentLines::clear() {
    keptLines.clear();
    ++changes;
}
