// The press and status steps and the port feed on the real objects: a Serial_win that finds
// no port and, for presses, a window on the X display the tests run with.
#include <gtest/gtest.h>

#include <SFML/Window/Mouse.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sources/serial_frame_steps.hpp"
#include "feed/port_feed.hpp"
#include "feed/reading_fan_out.hpp"
#include "outlets/csv/recorder_outlet.hpp"
#include "outlets/reading_outlet.hpp"
#include "panel/panel_controls.hpp"
#include "panel/sfml_compat.hpp"
#include "readings/channel_readout.hpp"
#include "serial/port_keeper.hpp"
#include "serial/serial_win.hpp"
#include "wait_until.hpp"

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
    Serial_win& link() { return serial; }

private:
    std::filesystem::path root;
    Serial_win serial{serial_io::PortLocations{(root / "sys").string(), (root / "dev").string()}};
    PortKeeper keeper{serial};
};

// Notes the link's events the outlets hear, as texts.
class LinkNotes : public ReadingOutlet {
public:
    explicit LinkNotes(std::vector<std::string>& noted) : notes(noted) {}
    void take(const CompleteReading& /*reading*/) override {}
    void portChanged(const std::string& portName) override { notes.push_back("changed " + portName); }
    void portWaited(const std::string& portName) override { notes.push_back("waited " + portName); }
    void portWaitEnded(const std::string& portName) override { notes.push_back("wait ended " + portName); }

private:
    std::vector<std::string>& notes;
};

// The glass's text as the ASCII it is here.
std::string ascii(const std::u32string& text) { return std::string(text.begin(), text.end()); }

TEST(StatusStep, ShowsThePlaceholderAndClampsTheSelection) {
    NoPortSerial serial;
    GlassTexts glass;
    glass.readout = "C1  1.500\r\n";
    std::string selectedPortName = "COM9";
    selectedPortIndex = 7;

    runStatusStep(serial.get(), glass, selectedPortName);

    EXPECT_EQ(ascii(glass.status), "- : No Serial port available\r\n\r\nConnect to: -");
    EXPECT_EQ(glass.readout, "");
    EXPECT_EQ(selectedPortName, "-");
    EXPECT_EQ(selectedPortIndex, 0);
}

// A read that completes two readings: the readout shows the last, the recorder gets both in
// order; a read that brings none leaves both alone, and silence shows dashes.
TEST(PortFeedTake, ShowsTheLastReadingAndRecordsEveryOne) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("tqr350-take-read-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".csv");
    std::filesystem::remove(log);
    std::ostringstream console;
    std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
    {
        NoPortSerial serial;
        ReadingFanOut fanOut({}, console);
        auto recorder = std::make_unique<RecorderOutlet>(nullptr);
        ASSERT_TRUE(recorder->start(log.string()));
        fanOut.add(std::move(recorder));
        PortFeed feed(serial.link(), fanOut);
        const auto read = [](const std::string& bytes) {
            return ReadResult{std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())};
        };
        // The readout as the serial source keeps it: changed when a read changes it.
        std::string readoutText;
        const auto take = [&](const ReadResult& result) {
            if (const auto readout = feed.take(result)) readoutText = composeReadout(*readout);
        };

        take(read("A 0.53\r\nB 1.05\r\nC 2.10\r\nD -0.59\r\nC1 1.15\r\nC2 2\r\nC3 3\r\nC4 4\r\nA 9"));
        EXPECT_EQ(readoutText, "C1  1.150\r\nC2  2.000\r\nC3  3.000\r\nC4  4.000\r\n");
        take(read(".99\r\nB 1\r\n"));
        EXPECT_EQ(readoutText, "C1  1.150\r\nC2  2.000\r\nC3  3.000\r\nC4  4.000\r\n");
        take(ReadResult{});
        EXPECT_EQ(readoutText, "C1 --.---\r\nC2 --.---\r\nC3 --.---\r\nC4 --.---\r\n");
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

// A wait the user ends (DISCONNECT, or a connect to another port) reaches the outlets, so that
// the web view stops saying it waits.
TEST(PortFeedWait, TheOutletsHearOfAWaitAndOfItsEndByTheKeys) {
    std::ostringstream console;
    std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
    std::vector<std::string> notes;
    {
        NoPortSerial serial;
        ReadingFanOut fanOut({}, console);
        fanOut.add(std::make_unique<LinkNotes>(notes));
        PortFeed feed(serial.link(), fanOut);
        feed.start("ttyUSB0");  // not listed: waited for
        feed.keeper().disconnect();
        feed.keeper().disconnect();  // nothing left to end
        feed.keeper().connectOrWait("ttyUSB0");
        feed.keeper().connect("ttyACM3");  // fails, but the wait has ended
        feed.end();
    }
    std::cout.rdbuf(previous);
    EXPECT_EQ(notes, (std::vector<std::string>{"waited ttyUSB0", "wait ended ttyUSB0", "waited ttyUSB0",
                                               "wait ended ttyUSB0"}))
        << console.str();
}

TEST(StatusStep, AConnectWithNoPortListedSaysSoUnderTheList) {
    NoPortSerial serial;
    GlassTexts glass;
    std::string selectedPortName;
    selectedPortIndex = 0;

    serial.get().connect("-");
    runStatusStep(serial.get(), glass, selectedPortName);

    EXPECT_FALSE(serial.get().isConnected());
    EXPECT_EQ(ascii(glass.status),
              "- : No Serial port available\r\n\r\nConnect to: -\r\nNo port to connect to");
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
