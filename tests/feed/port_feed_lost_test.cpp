// The port's feed on a real pseudo-terminal: the readings of the read that found the port lost
// reach the outlets as that port's, before they hear of its close.
#include "feed/port_feed.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "feed/reading_fan_out.hpp"
#include "outlets/reading_outlet.hpp"
#include "prepared_port.hpp"
#include "serial/serial_win.hpp"
#include "wait_until.hpp"

namespace {

using namespace serial_test;

// Notes each reading with the port the outlet holds for it at that moment.
class PortOfEachReading : public ReadingOutlet {
public:
    explicit PortOfEachReading(std::vector<std::string>& noted) : notes(noted) {}
    void take(const CompleteReading& reading) override {
        notes.push_back(std::to_string(reading.hundredths[0]) + " of '" + port + "'");
    }
    void portChanged(const std::string& portName) override {
        port = portName;
        notes.push_back("port '" + portName + "'");
    }

private:
    std::vector<std::string>& notes;
    std::string port;
};

TEST(PortFeedLost, TheLastReadingsOfALostPortAreItsOwn) {
    PreparedPort port;
    ConsoleCapture console;
    std::ostringstream lines;
    std::vector<std::string> notes;
    Serial_win serial{port.locations()};
    ReadingFanOut fanOut({}, lines);
    fanOut.add(std::make_unique<PortOfEachReading>(notes));
    tellFanOutOfPorts(serial, fanOut);
    {
        PortFeed feed(serial, fanOut);
        feed.keeper().connect(PreparedPort::portName);
        ASSERT_TRUE(serial.isConnected()) << console.takeOut();
        port.send("\n");  // ends the clearing read
        ASSERT_TRUE(waitUntil([&] {
            feed.handOutFinishedReads();
            return console.takeOut().find("Serial_win::clear()") != std::string::npos;
        }));
        // A burst, then the instrument's end at once: the burst's read and the read that finds
        // the port gone are taken together, as a busy frame takes them.
        port.send("A 0.53\r\nB 2.10\r\nC -1.15\r\nD 1.15\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        port.unplug();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(waitUntil([&] {
            feed.handOutFinishedReads();
            return !serial.isConnected();
        }));
        feed.end();
    }
    serial.setPortNotice({});
    serial.setCloseNotice({});
    EXPECT_EQ(notes, (std::vector<std::string>{"port 'ttyUSB0'", "53 of 'ttyUSB0'", "port ''"}));
}

}  // namespace
