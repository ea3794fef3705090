// The statistics: for each channel the count, minimum, maximum, mean, sample standard
// deviation and peak to peak since the connect or the last reset (Z), with how long that is,
// and the readings outside the channel's limit band; a table with the channels across.
#pragma once

#include <SFML/Graphics/Font.hpp>
#include <chrono>
#include <functional>

#include "glass_view.hpp"
#include "reading_measures.hpp"

class StatisticsView : public GlassView {
public:
    using Clock = ReadingMeasures::Clock;

    // Measures and font stay owned by the caller; the view only reads the kept statistics.
    StatisticsView(const ReadingMeasures& measures, const sf::Font& font,
                   std::function<Clock::time_point()> clock = &Clock::now);

    // HOLD: the table stays as it is now until released.
    void hold(bool on);
    std::uint64_t pictureStamp() const override;

private:
    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;

    const ReadingMeasures& measures;
    const sf::Font& font;
    std::function<Clock::time_point()> clock;
    bool held = false;
    ChannelStatisticsSet heldStatistics;
    Clock::duration heldSpan{};
};

// How long the statistics have counted: "0:00:07", "27:13:02".
std::string statisticsSpanText(std::chrono::system_clock::duration span);
