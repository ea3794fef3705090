// The press and status steps on the real objects: a Serial_win that finds no port and, for
// presses, a window on the X display the tests run with.
#include <gtest/gtest.h>

#include <SFML/Window/Mouse.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sources/serial_frame_steps.hpp"
#include "panel/panel_controls.hpp"
#include "readings/reading_assembler.hpp"
#include "outlets/csv/reading_recorder.hpp"
#include "serial/port_keeper.hpp"
#include "serial/serial_win.hpp"
#include "panel/sfml_compat.hpp"

namespace {

// A Serial_win that looks for ports in empty folders, so it holds only the placeholder entry,
// and its keeper.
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
    PortKeeper& get() { return keeper; }

private:
    std::filesystem::path root;
    Serial_win serial{serial_io::PortLocations{(root / "sys").string(), (root / "dev").string()}};
    PortKeeper keeper{serial};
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

// A read that completes two readings: the readout shows the last, the recorder gets both in
// order; a read that brings none leaves both alone, and silence shows dashes.
TEST(TakeRead, ShowsTheLastReadingAndRecordsEveryOne) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("tqr350-take-read-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".csv");
    std::filesystem::remove(log);
    std::ostringstream console;
    std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
    {
        ReadingRecorder recorder;
        std::string problem;
        ASSERT_TRUE(recorder.start(log.string(), problem)) << problem;
        const ReadingTaker toRecorder = [&recorder](const CompleteReading& reading) { recorder.record(reading); };
        ReadingAssembler assembler;
        sf::Font font;
        sf::Text readoutText = sfml_compat::makeText(font);
        const auto read = [](const std::string& bytes) {
            return ReadResult{std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())};
        };

        takeRead(read("A 0.53\r\nB 1.05\r\nC 2.10\r\nD -0.59\r\nC1 1.15\r\nC2 2\r\nC3 3\r\nC4 4\r\nA 9"),
                 assembler, readoutText, toRecorder);
        EXPECT_EQ(readoutText.getString().toAnsiString(), "C1  1.150\r\nC2  2.000\r\nC3  3.000\r\nC4  4.000\r\n");
        takeRead(read(".99\r\nB 1\r\n"), assembler, readoutText, toRecorder);
        EXPECT_EQ(readoutText.getString().toAnsiString(), "C1  1.150\r\nC2  2.000\r\nC3  3.000\r\nC4  4.000\r\n");
        takeRead(ReadResult{}, assembler, readoutText, toRecorder);
        EXPECT_EQ(readoutText.getString().toAnsiString(), "C1 --.---\r\nC2 --.---\r\nC3 --.---\r\nC4 --.---\r\n");
    }
    std::cout.rdbuf(previous);
    std::ifstream in(log, std::ios::binary);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(log);
    std::istringstream lines(rows);
    std::vector<std::string> values;
    for (std::string line; std::getline(lines, line);) values.push_back(line.substr(line.find(',') + 1));
    EXPECT_EQ(values, (std::vector<std::string>{"C1,C2,C3,C4", "0.53,1.05,2.10,-0.59", "1.15,2.00,3.00,4.00"}));
}

TEST(StatusStep, AConnectWithNoPortListedSaysSoUnderTheList) {
    NoPortSerial serial;
    sf::Font font;
    sf::Text statusText = sfml_compat::makeText(font);
    sf::Text readoutText = sfml_compat::makeText(font);
    std::string selectedPortName;
    selectedPortIndex = 0;

    serial.get().connect("-");
    runStatusStep(serial.get(), statusText, readoutText, selectedPortName);

    EXPECT_FALSE(serial.get().isConnected());
    EXPECT_EQ(statusText.getString().toAnsiString(),
              "- : No Serial port available\r\n\r\nConnect to: -\r\nNo port to connect to");
}

// Polls the condition until it holds or five seconds have passed; says whether it held.
template <typename Condition>
bool waitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class PressStep : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        sfml_compat::openWindow(window, 829, 603, 32, "press step");
        selectedPortIndex = 0;
        // The cursor reaches only the part of the window that is on the screen.
        ASSERT_TRUE(waitUntil([this] { return wholeOnScreen(); }))
            << "the window stays at " << window.getPosition().x << "," << window.getPosition().y
            << ", not wholly on the " << sfml_compat::desktopSize().x << "x" << sfml_compat::desktopSize().y
            << " screen";
    }
    void TearDown() override {
        if (window.isOpen()) window.close();
    }

    bool wholeOnScreen() const {
        const sf::Vector2i topLeft = window.getPosition();
        const sf::Vector2i bottomRight = topLeft + sf::Vector2i(window.getSize());
        const sf::Vector2i screen = sfml_compat::desktopSize();
        return topLeft.x >= 0 && topLeft.y >= 0 && bottomRight.x <= screen.x && bottomRight.y <= screen.y;
    }

    // Moves the cursor to the window pixel and, once it is there, handles one press.
    testing::AssertionResult pressAt(sf::Vector2i pixel) {
        sf::Mouse::setPosition(pixel, window);
        if (!waitUntil([&] { return sf::Mouse::getPosition(window) == pixel; }))
            return testing::AssertionFailure() << "the cursor does not reach " << pixel.x << "," << pixel.y;
        runPressStep(serial.get(), window, selectedPortName, displayOn);
        return testing::AssertionSuccess();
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
        ASSERT_TRUE(pressAt(press.pixel));
        EXPECT_EQ(selectedPortIndex, press.index) << press.pixel.x << "," << press.pixel.y;
        EXPECT_EQ(displayOn, press.displayOn) << press.pixel.x << "," << press.pixel.y;
    }
}

}  // namespace
