/*
 * Pins down the text and the selection that buildStatusLine derives from a port list and an index.
 * Each entry becomes a "name : description" line ending in CRLF; a blank line and "Connect to: "
 * with the selected name follow, with no line end after it. An index outside the list moves to the
 * nearest end, and the result carries the index actually used.
 */
#include "status_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

const PortList threePorts{{"COM3", "USB Serial Port (COM3)"},
                          {"COM4", "Prolific USB-to-Serial Comm Port (COM4)"},
                          {"ttyUSB0", "FT232R USB UART (ttyUSB0)"}};

TEST(BuildStatusLine, OneEntry) {
    const StatusLine line = buildStatusLine({{"COM3", "USB Serial Port (COM3)"}}, 0);
    EXPECT_EQ(line.text, "COM3 : USB Serial Port (COM3)\r\n\r\nConnect to: COM3");
    EXPECT_EQ(line.selectedPortName, "COM3");
}

TEST(BuildStatusLine, PlaceholderEntry) {
    const StatusLine line = buildStatusLine({{"-", "No Serial port available"}}, 0);
    EXPECT_EQ(line.text, "- : No Serial port available\r\n\r\nConnect to: -");
    EXPECT_EQ(line.selectedPortName, "-");
}

TEST(BuildStatusLine, ListsEveryEntryAndNamesTheSelectedOne) {
    const StatusLine line = buildStatusLine(threePorts, 2);
    EXPECT_EQ(line.text,
              "COM3 : USB Serial Port (COM3)\r\n"
              "COM4 : Prolific USB-to-Serial Comm Port (COM4)\r\n"
              "ttyUSB0 : FT232R USB UART (ttyUSB0)\r\n"
              "\r\n"
              "Connect to: ttyUSB0");
    EXPECT_EQ(line.selectedPortName, "ttyUSB0");
    EXPECT_EQ(line.selectedIndex, 2);
}

TEST(BuildStatusLine, KeepsTheSelectionInsideTheList) {
    struct Case {
        std::int32_t index;
        std::int32_t clamped;
    };
    // Three entries make 0 to 2 the valid indexes, so 3, 10 and INT32_MAX come back as 2, while -1
    // and INT32_MIN come back as 0.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{10, 2}, Case{-1, 0}, Case{INT32_MAX, 2},
                         Case{INT32_MIN, 0}}) {
        const StatusLine line = buildStatusLine(threePorts, c.index);
        EXPECT_EQ(line.selectedIndex, c.clamped) << "index " << c.index;
        EXPECT_EQ(line.selectedPortName, threePorts[static_cast<std::size_t>(c.clamped)].first);
    }
}

// An empty list has no last index to clamp to, so 4 comes back as 0 with an empty name.
TEST(BuildStatusLine, EmptyListSelectsNothing) {
    const StatusLine line = buildStatusLine({}, 4);
    EXPECT_EQ(line.text, "\r\nConnect to: ");
    EXPECT_EQ(line.selectedPortName, "");
    EXPECT_EQ(line.selectedIndex, 0);
}

}  // namespace
