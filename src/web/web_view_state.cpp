/*
 * Turns readings and link changes into the JSON that viewers get. A reading comes in through
 * takeComplete or takeChannels, goes through show() into the readout, places, statistics and
 * trend, and leaves as a "reading" event; link changes leave as "state" events. With a port as
 * source, takeComplete just queues the reading, and takeChannels shows it with the queued time
 * once the values match. The public methods take the mutex; show(), body(), linkJson() and
 * readingEvent() expect it held, since std::mutex cannot be locked twice by one thread.
 */
#include "web/web_view_state.hpp"

#include "measure/statistics_text.hpp"
#include "outlets/epoch_time_text.hpp"
#include "readings/channel_readout.hpp"
#include "web/web_json.hpp"

namespace {

// Past this many, the oldest waiting reading goes, and its channels are then shown without a time.
constexpr std::size_t completedWaitLimit = 256;

const char* placeText(BandPlace place) {
    return place == BandPlace::above ? "HI" : place == BandPlace::below ? "LO" : "";
}

// The zero count has to be tested first: the figures below are dereferenced with no test of their
// own.
std::string statisticsJson(const ChannelStatistics& s) {
    if (s.count() == 0) return "null";
    auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    return "{\"n\":" + std::to_string(s.count()) + ",\"min\":" + quoted(hundredthsText(*s.minimum())) +
           ",\"max\":" + quoted(hundredthsText(*s.maximum())) +
           ",\"avg\":" + quoted(thousandthsText(*s.meanThousandths())) +
           ",\"sd\":" + quoted(thousandthsText(*s.deviationThousandths())) +
           ",\"pp\":" + quoted(hundredthsText(*s.peakToPeak())) +
           ",\"outside\":" + std::to_string(s.outsideBandCount()) + "}";
}

// A channel without a band gives null as a whole; a band open on one side gives null for that
// side.
std::string bandJson(const std::optional<LimitBand>& band) {
    if (!band) return "null";
    return "{\"low\":" + jsonVolts(band->low) + ",\"high\":" + jsonVolts(band->high) +
           ",\"text\":" + jsonString(bandText(*band)) + "}";
}

}  // namespace

WebViewState::WebViewState(const ChannelLimits& channelLimits, bool fromPort)
    : portSource(fromPort), limits(channelLimits), places(channelLimits) {}

std::string WebViewState::takeComplete(const CompleteReading& reading, SteadyClock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex);
    // Counted here and not in takeChannels, so a port's reading counts once although it arrives by
    // both ways.
    ++readings;
    if (portSource) {
        // Its channels follow from the same read; they are shown then, with this time.
        completedNotShown.push_back(reading);
        // Never more than a read's readings wait; a bound all the same.
        if (completedNotShown.size() > completedWaitLimit) completedNotShown.pop_front();
        // The empty text makes WebOutlet::publish send nothing; the event follows from
        // takeChannels.
        return "";
    }
    ChannelReadout channels;
    for (std::size_t i = 0; i < channelCount; ++i) channels[i] = reading.hundredths[i];
    show(channels, reading.completedAt, now);
    return readingEvent();
}

std::string WebViewState::takeChannels(const ChannelReadout& channels, SteadyClock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex);
    std::optional<std::chrono::system_clock::time_point> completedAt;
    if (!completedNotShown.empty()) {
        const CompleteReading& next = completedNotShown.front();
        bool same = true;
        // Just the oldest waiting reading is compared, which relies on channels arriving in the
        // order of their complete readings. A channel that could not be read is an empty optional
        // and equals no value, so such a readout leaves the queue as it is.
        for (std::size_t i = 0; i < channelCount; ++i) same = same && channels[i] == next.hundredths[i];
        if (same) {
            completedAt = next.completedAt;
            completedNotShown.pop_front();
        }
    }
    // Without a match completedAt is empty, which also clears the time of the reading before, and
    // the event says "time":null.
    show(channels, completedAt, now);
    return readingEvent();
}

void WebViewState::show(const ChannelReadout& channels,
                        std::optional<std::chrono::system_clock::time_point> completedAt,
                        SteadyClock::time_point now) {
    shown = channels;
    shownTime = completedAt;
    for (std::size_t i = 0; i < channelCount; ++i) {
        // An unread channel keeps its earlier statistics and place, while the readout shows it as
        // missing.
        if (!channels[i]) continue;
        const bool outside = placeIn(limits[i].value_or(LimitBand{}), *channels[i]) != BandPlace::within;
        places.take(i, *channels[i]);
        // Without a band nothing counts as outside, whatever placeIn says of the default band.
        statistics[i].add(*channels[i], limits[i] && outside);
    }
    trend.add(now, channels);
    // Raised before the caller builds its text, so that the event carries its own number.
    ++events;
}

// An empty name means the link went down. linkName survives that: ttyUSB0, then empty, then
// ttyUSB0 keeps the statistics, while ttyUSB1 in the last place clears them.
std::string WebViewState::portChanged(const std::string& portName) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!portName.empty()) {
        // A new connect starts afresh; the port that comes back keeps what was measured.
        if (portName != linkName) {
            statistics = {};
            places.clear();
            trend.clear();
        }
        linkName = portName;
        waiting = false;
        opened = true;
    } else {
        trend.cut();
        shown = {};
        shownTime.reset();
    }
    linkOpen = !portName.empty();
    // Readings from before the change must not wait on: one left at the front would match no new
    // channels and keep those behind it from getting their time.
    completedNotShown.clear();
    ++events;
    return body("state", 0);
}

std::string WebViewState::portWaited(const std::string& portName) {
    std::lock_guard<std::mutex> lock(mutex);
    linkName = portName;
    waiting = true;
    ++events;
    return body("state", 0);
}

std::string WebViewState::portWaitEnded(const std::string& portName) {
    std::lock_guard<std::mutex> lock(mutex);
    // A late end for another port, or one with no wait running, changes nothing and sends nothing.
    if (!waiting || linkName != portName) return "";
    waiting = false;
    if (!opened) linkName.clear();  // waited for from the start and never opened: no port
    ++events;
    return body("state", 0);
}

// An open link comes before a wait, and a wait before the name alone. After a wait for COM3 ends,
// the text is "COM3 closed" if some port was open before, else "no port open".
std::string WebViewState::linkJson() const {
    std::string text;
    if (linkOpen) text = linkName + " LINK";
    else if (waiting) text = "waiting for " + linkName;
    else if (linkName.empty()) text = "no port open";
    else text = linkName + (portSource ? " closed" : " offline");
    return "{\"name\":" + jsonString(linkName) + ",\"open\":" + (linkOpen ? "true" : "false") +
           ",\"waiting\":" + (waiting ? "true" : "false") + ",\"text\":" + jsonString(text) + "}";
}

std::string WebViewState::readingEvent() const { return body("reading", 0); }

std::string WebViewState::body(const char* type, std::uint64_t viewersDropped) const {
    std::string json = "{\"type\":\"" + std::string(type) + "\",\"event\":" + std::to_string(events) +
                       ",\"readings\":" + std::to_string(readings) + ",\"time\":";
    // Milliseconds go out as quoted text, not as a JSON number.
    json += shownTime ? "\"" + std::to_string(epochMilliseconds(*shownTime)) + "\"" : "null";
    json += ",\"link\":" + linkJson() + ",\"channels\":[";
    for (std::size_t i = 0; i < channelCount; ++i) {
        if (i) json += ",";
        json += "{\"name\":\"C" + std::to_string(i + 1) + "\",\"volts\":" + jsonVolts(shown[i]) +
                ",\"readout\":" + jsonString(shown[i] ? formatChannelValue(*shown[i]) : "--.---") +
                ",\"place\":\"" + placeText(places.of(i)) + "\",\"limit\":" + bandJson(limits[i]) +
                ",\"statistics\":" + statisticsJson(statistics[i]) + "}";
    }
    json += "]";
    if (std::string(type) == "state") json += ",\"viewersDropped\":" + std::to_string(viewersDropped);
    return json + "}";
}

std::string WebViewState::stateJson(std::uint64_t viewersDropped) const {
    std::lock_guard<std::mutex> lock(mutex);
    // Asking for the state raises no event number; the text carries that of the last event.
    return body("state", viewersDropped);
}

std::string WebViewState::trendJson(long windowSeconds, SteadyClock::time_point now) const {
    // One past the last window stands for "not found".
    std::size_t index = trendWindows.size();
    for (std::size_t i = 0; i < trendWindows.size(); ++i)
        if (trendWindows[i].length.count() == windowSeconds) index = i;
    if (index == trendWindows.size()) return "";
    std::lock_guard<std::mutex> lock(mutex);
    const ColumnHistory& history = trend.of(index);
    // One window's width: the history keeps a few more, for scrolling a held chart back.
    const auto columns = static_cast<std::int64_t>(history.columnCount() / TrendHistory::keptScreens);
    // Counted from now, not from the last reading, so the chart moves on while no readings come.
    const std::int64_t newest = history.columnOf(now);
    std::string json = "{\"window\":" + std::to_string(windowSeconds) + ",\"columns\":" + std::to_string(columns) +
                       ",\"spans\":[";
    bool first = true;
    for (std::int64_t k = 0; k < columns; ++k) {
        // With 300 columns, k = 0 is column newest - 299 and k = 299 is newest itself.
        const HistoryColumn* column = history.column(newest - columns + 1 + k);
        if (!column) continue;
        // Columns without data are left out, so each one sent starts with its k to keep its
        // position.
        json += (first ? "[" : ",[") + std::to_string(k);
        first = false;
        for (const auto& span : column->channels) {
            if (!span) {
                json += ",null";
                continue;
            }
            // In order: low, high, first, last, and 1 if the line joins the column before.
            json += ",[\"" + hundredthsText(span->low) + "\",\"" + hundredthsText(span->high) + "\",\"" +
                    hundredthsText(span->first) + "\",\"" + hundredthsText(span->last) + "\"," +
                    (span->joinsPrevious ? "1" : "0") + "]";
        }
        json += "]";
    }
    return json + "]}";
}

// Includes port readings that still wait for their channels.
std::uint64_t WebViewState::readingCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return readings;
}
