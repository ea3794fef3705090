// The press and status steps on the real objects: a Serial_win that finds no port and, for
// presses, a window on the X display the tests run with.
#include <gtest/gtest.h>

#include <SFML/Window/Mouse.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame_steps.hpp"
#include "panel_controls.hpp"
#include "serial_win.hpp"
#include "sfml_compat.hpp"

namespace {

// A Serial_win that looks for ports in empty folders, so it holds only the placeholder entry.
class NoPortSerial {
public:
    NoPortSerial()
        : root(std::filesystem::temp_directory_path() /
               ("tqr350-panel-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
        std::filesystem::create_directories(root / "sys");
        std::filesystem::create_directories(root / "dev");
    }
    ~NoPortSerial() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Serial_win& get() { return serial; }

private:
    std::filesystem::path root;
    Serial_win serial{serial_io::PortLocations{(root / "sys").string(), (root / "dev").string()}};
};

TEST(StatusStep, ShowsThePlaceholderAndClampsTheSelection) {
    NoPortSerial serial;
    sf::Font font;
    sf::Text statusText = sfml_compat::makeText(font);
    sf::Text readoutText = sfml_compat::makeText(font);
    readoutText.setString("C1  1.500\r\n");
    std::string selectedPortName = "COM9";
    selectedPortIndex = 7;

    runStatusStep(serial.get(), statusText, readoutText, selectedPortName);

    EXPECT_EQ(statusText.getString().toAnsiString(), "- : No Serial port available\r\n\r\nConnect to: -");
    EXPECT_EQ(readoutText.getString().toAnsiString(), "");
    EXPECT_EQ(selectedPortName, "-");
    EXPECT_EQ(selectedPortIndex, 0);
}

class PressStep : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        sfml_compat::openWindow(window, 829, 603, 32, "press step");
        selectedPortIndex = 0;
    }
    void TearDown() override {
        if (window.isOpen()) window.close();
    }

    // Moves the cursor to the window pixel and handles one press there.
    void pressAt(sf::Vector2i pixel) {
        sf::Mouse::setPosition(pixel, window);
        runPressStep(serial.get(), window, selectedPortName, displayOn);
    }

    NoPortSerial serial;
    sf::RenderWindow window;
    std::string selectedPortName = "-";
    bool displayOn = true;
};

TEST_F(PressStep, ActsOnTheKeyUnderTheCursor) {
    struct Case {
        sf::Vector2i pixel;
        std::int32_t index;
        bool displayOn;
    };
    const Case presses[] = {
        {{660, 35}, 0, false},   // display button
        {{400, 490}, 1, false},  // pad down
        {{470, 460}, 2, false},  // right key
        {{100, 100}, 2, false},  // no key
        {{375, 460}, 1, false},  // pad left
        {{680, 45}, 1, true},    // display button, last pixel
        {{681, 45}, 1, true},    // just right of it
        {{395, 430}, 0, true},   // pad up
        {{395, 430}, 0, true},   // pad up again: stays at 0
    };
    for (const Case& press : presses) {
        pressAt(press.pixel);
        EXPECT_EQ(selectedPortIndex, press.index) << press.pixel.x << "," << press.pixel.y;
        EXPECT_EQ(displayOn, press.displayOn) << press.pixel.x << "," << press.pixel.y;
    }
}

}  // namespace
