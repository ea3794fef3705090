// A portless source's link (a replay, a subscription) feeding the real measures: each open is a
// connection of its own with its statistics lines at the close, the kept statistics start
// afresh with it, the limits watch every reading, and the outlets, the glass and the measures
// take each reading in a port's order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "measure/limit_band.hpp"
#include "sources/portless_link.hpp"
#include "measure/reading_measures.hpp"

namespace {

CompleteReading reading(std::int32_t c1, std::int32_t c2, std::int32_t c3, std::int32_t c4) {
    CompleteReading made;
    made.hundredths = {c1, c2, c3, c4};
    return made;
}

// The link wired to real measures, as the program wires it, with what each part saw in order.
class PortlessLinkTest : public testing::Test {
protected:
    PortlessLinkTest() : measures(parseLimits({"C1=:0.54"}).limits, console) {}

    PortlessOutputs outputs() {
        PortlessOutputs made;
        made.linkName = "bench.csv";
        made.taker = [this](const CompleteReading& taken) {
            events.push_back("outlet " + std::to_string(taken.hundredths[0]));
        };
        made.watcher = [this](const ReadResult& read, const ReadingsOfRead& taken) {
            measures.takeRead(read, taken, "bench.csv");
            events.push_back("measured");
        };
        made.linkChanged = [this](const std::string& name) {
            events.push_back("link '" + name + "'");
            if (name.empty()) measures.portClosed("bench.csv");
        };
        return made;
    }

    ReadWatcher glass() {
        return [this](const ReadResult& read, const ReadingsOfRead& taken) {
            ASSERT_TRUE(taken.readout.has_value());
            events.push_back(std::string(read.firstSinceConnect ? "first " : "") + "glass " +
                             std::to_string(*(*taken.readout)[0]));
        };
    }

    std::ostringstream console;
    ReadingMeasures measures;
    std::vector<std::string> events;
};

TEST_F(PortlessLinkTest, EachOpenIsAConnectionWithItsOwnStatistics) {
    PortlessLink link(outputs());
    link.open();
    link.take(reading(53, 210, -115, 115), glass());
    link.take(reading(55, 211, -116, 114), glass());
    link.close();
    link.close();  // a second close says nothing more
    EXPECT_EQ(console.str(),
              "C1 above 0.54 V: 0.55 V\n"
              "Statistics bench.csv C1: n 2, min 0.53, max 0.55, avg 0.540, sd 0.014, pp 0.02 V\n"
              "Statistics bench.csv C2: n 2, min 2.10, max 2.11, avg 2.105, sd 0.007, pp 0.01 V\n"
              "Statistics bench.csv C3: n 2, min -1.16, max -1.15, avg -1.155, sd 0.007, pp 0.01 V\n"
              "Statistics bench.csv C4: n 2, min 1.14, max 1.15, avg 1.145, sd 0.007, pp 0.01 V\n");
    EXPECT_EQ(measures.kept()[0].count(), 2u);
    EXPECT_EQ(events, (std::vector<std::string>{"link 'bench.csv'", "outlet 53", "first glass 53", "measured",
                                                 "outlet 55", "glass 55", "measured", "link ''"}));

    // Played again: the kept statistics start afresh, as at a port's connect.
    console.str("");
    events.clear();
    link.open();
    link.take(reading(53, 210, -115, 115), glass());
    EXPECT_EQ(measures.kept()[0].count(), 1u);
    link.close();
    EXPECT_NE(console.str().find("Statistics bench.csv C1: n 1, min 0.53, max 0.53, avg 0.530"), std::string::npos)
        << console.str();
    EXPECT_EQ(events.front(), "link 'bench.csv'");
    EXPECT_EQ(events[2], "first glass 53");
}

TEST_F(PortlessLinkTest, AReadingWhileClosedOpensTheLinkFirst) {
    PortlessLink link(outputs());
    link.take(reading(53, 210, -115, 115), glass());
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"link 'bench.csv'", "outlet 53", "first glass 53", "measured"}));
    // Open again while open: the first connection is closed with its statistics first.
    link.open();
    EXPECT_NE(console.str().find("Statistics bench.csv C1: n 1,"), std::string::npos) << console.str();
    link.close();
}

}  // namespace
