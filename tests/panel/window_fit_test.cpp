// The panel's fit into a window of any size: even scale, centred, bars on one axis only, and
// the mapping of a window pixel back to the panel through the resulting view.
#include <gtest/gtest.h>

#include <SFML/Graphics/RenderTexture.hpp>

#include "panel/window_fit.hpp"

namespace {

const sf::Vector2f panel{829.f, 603.f};

struct FitCase {
    sf::Vector2u window;
    ViewportFractions expected;
};

TEST(WindowFit, KeepsTheAspectWithBarsOnOneAxis) {
    const FitCase cases[] = {
        {{829, 603}, {0.f, 0.f, 1.f, 1.f}},                      // its own size: no bars
        {{1658, 1206}, {0.f, 0.f, 1.f, 1.f}},                    // twice: no bars
        {{1229, 603}, {200.f / 1229, 0.f, 829.f / 1229, 1.f}},   // wider: bars at the sides
        {{829, 1003}, {0.f, 200.f / 1003, 1.f, 603.f / 1003}},   // taller: bars top and bottom
        {{1, 1000}, {0.f, (1000.f - 603.f / 829) / 2000, 1.f, 603.f / 829 / 1000}},
        {{0, 603}, {0.f, 0.f, 1.f, 1.f}},                        // no width (minimised): no division
        {{829, 0}, {0.f, 0.f, 1.f, 1.f}},
    };
    for (const FitCase& c : cases) {
        const ViewportFractions got = letterboxFractions(panel, c.window);
        SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y));
        EXPECT_NEAR(got.left, c.expected.left, 1e-5);
        EXPECT_NEAR(got.top, c.expected.top, 1e-5);
        EXPECT_NEAR(got.width, c.expected.width, 1e-5);
        EXPECT_NEAR(got.height, c.expected.height, 1e-5);
        // The picture's shape on screen is the panel's.
        if (c.window.x > 0 && c.window.y > 0) {
            EXPECT_NEAR(got.width * c.window.x / (got.height * c.window.y), panel.x / panel.y, 1e-3);
        }
    }
}

TEST(WindowFit, PressesMapBackToThePanelPointDrawn) {
    // 2000x900: scale 900/603, the panel 1237.3 px wide from x = 381.3.
    sf::RenderTexture target;
#if SFML_VERSION_MAJOR >= 3
    ASSERT_TRUE(target.resize({2000, 900}));
#else
    ASSERT_TRUE(target.create(2000, 900));
#endif
    target.setView(letterboxView(panel, target.getSize()));
    const float scale = 900.f / 603.f, left = (2000.f - 829.f * scale) / 2.f;
    for (const sf::Vector2f point : {sf::Vector2f{450.f, 527.f}, sf::Vector2f{0.f, 0.f}, sf::Vector2f{828.f, 602.f}}) {
        const sf::Vector2i pixel(static_cast<int>(left + point.x * scale), static_cast<int>(point.y * scale));
        const sf::Vector2f mapped = target.mapPixelToCoords(pixel);
        EXPECT_NEAR(mapped.x, point.x, 1.f);
        EXPECT_NEAR(mapped.y, point.y, 1.f);
    }
    // A press in a bar lies off the panel.
    EXPECT_LT(target.mapPixelToCoords({100, 450}).x, 0.f);
}

}  // namespace
