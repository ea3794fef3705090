// The status line: the ports listed, the one a connect will use, and what there is to say
// about the port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/port_types.hpp"

// The characters of one status line that fit on the display glass: the status font,
// DejaVuSansMono at size 16, is monospaced, and the line starts at x = 190.
inline constexpr std::size_t statusLineColumns = 50;

struct StatusLine {
    std::int32_t selectedIndex = 0;  // the selection, kept inside the list
    std::string selectedPortName;    // the name a connect will use
    std::string text;                // the status line's bytes, the device texts as they came
    std::u32string glassText;        // what the glass shows: text decoded, each line cut to fit
};

// One port's line: "name : description".
std::string portEntryLine(const std::string& name, const std::string& description);

// The selection clamped to the list (to its last entry when beyond it, then to 0), one line
// "name : description\r\n" per port, an empty line and "Connect to: " + the selected name;
// then each notice line ("Port busy", "Waiting for ttyUSB0"), wrapped at blanks to the
// glass's width. The glass text decodes the device texts as UTF-8 and cuts each line to
// statusLineColumns.
StatusLine buildStatusLine(const PortList& ports, std::int32_t selectedIndex,
                           const std::vector<std::string>& noticeLines = {});
