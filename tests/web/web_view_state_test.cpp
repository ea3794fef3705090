#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "web/web_view_state.hpp"

namespace {

using namespace std::chrono_literals;

CompleteReading reading(std::int32_t c1, std::int32_t c2, std::int32_t c3, std::int32_t c4, std::int64_t ms) {
    CompleteReading r;
    r.hundredths = {c1, c2, c3, c4};
    r.completedAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    return r;
}

ChannelReadout channels(const CompleteReading& r) { return {r.hundredths[0], r.hundredths[1], r.hundredths[2], r.hundredths[3]}; }

bool has(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

// The JSON of channel n (1 to 4) in an event.
std::string channel(const std::string& json, int n) {
    const auto start = json.find("{\"name\":\"C" + std::to_string(n) + "\"");
    const auto end = json.find("{\"name\":\"C" + std::to_string(n + 1) + "\"", start);
    return json.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ChannelLimits c2AtMost200() {
    ChannelLimits limits;
    limits[1] = LimitBand{std::nullopt, 200, 1};
    return limits;
}

}  // namespace

TEST(WebViewState, PortReadingIsOneEventWithExactTextsAndUnreadLinesShowDashes) {
    WebViewState state(c2AtMost200(), true);
    EXPECT_TRUE(has(state.portChanged("ttyUSB0"), "\"text\":\"ttyUSB0 LINK\""));
    const CompleteReading first = reading(53, 210, -115, 115, 1799000000123);
    // The port's complete reading comes twice, as a reading and as channels read: one event.
    EXPECT_EQ(state.takeComplete(first), "");
    const std::string event = state.takeChannels(channels(first));
    EXPECT_TRUE(has(event, "\"type\":\"reading\"")) << event;
    EXPECT_TRUE(has(event, "\"readings\":1,\"time\":\"1799000000123\"")) << event;
    EXPECT_TRUE(has(channel(event, 1), "\"volts\":\"0.53\",\"readout\":\" 0.530\"")) << event;
    EXPECT_TRUE(has(channel(event, 2), "\"volts\":\"2.10\",\"readout\":\" 2.100\",\"place\":\"HI\"")) << event;
    EXPECT_TRUE(has(channel(event, 3), "\"volts\":\"-1.15\",\"readout\":\"-1.150\"")) << event;

    // A reading whose C3 line could not be read: no time, "--.---", the others counted.
    const std::string unread = state.takeChannels({54, 198, std::nullopt, 115});
    EXPECT_TRUE(has(unread, "\"readings\":1,\"time\":null")) << unread;
    EXPECT_TRUE(has(channel(unread, 3), "\"volts\":null,\"readout\":\"--.---\"")) << unread;
    EXPECT_TRUE(has(channel(unread, 3), "\"statistics\":{\"n\":1,")) << unread;
    EXPECT_TRUE(has(channel(unread, 1), "{\"n\":2,\"min\":\"0.53\",\"max\":\"0.54\",\"avg\":\"0.535\"")) << unread;
    // 1.98 is inside 2.00 by the dead band: HI ends.
    EXPECT_TRUE(has(channel(unread, 2), "\"place\":\"\",\"limit\":{\"low\":null,\"high\":\"2.00\",\"text\":\"..2.00\"}"))
        << unread;
    EXPECT_TRUE(has(channel(unread, 2), "\"outside\":1}")) << unread;
}

TEST(WebViewState, LinkStatesAndWhatAConnectKeeps) {
    WebViewState state({}, true);
    EXPECT_TRUE(has(state.stateJson(0), "\"text\":\"no port open\""));
    EXPECT_TRUE(has(state.portWaited("ttyUSB0"), "\"open\":false,\"waiting\":true,\"text\":\"waiting for ttyUSB0\""));
    state.portChanged("ttyUSB0");
    state.takeChannels({100, 100, 100, 100});
    // Lost and waited for, then back: the statistics go on.
    EXPECT_TRUE(has(state.portChanged(""), "\"text\":\"ttyUSB0 closed\""));
    const std::string lost = state.portWaited("ttyUSB0");
    EXPECT_TRUE(has(lost, "\"text\":\"waiting for ttyUSB0\"")) << lost;
    EXPECT_TRUE(has(channel(lost, 1), "\"volts\":null,\"readout\":\"--.---\"")) << lost;
    state.portChanged("ttyUSB0");
    EXPECT_TRUE(has(state.takeChannels({100, 100, 100, 100}), "\"statistics\":{\"n\":2,"));
    // Another port starts afresh.
    state.portChanged("");
    state.portChanged("ttyACM0");
    EXPECT_TRUE(has(state.takeChannels({100, 100, 100, 100}), "\"statistics\":{\"n\":1,"));
    EXPECT_TRUE(has(state.stateJson(7), "\"viewersDropped\":7"));
}

TEST(WebViewState, AWaitEndedByTheUserShowsTheLinkClosed) {
    WebViewState state({}, true);
    state.portChanged("ttyUSB0");
    state.portChanged("");
    state.portWaited("ttyUSB0");
    // DISCONNECT during the wait: what an ordinary DISCONNECT shows, as an event and to a new viewer.
    const std::string ended = state.portWaitEnded("ttyUSB0");
    EXPECT_TRUE(has(ended, "\"type\":\"state\"")) << ended;
    EXPECT_TRUE(has(ended, "\"open\":false,\"waiting\":false,\"text\":\"ttyUSB0 closed\"")) << ended;
    EXPECT_TRUE(has(state.stateJson(0), "\"text\":\"ttyUSB0 closed\""));
    EXPECT_EQ(state.portWaitEnded("ttyUSB0"), "");  // no wait left: no event

    // A port waited for from the start and never opened leaves no port.
    WebViewState fresh({}, true);
    fresh.portWaited("ttyACM0");
    EXPECT_EQ(fresh.portWaitEnded("ttyUSB0"), "");  // another port's wait
    EXPECT_TRUE(has(fresh.portWaitEnded("ttyACM0"), "\"waiting\":false,\"text\":\"no port open\""));
}

TEST(WebViewState, ReplayedReadingsAreEventsOfTheirOwn) {
    WebViewState state({}, false);
    state.portChanged("run.csv");
    const std::string event = state.takeComplete(reading(-5, 0, 19999, -20000, 5));
    EXPECT_TRUE(has(event, "\"readings\":1,\"time\":\"5\"")) << event;
    EXPECT_TRUE(has(channel(event, 1), "\"volts\":\"-0.05\",\"readout\":\"-0.050\"")) << event;
    EXPECT_TRUE(has(channel(event, 4), "\"volts\":\"-200.00\",\"readout\":\"  -0.L\"")) << event;
    EXPECT_TRUE(has(state.portChanged(""), "\"text\":\"run.csv offline\""));
}

TEST(WebViewState, TrendGivesTheWindowsColumnsAsTexts) {
    WebViewState state({}, true);
    state.portChanged("ttyUSB0");
    const auto start = WebViewState::SteadyClock::time_point(1000h);
    state.takeChannels({53, 210, -115, 115}, start);
    state.takeChannels({54, 210, std::nullopt, 115}, start + 1ms);
    state.takeChannels({53, 211, -115, 115}, start + 5s);
    const std::string trend = state.trendJson(10, start + 5s);
    // 300 columns of 1/30 s: the newest is the last, the first two readings 150 columns before.
    EXPECT_TRUE(has(trend, "{\"window\":10,\"columns\":300,\"spans\":[[149,[\"0.53\",\"0.54\",\"0.53\",\"0.54\",0],"))
        << trend;
    EXPECT_TRUE(has(trend, "[\"-1.15\",\"-1.15\",\"-1.15\",\"-1.15\",0],"));
    EXPECT_TRUE(has(trend, "],[299,[\"0.53\",\"0.53\",\"0.53\",\"0.53\",0],")) << trend;
    // An hour later the 10 s window is empty, the 1 h window still holds them.
    EXPECT_EQ(state.trendJson(10, start + 1h), "{\"window\":10,\"columns\":300,\"spans\":[]}");
    EXPECT_TRUE(has(state.trendJson(3600, start + 3590s), "[\"0.53\",\"0.54\",\"0.53\",\"0.53\",0]"));
    EXPECT_EQ(state.trendJson(7, start), "");
}
