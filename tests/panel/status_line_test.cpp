/*
 * Checks the status line that buildStatusLine makes from a port list, a selected index and
 * optional notices. One call yields two renderings: text, which keeps the port strings as given
 * and ends lines with CRLF, and glassText, which holds code points cut to 50 columns. The selected
 * name and index are checked apart from both, because what is drawn may be shortened while what is
 * connected to may not. wrapToGlass and decodeUtf8 also have tables of their own, so a fault in
 * wrapping or decoding shows without a whole status line around it.
 */
#include "panel/status_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "panel/glass_text.hpp"

namespace {

// Pairs of name and description. The last valid index is 2, and the clamping cases below count on
// that.
const PortList threePorts{{"COM3", "USB Serial Port (COM3)"},
                          {"COM4", "Prolific USB-to-Serial Comm Port (COM4)"},
                          {"ttyUSB0", "FT232R USB UART (ttyUSB0)"}};

TEST(BuildStatusLine, OneEntry) {
    const StatusLine line = buildStatusLine({{"COM3", "USB Serial Port (COM3)"}}, 0);
    EXPECT_EQ(line.text, "COM3 : USB Serial Port (COM3)\r\n\r\nConnect to: COM3");
    EXPECT_EQ(line.selectedPortName, "COM3");
}

// The placeholder goes through like a real port: its "-" comes back as selectedPortName just as
// COM3 does above.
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
    // With three ports, an index above 2 becomes 2 and one below 0 becomes 0. The two INT32
    // extremes would expose a clamp that overflows on the way.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{10, 2}, Case{-1, 0}, Case{INT32_MAX, 2},
                         Case{INT32_MIN, 0}}) {
        const StatusLine line = buildStatusLine(threePorts, c.index);
        EXPECT_EQ(line.selectedIndex, c.clamped) << "index " << c.index;
        EXPECT_EQ(line.selectedPortName, threePorts[static_cast<std::size_t>(c.clamped)].first);
    }
}

TEST(BuildStatusLine, NoticesFollowTheConnectLineWrappedToTheGlass) {
    const StatusLine line = buildStatusLine(
        threePorts, 2, {"Cannot open ttyUSB0: permission denied (join the dialout group)", "Waiting for ttyUSB0"});
    EXPECT_EQ(line.selectedPortName, "ttyUSB0");
    // The first line has 48 characters; a space and "dialout" would make 56, past the 50 columns,
    // so the break falls before that word.
    const std::string tail = "Connect to: ttyUSB0\r\n"
                             "Cannot open ttyUSB0: permission denied (join the\r\n"
                             "dialout group)\r\n"
                             "Waiting for ttyUSB0";
    // Guards the subtraction below, which is unsigned and would wrap round if the text were
    // shorter than the tail.
    ASSERT_GE(line.text.size(), tail.size());
    EXPECT_EQ(line.text.substr(line.text.size() - tail.size()), tail);

    // A word wider than the glass stays on its own line, cut there.
    const std::string longName(60, 'x');
    const StatusLine cut = buildStatusLine(threePorts, 0, {"Waiting for " + longName});
    // In text the long word moves to its own line but keeps all 60 characters.
    EXPECT_NE(cut.text.find("\r\nWaiting for\r\n" + longName), std::string::npos);
    // The notice comes last, so what follows the final line feed is the long word, shown as 49
    // characters and the ellipsis: 50 columns.
    const std::u32string glassTail = cut.glassText.substr(cut.glassText.rfind(U'\n') + 1);
    EXPECT_EQ(glassTail, std::u32string(49, U'x') + ellipsis);
}

TEST(WrapToGlass, LongMessagesKeepTheirReasonOverSeveralLines) {
    struct Case {
        std::string text;
        std::u32string glass;
    };
    // Line breaks come out as a bare "\n", and blank lines already in the message survive. A
    // 50-letter word fits exactly; one of 51 keeps 49 letters and gives the last column to the
    // ellipsis.
    const Case cases[] = {
        {"The broker is away: cannot connect to the broker at broker.lab.example:8883: Connection refused; retrying",
         U"The broker is away: cannot connect to the broker\n"
         U"at broker.lab.example:8883: Connection refused;\n"
         U"retrying"},
        {"short\n\nlines stay", U"short\n\nlines stay"},
        {std::string(50, 'y'), std::u32string(50, U'y')},
        {"a " + std::string(51, 'z'), U"a\n" + std::u32string(49, U'z') + ellipsis},
        {"", U""},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapToGlass(c.text, statusLineColumns), c.glass) << c.text;
}

TEST(BuildStatusLine, EmptyListSelectsNothing) {
    const StatusLine line = buildStatusLine({}, 4);
    EXPECT_EQ(line.text, "\r\nConnect to: ");
    EXPECT_EQ(line.selectedPortName, "");
    // Index 0 is also what an empty list gives for a request of 4, so the index alone does not
    // prove that a port is selected; the empty name does.
    EXPECT_EQ(line.selectedIndex, 0);
}

TEST(DecodeUtf8, GivesOneReplacementForEachBadSequence) {
    const std::u32string bad(1, replacementCharacter);
    // A valid beginning that is cut short counts as one bad sequence: E2 82 before "A" gives one
    // replacement. Bytes that can't begin or continue a valid sequence count singly, so F4 90 80
    // 80 gives four. Some literals are split before "A" because a hex escape would otherwise take
    // that letter as another digit.
    const struct {
        std::string bytes;
        std::u32string text;
    } cases[] = {
        {"", U""},
        {"A\xC3\xA9", U"A\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xFF", bad},                                 // a byte no sequence has
        {"\x80" "A", bad + U"A"},                      // a stray continuation byte
        {"x\xC3", U"x" + bad},                         // cut short at the end
        {"\xE2\x82" "A", bad + U"A"},                  // cut short by the next character
        {"\xC0\xAF", bad + bad},                       // overlong
        {"\xE0\x80\x80", bad + bad + bad},             // overlong
        {"\xED\xA0\x80", bad + bad + bad},             // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.text) << '"' << c.bytes << '"';
}

// "ttyUSB0 : " takes 10 of the 50 columns, which leaves 40 for the description.
TEST(BuildStatusLine, GlassTextDecodesDeviceTextAndCutsEachLineToTheGlass) {
    const std::u32string cut(1, ellipsis);
    // The closing "\r" takes no column. Control characters become one replacement each, also
    // U+009B, which arrives as the two bytes C2 9B; the printable "[2J" after the escape stays.
    const struct {
        const char* name;
        std::string description;
        std::u32string glassLine;  // the port's line as the glass shows it, without "\n"
    } cases[] = {
        {"ASCII", "USB Serial Port (ttyUSB0)", U"ttyUSB0 : USB Serial Port (ttyUSB0)\r"},
        {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC (ttyUSB0)", U"ttyUSB0 : Caf\u00E9 \u20AC (ttyUSB0)\r"},
        {"not UTF-8", "Caf\xE9 (ttyUSB0)", U"ttyUSB0 : Caf\uFFFD (ttyUSB0)\r"},
        {"control characters", "a\tb\x1B[2Jc\x7F\xC2\x9B", U"ttyUSB0 : a\uFFFDb\uFFFD[2Jc\uFFFD\uFFFD\r"},
        {"exactly full", std::string(40, 'x'), U"ttyUSB0 : " + std::u32string(40, U'x') + U"\r"},
        {"one too many", std::string(41, 'x'), U"ttyUSB0 : " + std::u32string(39, U'x') + cut + U"\r"},
        {"255 bytes", std::string(255, 'x'), U"ttyUSB0 : " + std::u32string(39, U'x') + cut + U"\r"},
        // Columns are characters, not bytes: forty two-byte letters fit.
        {"full of two-byte letters", [] {
             std::string text;
             for (int i = 0; i < 40; ++i) text += "\xC3\xA9";
             return text;
         }(),
         U"ttyUSB0 : " + std::u32string(40, U'\u00E9') + U"\r"},
    };
    for (const auto& c : cases) {
        const StatusLine line = buildStatusLine({{"ttyUSB0", c.description}}, 0);
        EXPECT_EQ(line.glassText, c.glassLine + U"\n\r\nConnect to: ttyUSB0") << c.name;
        // The raw bytes, invalid ones included, must pass into text untouched; replacement and
        // cutting belong to glassText.
        EXPECT_EQ(line.text, "ttyUSB0 : " + c.description + "\r\n\r\nConnect to: ttyUSB0") << c.name;
    }
}

TEST(BuildStatusLine, ALongPortNameIsCutOnTheGlassButConnectsWhole) {
    const std::string name(60, 'n');
    const StatusLine line = buildStatusLine({{name, "d"}}, 0);
    // The name alone overfills the first line, so the description vanishes. "Connect to: " takes
    // 12 columns, leaving 37 letters and the ellipsis to make 50.
    EXPECT_EQ(line.glassText, std::u32string(49, U'n') + ellipsis + U"\r\n\r\nConnect to: " +
                                  std::u32string(37, U'n') + ellipsis);
    EXPECT_EQ(line.selectedPortName, name);
}

}  // namespace
