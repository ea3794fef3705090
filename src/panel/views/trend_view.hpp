// The trend: the four channels as four lines over the last 10 s to 1 h, the newest reading at
// the right edge, on one voltage axis that follows the channels shown, or in lanes, a strip
// and an axis for each; Up and Down choose the window. Each channel's limit band is drawn in its
// colour; REL draws the values minus their references (the bands too), HOLD keeps the chart as
// it was and lets it be scrolled back. The pointer over the chart shows the cursor; the time
// axis says times before now or clock times.
#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "readings/complete_reading.hpp"
#include "panel/views/glass_modes.hpp"
#include "panel/views/glass_view.hpp"
#include "measure/limit_band.hpp"
#include "readings/trend_history.hpp"
#include "panel/views/trend_scale.hpp"
#include "panel/views/channel_colours.hpp"
#include "panel/views/trend_cursor.hpp"
#include "panel/views/trend_drawing.hpp"
#include "panel/views/trend_look.hpp"

// Where the chart lies on the glass, in window pixels: one history column per pixel column.
struct ChartArea {
    float left;
    float top;
    float right;
    float bottom;
};
inline constexpr ChartArea trendChartArea{232.f, 102.f, 672.f, 362.f};
inline constexpr std::size_t trendChartColumns = 440;


class TrendView : public GlassView {
public:
    using Clock = ColumnHistory::Clock;

    // Everything stays owned by the caller. `clock` gives the chart's "now".
    // `wallClock` gives the clock time of that "now", for the clock-time axis and the cursor.
    using WallClock = std::chrono::system_clock;
    TrendView(const TrendHistory& history, const sf::Font& font, const GlassModes& modes, const ChannelLimits& limits,
              std::function<Clock::time_point()> clock = &Clock::now,
              std::function<WallClock::time_point()> wallClock = &WallClock::now);

    // Up: a shorter window; Down: a longer one; each stops at the ends.
    void stepUp() override;
    void stepDown() override;
    std::uint64_t pictureStamp() const override;
    // The chart scrolls a column at a time while any value stands in it, unless held.
    std::optional<Clock::duration> untilChange() const override;
    // A scroll is drawn at a smooth pace.
    std::chrono::milliseconds frameInterval() const override { return smoothFrameInterval; }
    std::size_t windowIndex() const { return window; }
    // The window kept from the last run or chosen in the setup view; beyond the last, the last.
    void showWindow(std::size_t index) { window = index < trendWindows.size() ? index : trendWindows.size() - 1; }
    // HOLD: the chart keeps the history and the "now" it has at this moment until released.
    void hold(bool on);

    // L: one shared axis or a lane for each shown channel.
    void toggleLanes() { inLanes = !inLanes; }
    bool lanes() const { return inLanes; }
    // 1 to 4: hides or shows a channel (0 is C1).
    void toggleChannel(std::size_t channel);
    const ShownChannels& shownChannels() const { return shown; }
    // T: clock times or times before now under the chart.
    void toggleClockTime() { clockTime = !clockTime; }
    bool showsClockTime() const { return clockTime; }
    // All three at once: as the user left them at the last start, and to keep them.
    TrendLook look() const { return {inLanes, clockTime, shown}; }
    void showLook(const TrendLook& look) {
        inLanes = look.lanes;
        clockTime = look.clockTime;
        shown = look.shown;
    }
    // In HOLD, a quarter of the window back or forward through what the history kept; the
    // live chart always ends now.
    void scrollBack();
    void scrollForward();
    int scrolledQuarters() const { return quarters; }
    // The pointer, in the panel's coordinates; none or off the chart: no cursor.
    void pointAt(std::optional<sf::Vector2f> point);
    // What the cursor says now; none without one.
    std::optional<CursorReading> cursorReadingNow() const;

    // The chart's inside, while no cursor stands on it; the stamp covers the axes and labels.
    std::optional<GlassInnerPart> innerPart() const override;
    bool drawInnerPart(sf::RenderTarget& target, const sf::Texture& picture) const override;

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    struct Label {
        std::string text;
        sf::Vector2f at;
        trend_drawing::Align align;
        sf::Color colour;
        bool middle;
        bool inside = false;  // on the chart (a lane's name)
    };
    // What a frame draws besides its lines: the columns shown, the strips and the labels.
    struct Layout {
        std::int64_t oldest = 0;
        std::int64_t newest = 0;
        std::vector<trend_drawing::Strip> strips;
        std::array<std::optional<std::size_t>, channelCount> stripOf{};
        std::vector<Label> labels;
    };
    Layout layout() const;
    sf::VertexArray bandsOf(const Layout& made) const;
    // Draws the chart whole, or with `picture` over the last frame that this view drew on the
    // target: the picture put back only where that frame's lines and marks on the chart were.
    void drawChart(sf::RenderTarget& target, sf::RenderStates states, const sf::Texture* picture) const;

    const TrendHistory& shownHistory() const { return held ? *held : history; }
    // The newest column shown: now's, or an earlier one when scrolled back.
    std::int64_t rightColumn() const;
    // The clock time at the start of a column shown.
    WallClock::time_point columnClockTime(std::int64_t number) const;
    int furthestQuarters() const;
    // The live chart's newest column now, while a value still stands in the chart.
    std::optional<std::int64_t> scrollingColumn() const;

    const TrendHistory& history;
    const sf::Font& font;
    const GlassModes& modes;
    const ChannelLimits& limits;
    std::function<Clock::time_point()> clock;
    std::function<WallClock::time_point()> wallClock;
    std::optional<TrendHistory> held;
    Clock::time_point heldNow{};
    WallClock::time_point heldWallNow{};
    std::size_t window = 0;
    bool inLanes = false;
    ShownChannels shown{true, true, true, true};
    bool clockTime = false;
    int quarters = 0;
    std::optional<std::size_t> cursorColumn;  // from the chart's left edge
    // The axis is chosen while drawing, from what is drawn; it remembers the last choice so
    // that it holds still.
    mutable TrendScale scale;
    mutable std::array<TrendScale, channelCount> laneScales;
    // The last lines drawn, and where.
    mutable sf::VertexArray lastJoins;
    mutable sf::VertexArray lastStrokes;
    mutable const sf::RenderTarget* linesDrawnOn = nullptr;
};
