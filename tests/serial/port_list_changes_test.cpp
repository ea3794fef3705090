// What a new port list means: the console lines for the ports that came and went, and where
// the selection goes.
#include "serial/port_list_changes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each entry pairs a port's name with its description. A removal line shows the name, an addition
// line the description.
const std::pair<std::string, std::string> usb0{"ttyUSB0", "FT232R USB UART (ttyUSB0)"};
const std::pair<std::string, std::string> usb1{"ttyUSB1", "CP2102 USB to UART (ttyUSB1)"};
const std::pair<std::string, std::string> acm0{"ttyACM0", "TQR350 (ttyACM0)"};

TEST(PortListChangeLines, NamesThePortsThatWentThenThoseThatCame) {
    // Entries are compared as whole pairs and counted, whatever their order. A changed description
    // thus reads as one port gone and another come, and losing one of two equal entries still
    // gives a line. The closing "No serial port" line appears when the list becomes empty, not
    // when it was empty before.
    const struct {
        const char* what;
        PortList before;
        PortList after;
        Lines lines;
    } cases[] = {
        {"no change", {usb0, usb1}, {usb0, usb1}, {}},
        {"same ports, other order", {usb0, usb1}, {usb1, usb0}, {}},
        {"one plugged in", {usb0}, {usb0, usb1}, {"Port added: CP2102 USB to UART (ttyUSB1)"}},
        {"first port of all", {}, {acm0}, {"Port added: TQR350 (ttyACM0)"}},
        {"one unplugged", {usb0, usb1}, {usb1}, {"Port removed: ttyUSB0"}},
        {"the last one unplugged", {usb0}, {}, {"Port removed: ttyUSB0", "No serial port in Vector."}},
        {"one out, another in", {usb0, usb1}, {usb1, acm0}, {"Port removed: ttyUSB0", "Port added: TQR350 (ttyACM0)"}},
        {"a new description under the same name",
         {usb0},
         {{"ttyUSB0", "TQR350 (ttyUSB0)"}},
         {"Port removed: ttyUSB0", "Port added: TQR350 (ttyUSB0)"}},
        {"one of two equal entries went", {usb0, usb0}, {usb0}, {"Port removed: ttyUSB0"}},
        {"nothing before and after", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(portListChangeLines(c.before, c.after), c.lines) << c.what;
}

TEST(PortListChangeLines, DeviceTextIsEscapedForTheTerminal) {
    // The bytes C2 9B are the UTF-8 form of a control character that can start a terminal sequence
    // just as ESC [ does, so they have to be escaped too.
    const PortList hostile{{"tty\x1b]0;x\x07", "Evil \x1b[2J\xc2\x9b (tty\x1b]0;x\x07)"}};
    EXPECT_EQ(portListChangeLines({}, hostile), Lines{"Port added: Evil \\x1B[2J\\xC2\\x9B (tty\\x1B]0;x\\x07)"});
    EXPECT_EQ(portListChangeLines(hostile, {}), (Lines{"Port removed: tty\\x1B]0;x\\x07", "No serial port in Vector."}));
}

TEST(SelectionAfterListChange, FollowsTheNameElseKeepsTheNearestIndex) {
    const PortList placeholder{{"-", "No Serial port available"}};
    // The name decides first, and among equal names the one closest to the old index wins. If the
    // name is gone, the index stays, so the port that followed moves into the selection; past the
    // end it drops to the last entry, as from 1 to 0 when one port is left.
    const struct {
        const char* what;
        PortList after;
        std::string selectedName;
        std::int32_t selectedIndex;
        std::int32_t expected;
    } cases[] = {
        {"a port came before the selected one", {acm0, usb0, usb1}, "ttyUSB1", 1, 2},
        {"a port before the selected one went", {usb1}, "ttyUSB1", 1, 0},
        {"the selected port went, one follows it", {usb0, acm0}, "ttyUSB1", 1, 1},
        {"the selected last port went", {usb0}, "ttyUSB1", 1, 0},
        {"every port went", placeholder, "ttyUSB1", 1, 0},
        {"the nearer of two equal names", {usb0, usb1, acm0, usb1}, "ttyUSB1", 3, 3},
        {"nothing was selected yet", {usb0, usb1}, "", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selectionAfterListChange(c.after, c.selectedName, c.selectedIndex, 10), c.expected) << c.what;
}

TEST(SelectionAfterListChange, StaysWithinTheEntriesAPressCanReach) {
    PortList many;
    // Fourteen entries have indices 0 to 13, but the last argument limits the result to 10. ttyS12
    // is found at 12 and held at 10, while ttyS9 is within reach and moves the selection from 10
    // to 9.
    for (int i = 0; i < 14; ++i) many.emplace_back("ttyS" + std::to_string(i), "Communications Port");
    EXPECT_EQ(selectionAfterListChange(many, "ttyS12", 10, 10), 10);  // pushed past the eleventh entry
    EXPECT_EQ(selectionAfterListChange(many, "ttyS9", 10, 10), 9);
}

}  // namespace
