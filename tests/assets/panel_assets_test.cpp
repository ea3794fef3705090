// Checks the committed pictures and fonts against the places where the program draws them:
// the button pictures fit their keys, the lit buttons look lit, and every text of the scene
// stays on the display glass with the readout clear of the unit column.
#include <gtest/gtest.h>

#include <SFML/Graphics.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "readings/channel_readout.hpp"
#include "panel/sfml_compat.hpp"
#include "panel/status_line.hpp"

namespace {

const std::string assetRoot = TQR350_SOURCE_DIR "/";

struct Box {
    float left, top, right, bottom;  // right and bottom exclusive
};

Box boxOf(const sf::FloatRect& rect) {
#if SFML_VERSION_MAJOR >= 3
    return {rect.position.x, rect.position.y, rect.position.x + rect.size.x, rect.position.y + rect.size.y};
#else
    return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
#endif
}

bool contains(const Box& outer, const Box& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string describe(const Box& box) {
    return "(" + std::to_string(box.left) + ", " + std::to_string(box.top) + ") to (" +
           std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")";
}

sf::Color pixelAt(const sf::Image& image, unsigned x, unsigned y) {
#if SFML_VERSION_MAJOR >= 3
    return image.getPixel({x, y});
#else
    return image.getPixel(x, y);
#endif
}

struct MeanColour {
    double red = 0, green = 0, blue = 0;
    double brightness() const { return (red + green + blue) / 3; }
};

MeanColour meanOver(const sf::Image& image, unsigned left, unsigned top, unsigned width, unsigned height) {
    MeanColour mean;
    for (unsigned y = top; y < top + height; ++y)
        for (unsigned x = left; x < left + width; ++x) {
            const sf::Color c = pixelAt(image, x, y);
            mean.red += c.r;
            mean.green += c.g;
            mean.blue += c.b;
        }
    const double count = double(width) * height;
    mean.red /= count;
    mean.green /= count;
    mean.blue /= count;
    return mean;
}

// The display glass is the panel's only dark, green-tinted surface; the bezel around it is grey.
bool isGlass(const sf::Color& c) {
    return std::max({c.r, c.g, c.b}) < 60 && c.g > c.r && c.g > c.b;
}

// The first pixel of the box (widened to whole pixels) that is not glass, if any.
bool findPixelOffGlass(const sf::Image& panel, const Box& box, unsigned& x, unsigned& y) {
    const auto left = unsigned(std::max(0.f, std::floor(box.left)));
    const auto top = unsigned(std::max(0.f, std::floor(box.top)));
    const auto right = std::min(panel.getSize().x, unsigned(std::ceil(box.right)));
    const auto bottom = std::min(panel.getSize().y, unsigned(std::ceil(box.bottom)));
    for (y = top; y < bottom; ++y)
        for (x = left; x < right; ++x)
            if (!isGlass(pixelAt(panel, x, y))) return true;
    return false;
}

// A text with the scene's settings: white, at its place, in its size.
sf::Text sceneText(const sf::Font& font, unsigned size, sf::Vector2f position, const sf::String& string) {
    sf::Text text = sfml_compat::makeText(font);
    text.setCharacterSize(size);
    text.setFillColor(sf::Color::White);
    text.setPosition(position);
    text.setString(string);
    return text;
}

const sf::Vector2f readoutPosition{190.f, 90.f};
const sf::Vector2f unitPosition{480.f, 95.f};
const sf::Vector2f statusPosition{190.f, 90.f};
constexpr unsigned readoutSize = 70;
constexpr unsigned unitSize = 63;
constexpr unsigned statusSize = 16;
const std::string unitString = "V\r\nV\r\nV\r\nV";

class PanelAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(panel.loadFromFile(assetRoot + "medias/base_white.png"));
        ASSERT_TRUE(greenOff.loadFromFile(assetRoot + "medias/butt_green_off.png"));
        ASSERT_TRUE(blueOff.loadFromFile(assetRoot + "medias/butt_blue_off.png"));
        ASSERT_TRUE(sfml_compat::openFont(sevenSegment, assetRoot + "fonts/7segment.ttf"));
        ASSERT_TRUE(sfml_compat::openFont(mono, assetRoot + "fonts/DejaVuSansMono.ttf"));
    }

    static sf::Image panel, greenOff, blueOff;
    static sf::Font sevenSegment, mono;
};

sf::Image PanelAssets::panel, PanelAssets::greenOff, PanelAssets::blueOff;
sf::Font PanelAssets::sevenSegment, PanelAssets::mono;

struct LampButton {
    const char* name;
    sf::Image* offPicture;
    unsigned x, y;                  // where the program draws the off picture
    Box hitRegion;
    bool greenLamp;
};

TEST_F(PanelAssets, OffButtonsCoverDarkenedLampsInsideTheirKeys) {
    ASSERT_EQ(panel.getSize().x, 829u);
    ASSERT_EQ(panel.getSize().y, 603u);
    const LampButton buttons[] = {
        {"link", &greenOff, 593, 30, {591, 26, 631, 46}, true},
        {"display", &blueOff, 641, 30, {641, 26, 681, 46}, false},
    };
    for (const LampButton& button : buttons) {
        SCOPED_TRACE(button.name);
        const sf::Vector2u size = button.offPicture->getSize();
        const Box placed{float(button.x), float(button.y), float(button.x + size.x), float(button.y + size.y)};
        EXPECT_TRUE(contains(button.hitRegion, placed)) << describe(placed);

        const MeanColour lit = meanOver(panel, button.x, button.y, size.x, size.y);
        const MeanColour off = meanOver(*button.offPicture, 0, 0, size.x, size.y);
        const double lampHue = button.greenLamp ? lit.green : lit.blue;
        const double otherHue = button.greenLamp ? std::max(lit.red, lit.blue) : std::max(lit.red, lit.green);
        EXPECT_GT(lampHue, otherHue + 30) << "the panel picture's lamp is not lit in its colour";
        EXPECT_LT(off.brightness() + 25, lit.brightness()) << "the off picture is not darker than the lit lamp";
    }
}

TEST_F(PanelAssets, ChannelLinesEndLeftOfTheUnitColumn) {
    const Box unit = boxOf(sceneText(mono, unitSize, unitPosition, unitString).getGlobalBounds());
    std::vector<std::string> lines{"C3 --.---"};
    // The widest texts of the rated range (-199.99 V to 199.99 V), and beyond it.
    for (const std::int32_t value : {150, -1234, 1000, 10000, -50, -1, 9999, 19999, -9999, -10000, -10005, -11111,
                                     -19999, 20000, -20000, 1234567, -1234567, INT32_MAX, INT32_MIN})
        lines.push_back("C1 " + formatChannelValue(value));
    for (const std::string& line : lines) {
        const Box box = boxOf(sceneText(sevenSegment, readoutSize, readoutPosition, line).getGlobalBounds());
        EXPECT_LT(box.right + 4, unit.left) << '"' << line << "\" runs into the units: " << describe(box);
        EXPECT_GT(box.right - box.left, 150) << '"' << line << "\" is missing glyphs";
    }
}

TEST_F(PanelAssets, ReadoutDigitsAndPointsLineUpFromLineToLine) {
    for (char c : std::string("0123456789-.CL")) {
        const Box glyph = boxOf(sevenSegment.getGlyph(std::uint32_t(c), readoutSize, false).bounds);
        EXPECT_GT(glyph.right - glyph.left, 0) << "no glyph for '" << c << "'";
    }
    // Right-aligned values put their point in the same column on every line.
    const std::string lines[] = {"C1  1.500", "C2 12.340", "C3  -.500", "C4  0.000"};
    const float pointX =
        sceneText(sevenSegment, readoutSize, readoutPosition, lines[0]).findCharacterPos(lines[0].find('.')).x;
    for (const std::string& line : lines) {
        const sf::Text text = sceneText(sevenSegment, readoutSize, readoutPosition, line);
        EXPECT_FLOAT_EQ(text.findCharacterPos(line.find('.')).x, pointX) << '"' << line << '"';
    }
}

TEST_F(PanelAssets, UnitLettersStandOnTheReadoutLines) {
    const float readoutLine = sevenSegment.getLineSpacing(readoutSize);
    const float unitLine = mono.getLineSpacing(unitSize);
    const float digitBottom = boxOf(sevenSegment.getGlyph('0', readoutSize, false).bounds).bottom;
    const float unitBottom = boxOf(mono.getGlyph('V', unitSize, false).bounds).bottom;
    for (int line = 0; line < 4; ++line) {
        const float digitFoot = readoutPosition.y + float(readoutSize) + float(line) * readoutLine + digitBottom;
        const float unitFoot = unitPosition.y + float(unitSize) + float(line) * unitLine + unitBottom;
        EXPECT_NEAR(digitFoot, unitFoot, 4.f) << "line " << line + 1;
    }
}

TEST_F(PanelAssets, EveryTextOfTheSceneStaysOnTheDisplayGlass) {
    // The widest readout the formatting gives. The last line end is left off: it adds an empty
    // fifth line to the bounds although nothing is drawn there.
    const std::string readout = "C1 " + formatChannelValue(-19999) + "\r\nC2 " + formatChannelValue(19999) +
                                "\r\nC3 --.---\r\nC4 " + formatChannelValue(INT32_MIN);
    // Twelve status lines of 49 characters: ten ports, the empty line and the connect line.
    const std::string portLine = "ttyUSB0 : QinHeng Electronics CH340 (ttyUSB0)";
    std::string status;
    for (int port = 0; port < 10; ++port) status += portLine + "1234\r\n";
    status += "\r\nConnect to: " + std::string(37, 'W');

    const struct {
        const char* name;
        sf::Text text;
    } texts[] = {
        {"readout", sceneText(sevenSegment, readoutSize, readoutPosition, readout)},
        {"units", sceneText(mono, unitSize, unitPosition, unitString)},
        {"status", sceneText(mono, statusSize, statusPosition, status)},
    };
    for (const auto& entry : texts) {
        const Box box = boxOf(entry.text.getGlobalBounds());
        unsigned x = 0, y = 0;
        EXPECT_FALSE(findPixelOffGlass(panel, box, x, y))
            << entry.name << " at " << describe(box) << " leaves the glass at (" << x << ", " << y << ")";
    }
}

TEST_F(PanelAssets, StatusCharactersAllTakeTheWidthOfOneColumn) {
    // Device texts bring letters beyond ASCII, and the glass text adds the ellipsis and the
    // replacement character: each a real glyph (not the box of a missing one), as wide as 'W'.
    const float column = mono.getGlyph('W', statusSize, false).advance;
    const Box missing = boxOf(mono.getGlyph(0xE000, statusSize, false).bounds);  // no glyph there
    for (const std::uint32_t c : {0xE9u, 0x2026u, 0xFFFDu}) {
        const sf::Glyph& glyph = mono.getGlyph(c, statusSize, false);
        EXPECT_EQ(glyph.advance, column) << "U+" << std::hex << c;
        const Box box = boxOf(glyph.bounds);
        EXPECT_FALSE(box.left == missing.left && box.top == missing.top && box.right == missing.right &&
                     box.bottom == missing.bottom)
            << "U+" << std::hex << c << " is drawn as the missing glyph's box";
    }
}

TEST_F(PanelAssets, TheLongestStatusLineStaysOnTheGlassAndOneCharacterMoreWouldNot) {
    // Twelve lines in the widest letters, as many as the glass holds: nine ports with a description
    // far too long, one whose line has exactly the columns that fit, the empty line, and the
    // connect line with that port's long name.
    PortList ports(9, {"ttyUSB0", std::string(255, 'W')});
    ports.emplace_back(std::string(statusLineColumns - 3, 'W'), "");
    const StatusLine line = buildStatusLine(ports, 9);
    const sf::String shown = sf::String::fromUtf32(line.glassText.begin(), line.glassText.end());
    const Box box = boxOf(sceneText(mono, statusSize, statusPosition, shown).getGlobalBounds());
    unsigned x = 0, y = 0;
    EXPECT_FALSE(findPixelOffGlass(panel, box, x, y))
        << describe(box) << " leaves the glass at (" << x << ", " << y << ")";
    // The limit is the glass, not a guess well inside it.
    const std::string oneMore(statusLineColumns + 1, 'W');
    const Box wider = boxOf(sceneText(mono, statusSize, statusPosition, oneMore).getGlobalBounds());
    EXPECT_TRUE(findPixelOffGlass(panel, wider, x, y)) << statusLineColumns + 1 << " columns still fit: " << describe(wider);
}

}  // namespace
