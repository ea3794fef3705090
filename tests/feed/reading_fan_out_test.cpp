// The fan-out on the real measures (C1 at most 0.54): what each outlet, the glass and the
// measures are handed, and in which order, for a port's read and at the end.
#include "feed/reading_fan_out.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "measure/limit_watch.hpp"
#include "serial/port_types.hpp"

namespace {

class NotingOutlet : public ReadingOutlet {
public:
    NotingOutlet(std::string outletName, std::vector<std::string>& noted) : name(std::move(outletName)), events(noted) {}
    void take(const CompleteReading& reading) override { note("take " + std::to_string(reading.hundredths[0])); }
    void channelsRead(const ChannelReadout& reading) override {
        note("channels " + (reading[0] ? std::to_string(*reading[0]) : std::string("-")));
    }
    void portChanged(const std::string& portName) override { note("port '" + portName + "'"); }
    void limitChanged(const LimitChange& change) override { note("limit C" + std::to_string(change.channel + 1)); }
    void stop() override { note("stop"); }

private:
    void note(const std::string& what) { events.push_back(name + " " + what); }
    std::string name;
    std::vector<std::string>& events;
};

CompleteReading reading(std::int32_t c1) { return CompleteReading{{c1, 210, -115, 115}, {}}; }

class ReadingFanOutTest : public testing::Test {
protected:
    ReadingFanOutTest() : fanOut(parseLimits({"C1=:0.54"}).limits, console) {
        fanOut.add(std::make_unique<NotingOutlet>("first", events));
        fanOut.add(std::make_unique<NotingOutlet>("second", events));
        fanOut.followOnGlass([this](const ReadResult&, const ReadingsOfRead&) { events.push_back("glass"); });
    }

    std::ostringstream console;
    std::vector<std::string> events;
    ReadingFanOut fanOut;
};

// A read that completed 0.53 and 0.55 and finished a reading whose C1 could not be read: every
// reading to each outlet in turn, the glass, the channels, then the measures (the limit C1
// left goes back to the outlets).
TEST_F(ReadingFanOutTest, APortsReadGoesToTheOutletsTheGlassThenTheMeasures) {
    ReadResult read;
    read.firstSinceConnect = true;
    ReadingsOfRead taken;
    taken.readings = {reading(53), reading(55)};
    taken.finished = {ChannelReadout{53, 210, -115, 115}, ChannelReadout{55, 210, -115, 115},
                      ChannelReadout{std::nullopt, 210, -115, 115}};
    fanOut.portChanged("ttyUSB0");
    fanOut.takePortRead(read, taken, "ttyUSB0");
    fanOut.portChanged("");
    fanOut.portClosed("ttyUSB0");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "first port 'ttyUSB0'", "second port 'ttyUSB0'", "first take 53", "second take 53",
                          "first take 55", "second take 55", "glass", "first channels 53", "second channels 53",
                          "first channels 55", "second channels 55", "first channels -", "second channels -",
                          "first limit C1", "second limit C1", "first port ''", "second port ''"}));
    EXPECT_NE(console.str().find("C1 above 0.54 V: 0.55 V\n"), std::string::npos) << console.str();
    EXPECT_NE(console.str().find("Statistics ttyUSB0 C1: n 2, min 0.53, max 0.55"), std::string::npos)
        << console.str();
}

// The end stops each outlet once, in order; nothing reaches them after it.
TEST_F(ReadingFanOutTest, StopEndsEveryOutletOnce) {
    fanOut.stop();
    fanOut.stop();
    ReadingsOfRead taken;
    taken.readings = {reading(53)};
    fanOut.takePortRead(ReadResult{}, taken, "ttyUSB0");
    EXPECT_EQ(events, (std::vector<std::string>{"first stop", "second stop", "glass"}));
}

// A close that comes while the port's reads are taken reaches the outlets after the readings
// of the read that found the port lost (they are that port's), and before a port opened next.
TEST_F(ReadingFanOutTest, AClosedPortsLastReadingsAreStillItsOwn) {
    fanOut.portChanged("ttyUSB0");
    events.clear();
    fanOut.holdPortClose();
    fanOut.portChanged("");  // the lost read closed the port as it was taken
    ReadResult lost;
    lost.outcome = serial_io::ReadOutcome::portLost;
    ReadingsOfRead taken;
    taken.readings = {reading(53)};
    fanOut.takePortRead(lost, taken, "ttyUSB0");
    fanOut.releasePortClose();
    fanOut.releasePortClose();  // nothing held: nothing more
    fanOut.holdPortClose();
    fanOut.portChanged("");
    fanOut.portChanged("ttyUSB1");
    fanOut.releasePortClose();
    EXPECT_EQ(events, (std::vector<std::string>{"first take 53", "second take 53", "glass", "first port ''",
                                                "second port ''", "first port ''", "second port ''",
                                                "first port 'ttyUSB1'", "second port 'ttyUSB1'"}));
}

}  // namespace

// The setup view's replacement: the outlet taken out stops and takes nothing more; one added
// while a port is open hears of that port before its first reading.
TEST_F(ReadingFanOutTest, AnOutletReplacedWhileAPortIsOpen) {
    fanOut.portChanged("ttyUSB0");
    auto added = std::make_unique<NotingOutlet>("third", events);
    const ReadingOutlet* third = added.get();
    events.clear();
    fanOut.add(std::move(added));
    fanOut.remove(third);
    fanOut.remove(third);  // gone already: nothing
    ReadResult read;
    ReadingsOfRead taken;
    taken.readings = {reading(53)};
    fanOut.takePortRead(read, taken, "ttyUSB0");
    EXPECT_EQ(events, (std::vector<std::string>{"third port 'ttyUSB0'", "third stop", "first take 53",
                                                "second take 53", "glass"}));
}
