// Which part of the window a frame draws: the whole window, the glass area, or the view's inner
// part, from what the frame shows and what the frames before it left in the back buffer.
#include <gtest/gtest.h>

#include "panel/frame_shape.hpp"

namespace {

constexpr unsigned width = 829;
constexpr unsigned height = 603;

FrameFacts glass(std::optional<std::uint64_t> outside = std::nullopt) {
    FrameFacts facts;
    facts.glassViewShown = true;
    facts.innerOutside = outside;
    return facts;
}

// Draws a frame as the shaper says and returns how.
FrameShape drawNext(FrameShaper& shaper, const FrameFacts& facts) {
    const FrameShape shape = shaper.next(facts);
    shaper.drew(facts, shape);
    return shape;
}

TEST(FrameShape, TheResizeAWindowGetsAsItMapsKeepsTheGlassShownInPart) {
    FrameShaper shaper(true, width, height);
    shaper.resized(width, height);  // SFML 2, as the window maps
    EXPECT_EQ(drawNext(shaper, glass()), FrameShape::whole);
    EXPECT_EQ(drawNext(shaper, glass()), FrameShape::glassArea);
    EXPECT_TRUE(shaper.inPart());
}

TEST(FrameShape, AResizeToAnotherSizeDrawsEveryFrameWholeFromThenOn) {
    FrameShaper shaper(true, width, height);
    EXPECT_EQ(drawNext(shaper, glass()), FrameShape::whole);
    EXPECT_EQ(drawNext(shaper, glass()), FrameShape::glassArea);
    shaper.resized(1000, 700);
    shaper.resized(width, height);  // and back: the buffers were made anew all the same
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(drawNext(shaper, glass(7)), FrameShape::whole);
    EXPECT_FALSE(shaper.inPart());
}

TEST(FrameShape, WithoutShowingInPartEveryFrameIsWhole) {
    FrameShaper shaper(false, width, height);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(drawNext(shaper, glass(7)), FrameShape::whole);
}

TEST(FrameShape, TheInnerPartAloneWhileAllBeyondItStaysAsTheLastFrameLeftIt) {
    FrameShaper shaper(true, width, height);
    EXPECT_EQ(drawNext(shaper, glass(7)), FrameShape::whole);
    EXPECT_EQ(drawNext(shaper, glass(7)), FrameShape::innerPart);
    EXPECT_EQ(drawNext(shaper, glass(7)), FrameShape::innerPart);
    EXPECT_EQ(drawNext(shaper, glass(8)), FrameShape::glassArea);  // the labels changed
    EXPECT_EQ(drawNext(shaper, glass(8)), FrameShape::innerPart);
    EXPECT_EQ(drawNext(shaper, glass()), FrameShape::glassArea);   // a view without an inner part
    EXPECT_EQ(drawNext(shaper, glass(8)), FrameShape::glassArea);  // back: its outside is not on glass
    EXPECT_EQ(drawNext(shaper, glass(8)), FrameShape::innerPart);
}

TEST(FrameShape, WhatLiesBeyondTheGlassOrALostPictureDrawsTheFrameWhole) {
    struct Case {
        const char* what;
        FrameFacts before;  // a frame drawn between two of the inner part
        FrameFacts during;
    };
    FrameFacts lost = glass(7), setup = glass(7), lit = glass(7), off = glass(7);
    lost.pictureMayBeLost = true;
    setup.setupShown = true;
    lit.alarmLit = true;
    off.glassViewShown = false;
    const Case cases[] = {
        {"the picture may be lost", glass(7), lost},
        {"the setup view opens", glass(7), setup},
        {"the setup view closed", setup, glass(7)},
        {"the grille lights", glass(7), lit},
        {"the grille went dark", lit, glass(7)},
        {"the glass comes back", off, glass(7)},
    };
    for (const Case& c : cases) {
        FrameShaper shaper(true, width, height);
        drawNext(shaper, glass(7));
        drawNext(shaper, c.before);
        EXPECT_EQ(shaper.next(c.during), FrameShape::whole) << c.what;
    }
}

}  // namespace
