// The trend's chart drawn over the last frame (the panel picture put back under the last lines)
// must give the picture that a whole fresh frame gives, whenever the chart's stamp of what lies
// beyond it says that nothing there changed; and that stamp must change with what is drawn
// beyond the chart. The chart clipped to its part leaves the rest untouched. Drawn off screen (a display is
// needed for the GL context).
#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <functional>
#include <string>
#include <vector>

#include "panel/draw_pass.hpp"
#include "panel/sfml_compat.hpp"
#include "panel/views/trend_view.hpp"

namespace {

using Clock = ColumnHistory::Clock;
using std::chrono::milliseconds;
constexpr unsigned width = 829;
constexpr unsigned height = 603;

bool makeTarget(sf::RenderTexture& target) {
#if SFML_VERSION_MAJOR >= 3
    return target.resize({width, height});
#else
    return target.create(width, height);
#endif
}

// A panel picture of many colours, so that a piece of it restored in the wrong place shows.
bool paintGradient(sf::Texture& texture) {
#if SFML_VERSION_MAJOR >= 3
    if (!texture.resize({width, height})) return false;
#else
    if (!texture.create(width, height)) return false;
#endif
    std::vector<std::uint8_t> pixels;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (const unsigned channel : {x, y, (x + y) / 4, 255u}) pixels.push_back(static_cast<std::uint8_t>(channel));
    texture.update(pixels.data());
    return true;
}

// The colour at a pixel, as four bytes of the image.
std::uint32_t pixelAt(const sf::Image& image, int x, int y) {
    const std::uint8_t* at = image.getPixelsPtr() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The trend on a picture, at a clock the test moves on; 0.53, 2.10, -1.15 and 1.99 V by default.
struct Chart {
    Clock::time_point now{std::chrono::hours(1000)};
    TrendHistory history{trendChartColumns};
    sf::Font font;
    GlassModes modes;
    ChannelLimits limits;
    TrendView view{history, font, modes, limits, [this] { return now; }};
    sf::Texture pictureTexture;
    sf::Sprite picture{pictureTexture};
    sf::Sprite glassBackground{pictureTexture};
    sf::RenderTexture& drawn;  // frame after frame, as a window's back buffer keeps them
    sf::RenderTexture& fresh;  // each frame drawn whole

    Chart(sf::RenderTexture& drawn, sf::RenderTexture& fresh) : drawn(drawn), fresh(fresh) {
        EXPECT_TRUE(sfml_compat::openFont(font, TQR350_SOURCE_DIR "/fonts/DejaVuSansMono.ttf"));
        EXPECT_TRUE(paintGradient(pictureTexture));
        picture.setTexture(pictureTexture, true);
        glassBackground.setTexture(pictureTexture);
        glassBackground.setTextureRect(
            sfml_compat::makeIntRect({glassAreaLeft, glassAreaTop}, {glassAreaWidth, glassAreaHeight}));
        glassBackground.setPosition({float(glassAreaLeft), float(glassAreaTop)});
        for (int tick = 0; tick < 40; ++tick) reading(53 + tick % 3, 210, -115, 199);
    }
    // A reading now, then 100 ms on.
    void reading(std::int32_t c1, std::int32_t c2, std::int32_t c3, std::int32_t c4) {
        history.add(now, {c1, c2, c3, c4});
        now += milliseconds(100);
    }
    PanelDrawables scene() const { return {picture, picture, picture, picture, view, nullptr, &glassBackground}; }
    void drawWhole(sf::RenderTexture& target) const {
        target.clear();
        target.draw(picture, sf::RenderStates(sf::BlendNone));
        target.draw(view);
        target.display();
    }
    // Pixels where the frame drawn in part differs from a fresh one.
    int differingPixels() {
        drawWhole(fresh);
        const sf::Image a = drawn.getTexture().copyToImage();
        const sf::Image b = fresh.getTexture().copyToImage();
        int differing = 0;
        for (int y = 0; y < int(height); ++y)
            for (int x = 0; x < int(width); ++x)
                differing += pixelAt(a, x, y) != pixelAt(b, x, y);
        return differing;
    }
};

std::uint64_t outsideOf(const TrendView& view) {
    const auto part = view.innerPart();
    EXPECT_TRUE(part.has_value());
    return part ? part->outsideStamp : 0;
}

TEST(GlassPart, TheChartDrawnAloneMatchesAFreshFrameAndItsStampFollowsTheLabels) {
    struct Case {
        const char* what;
        std::function<void(Chart&)> step;
        bool outsideChanges;  // the labels or axes beyond the chart change
    };
    const Case cases[] = {
        {"a scroll by a column", [](Chart& c) { c.now += milliseconds(23); }, false},
        {"a new column", [](Chart& c) { c.reading(54, 210, -115, 199); }, false},
        {"a column's span widening", [](Chart& c) {
             c.now -= milliseconds(95);
             c.reading(52, 211, -115, 199);
         }, false},
        {"a value beyond the axis", [](Chart& c) { c.reading(1530, 210, -115, 199); }, true},
        {"lanes", [](Chart& c) { c.view.toggleLanes(); }, true},
        {"a channel hidden", [](Chart& c) { c.view.toggleChannel(2); }, true},
        {"a longer window", [](Chart& c) { c.view.stepDown(); }, true},
        {"clock times", [](Chart& c) { c.view.toggleClockTime(); }, true},
        {"HOLD scrolled back", [](Chart& c) {
             c.now += std::chrono::seconds(20);
             c.view.hold(true);
             c.view.scrollBack();
         }, true},
    };
    // One pair of targets for all: each is a GL context of its own.
    sf::RenderTexture drawn, fresh;
    ASSERT_TRUE(makeTarget(drawn) && makeTarget(fresh));
    for (const Case& c : cases) {
        Chart chart(drawn, fresh);
        chart.drawWhole(chart.drawn);
        const std::uint64_t before = outsideOf(chart.view);
        c.step(chart);
        const std::uint64_t after = outsideOf(chart.view);
        EXPECT_EQ(after != before, c.outsideChanges) << c.what;
        if (after != before) continue;  // the frame loop draws the whole glass then
        ASSERT_TRUE(chart.view.drawInnerPart(chart.drawn, chart.pictureTexture)) << c.what;
        chart.drawn.display();
        // And again, over a frame drawn in part.
        c.step(chart);
        ASSERT_EQ(outsideOf(chart.view), before) << c.what;
        ASSERT_TRUE(chart.view.drawInnerPart(chart.drawn, chart.pictureTexture)) << c.what;
        chart.drawn.display();
        EXPECT_EQ(chart.differingPixels(), 0) << c.what;
    }
}

TEST(GlassPart, LaneNamesAndLimitBandsAreNotDrawnOverThemselves) {
    sf::RenderTexture drawn, fresh;
    ASSERT_TRUE(makeTarget(drawn) && makeTarget(fresh));
    Chart chart(drawn, fresh);
    chart.limits[0] = LimitBand{std::int32_t{50}, std::int32_t{60}};
    chart.limits[2] = LimitBand{std::int32_t{-120}, std::nullopt};
    chart.view.toggleLanes();
    chart.drawWhole(chart.drawn);
    const std::uint64_t outside = outsideOf(chart.view);
    for (int frame = 0; frame < 5; ++frame) {
        chart.now += milliseconds(23);
        ASSERT_EQ(outsideOf(chart.view), outside);
        ASSERT_TRUE(chart.view.drawInnerPart(chart.drawn, chart.pictureTexture));
        chart.drawn.display();
    }
    EXPECT_EQ(chart.differingPixels(), 0);
    // Another target than the one drawn on last: the view cannot tell what to wipe out there.
    EXPECT_FALSE(chart.view.drawInnerPart(chart.drawn, chart.pictureTexture));
}

TEST(GlassPart, NothingBeyondThePartIsTouched) {
    sf::RenderTexture drawn, fresh;
    ASSERT_TRUE(makeTarget(drawn) && makeTarget(fresh));
    Chart chart(drawn, fresh);
    chart.drawn.clear(sf::Color::Magenta);
    const auto part = chart.view.innerPart();
    ASSERT_TRUE(part.has_value());
    drawGlassPart(chart.drawn, chart.scene(), nullptr, part->left, part->top, part->width, part->height);
    chart.drawn.display();
    const sf::Image image = chart.drawn.getTexture().copyToImage();
    const auto at = [&image](int x, int y) { return pixelAt(image, x, y); };
    const std::uint32_t magenta = sf::Color::Magenta.toInteger();
    EXPECT_EQ(at(part->left - 1, part->top + 10), magenta);
    EXPECT_EQ(at(part->left + part->width, part->top + 10), magenta);
    EXPECT_EQ(at(part->left + 10, part->top - 1), magenta);
    EXPECT_EQ(at(part->left + 10, part->top + part->height), magenta);
    EXPECT_NE(at(part->left + 10, part->top + 10), magenta);
}

}  // namespace
