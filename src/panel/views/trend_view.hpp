// The trend: the four channels as four lines over the last 10 s to 1 h, the newest reading at
// the right edge, on one voltage axis that follows the data; Up and Down choose the window.
// Each channel's limit band is drawn in its colour; REL draws the values minus their references
// (the bands too), HOLD keeps the chart as it was.
#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "readings/complete_reading.hpp"
#include "panel/views/glass_modes.hpp"
#include "panel/views/glass_view.hpp"
#include "measure/limit_band.hpp"
#include "readings/trend_history.hpp"
#include "panel/views/trend_scale.hpp"

// Where the chart lies on the glass, in window pixels: one history column per pixel column.
struct ChartArea {
    float left;
    float top;
    float right;
    float bottom;
};
inline constexpr ChartArea trendChartArea{232.f, 102.f, 672.f, 362.f};
inline constexpr std::size_t trendChartColumns = 440;

// The channels' colours wherever the panel draws them: C1 amber, C2 sky blue, C3 pink, C4 green.
extern const std::array<sf::Color, channelCount> channelColours;

class TrendView : public GlassView {
public:
    using Clock = ColumnHistory::Clock;

    // Everything stays owned by the caller. `clock` gives the chart's "now".
    TrendView(const TrendHistory& history, const sf::Font& font, const GlassModes& modes, const ChannelLimits& limits,
              std::function<Clock::time_point()> clock = &Clock::now);

    // Up: a shorter window; Down: a longer one; each stops at the ends.
    void stepUp() override;
    void stepDown() override;
    std::uint64_t pictureStamp() const override;
    // The chart scrolls a column at a time while any value stands in it, unless held.
    std::optional<Clock::duration> untilChange() const override;
    // A scroll is drawn at a smooth pace.
    std::chrono::milliseconds frameInterval() const override { return smoothFrameInterval; }
    std::size_t windowIndex() const { return window; }
    // HOLD: the chart keeps the history and the "now" it has at this moment until released.
    void hold(bool on);

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    const TrendHistory& shownHistory() const { return held ? *held : history; }
    // The live chart's newest column now, while a value still stands in the chart.
    std::optional<std::int64_t> scrollingColumn() const;

    const TrendHistory& history;
    const sf::Font& font;
    const GlassModes& modes;
    const ChannelLimits& limits;
    std::function<Clock::time_point()> clock;
    std::optional<TrendHistory> held;
    Clock::time_point heldNow{};
    std::size_t window = 0;
    // The axis is chosen while drawing, from what is drawn; it remembers the last choice so
    // that it holds still.
    mutable TrendScale scale;
};
