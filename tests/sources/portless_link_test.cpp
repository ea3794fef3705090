// A portless source's link (a replay, a subscription) feeding the real fan-out: each open is a
// connection of its own with its statistics lines at the close, the kept statistics start
// afresh with it, the limits watch every reading, and the outlets, the glass and the measures
// take each reading in a port's order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "feed/reading_fan_out.hpp"
#include "measure/limit_band.hpp"
#include "measure/limit_watch.hpp"
#include "sources/portless_link.hpp"

namespace {

CompleteReading reading(std::int32_t c1, std::int32_t c2, std::int32_t c3, std::int32_t c4) {
    CompleteReading made;
    made.hundredths = {c1, c2, c3, c4};
    return made;
}

// An outlet that notes what it is told.
class NotingOutlet : public ReadingOutlet {
public:
    explicit NotingOutlet(std::vector<std::string>& noted) : events(noted) {}
    void take(const CompleteReading& taken) override { events.push_back("outlet " + std::to_string(taken.hundredths[0])); }
    void channelsRead(const ChannelReadout&) override { events.push_back("channels"); }
    void portChanged(const std::string& name) override { events.push_back("link '" + name + "'"); }
    void limitChanged(const LimitChange& change) override { events.push_back("limit C" + std::to_string(change.channel + 1)); }

private:
    std::vector<std::string>& events;
};

// The link wired to the real fan-out, as the program wires it, with what each part saw in
// order: the measures show in the limit they watch (C1 at most 0.54) and in their statistics.
class PortlessLinkTest : public testing::Test {
protected:
    PortlessLinkTest() : fanOut(parseLimits({"C1=:0.54"}).limits, console) {
        fanOut.add(std::make_unique<NotingOutlet>(events));
        fanOut.followOnGlass([this](const ReadResult& read, const ReadingsOfRead& taken) {
            ASSERT_TRUE(taken.readout.has_value());
            events.push_back(std::string(read.firstSinceConnect ? "first " : "") + "glass " +
                             std::to_string(*(*taken.readout)[0]));
        });
    }

    std::ostringstream console;
    std::vector<std::string> events;
    ReadingFanOut fanOut;
    ReadingMeasures& measures = fanOut.measures();
};

TEST_F(PortlessLinkTest, EachOpenIsAConnectionWithItsOwnStatistics) {
    PortlessLink link("bench.csv", fanOut);
    link.open();
    link.take(reading(53, 210, -115, 115));
    link.take(reading(55, 211, -116, 114));
    link.close();
    link.close();  // a second close says nothing more
    EXPECT_EQ(console.str(),
              "C1 above 0.54 V: 0.55 V\n"
              "Statistics bench.csv C1: n 2, min 0.53, max 0.55, avg 0.540, sd 0.014, pp 0.02 V\n"
              "Statistics bench.csv C2: n 2, min 2.10, max 2.11, avg 2.105, sd 0.007, pp 0.01 V\n"
              "Statistics bench.csv C3: n 2, min -1.16, max -1.15, avg -1.155, sd 0.007, pp 0.01 V\n"
              "Statistics bench.csv C4: n 2, min 1.14, max 1.15, avg 1.145, sd 0.007, pp 0.01 V\n");
    EXPECT_EQ(measures.kept()[0].count(), 2u);
    // A link's readings are no port's channels: no "channels".
    EXPECT_EQ(events, (std::vector<std::string>{"link 'bench.csv'", "outlet 53", "first glass 53", "outlet 55",
                                                 "glass 55", "limit C1", "link ''"}));

    // Played again: the kept statistics start afresh, as at a port's connect.
    console.str("");
    events.clear();
    link.open();
    link.take(reading(53, 210, -115, 115));
    EXPECT_EQ(measures.kept()[0].count(), 1u);
    link.close();
    EXPECT_NE(console.str().find("Statistics bench.csv C1: n 1, min 0.53, max 0.53, avg 0.530"), std::string::npos)
        << console.str();
    EXPECT_EQ(events.front(), "link 'bench.csv'");
    EXPECT_EQ(events[2], "first glass 53");
}

TEST_F(PortlessLinkTest, AReadingWhileClosedOpensTheLinkFirst) {
    PortlessLink link("bench.csv", fanOut);
    link.take(reading(53, 210, -115, 115));
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"link 'bench.csv'", "outlet 53", "first glass 53"}));
    // Open again while open: the first connection is closed with its statistics first.
    link.open();
    EXPECT_NE(console.str().find("Statistics bench.csv C1: n 1,"), std::string::npos) << console.str();
    link.close();
}

}  // namespace
