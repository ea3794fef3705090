// The press and key steps on a real window of the X display the tests run with: presses that
// follow the picture when the window is resized, keyboard keys, and the POWER switch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SFML/Window/Mouse.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "panel/panel_controls.hpp"
#include "serial/port_keeper.hpp"
#include "serial/serial_win.hpp"
#include "panel/sfml_compat.hpp"
#include "wait_until.hpp"

namespace {

namespace fs = std::filesystem;

class PanelInput : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        fs::create_directories(root / "sys");
        fs::create_directories(root / "dev");
        serial = std::make_unique<Serial_win>(serial_io::PortLocations{(root / "sys").string(), (root / "dev").string()});
        keeper = std::make_unique<PortKeeper>(*serial);
        sfml_compat::openWindow(window, 829, 603, 32, "panel input");
        window.setPosition({0, 0});
        selectedPortIndex = 0;
        ASSERT_TRUE(resizedTo({829, 603}));
    }
    void TearDown() override {
        if (window.isOpen()) window.close();
        keeper.reset();
        serial.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Resizes the window and waits until the window system has done it.
    bool resizedTo(sf::Vector2u size) {
        window.setSize(size);
        return waitUntil([&] {
            sfml_compat::WindowEvent ignored{};
            while (sfml_compat::pollEvent(window, ignored)) {
            }
            return window.getSize() == size;
        });
    }

    // Presses at the point of the panel picture that lies under this window pixel.
    testing::AssertionResult pressAt(sf::Vector2i pixel) {
        sf::Mouse::setPosition(pixel, window);
        if (!waitUntil([&] { return sf::Mouse::getPosition(window) == pixel; }))
            return testing::AssertionFailure() << "the cursor does not reach " << pixel.x << "," << pixel.y;
        runPressStep(*keeper, window, selectedPortName, displayOn);
        return testing::AssertionSuccess();
    }

    void key(sfml_compat::KeyboardKey key, bool control = false, bool repeated = false) {
        runKeyStep(*keeper, window, selectedPortName, displayOn, sfml_compat::KeyStroke{key, control, false}, repeated);
    }

    fs::path root = fs::temp_directory_path() / ("tqr350-input-" + std::to_string(::getpid()));
    std::unique_ptr<Serial_win> serial;  // finds no port: only the placeholder entry
    std::unique_ptr<PortKeeper> keeper;
    sf::RenderWindow window;
    std::string selectedPortName = "-";
    bool displayOn = true;
};

// The picture stretches with the window; a press on a key as drawn acts on that key, and a
// press at the key's first pixel offset, where the key is no longer drawn, does not.
TEST_F(PanelInput, PressesFollowTheKeysOfAResizedWindow) {
    for (const float scale : {0.5f, 2.f, 1.5f}) {
        SCOPED_TRACE(scale);
        const sf::Vector2u size{static_cast<unsigned>(829 * scale), static_cast<unsigned>(603 * scale)};
        ASSERT_TRUE(resizedTo(size));
        const auto drawnAt = [scale](int x, int y) {
            return sf::Vector2i{static_cast<int>(x * scale), static_cast<int>(y * scale)};
        };
        const bool before = displayOn;
        ASSERT_TRUE(pressAt(drawnAt(661, 36)));  // DISPLAY
        EXPECT_EQ(displayOn, !before);
        ASSERT_TRUE(pressAt(drawnAt(410, 497)));  // NEXT, the cross's lower key
        EXPECT_EQ(selectedPortIndex, 1);
        ASSERT_TRUE(pressAt(drawnAt(410, 442)));  // PREV, its upper key
        EXPECT_EQ(selectedPortIndex, 0);
        if (scale > 1) {
            ASSERT_TRUE(pressAt({661, 36}));  // where DISPLAY was at the first size
            EXPECT_EQ(displayOn, !before);
        }
    }
}

TEST_F(PanelInput, KeyboardKeysActAsTheirPanelKeysAndOnlyTheSteppingKeysRepeat) {
    using K = sfml_compat::KeyboardKey;
    key(K::Down);
    key(K::Right, false, true);  // a repeat steps on
    EXPECT_EQ(selectedPortIndex, 2);
    key(K::Up);
    key(K::Left, false, true);
    key(K::Left, false, true);
    EXPECT_EQ(selectedPortIndex, 0);

    key(K::D);
    EXPECT_FALSE(displayOn);
    key(K::D, false, true);  // holding D does not flicker the display
    EXPECT_FALSE(displayOn);
    key(K::D, true);  // Control+D is no key of the panel
    EXPECT_FALSE(displayOn);
    key(K::Escape);  // DISCONNECT with no port open: nothing
    EXPECT_FALSE(serial->isConnected());

    key(K::Q);
    EXPECT_TRUE(window.isOpen());
    key(K::Q, true);
    EXPECT_FALSE(window.isOpen());
}

TEST_F(PanelInput, ThePowerSwitchClosesTheWindow) {
    ASSERT_TRUE(pressAt({92, 470}));
    EXPECT_FALSE(window.isOpen());
}

}  // namespace
