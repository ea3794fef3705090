// The seven-segment readout: channel values in hundredths shown in units with three decimals.
#pragma once

#include <cstdint>
#include <string>

#include "readings/complete_reading.hpp"

// A value in hundredths as units with three decimals: 123 gives " 1.230", -50 gives " -.500",
// -5 gives "-0.050". Values from 0 to 9999 take six characters, others as many as they need,
// within the rated range of -199.99 to 199.99: -10000 to -19999 keep two decimals ("-100.00"),
// so that every line ends left of the unit column. Beyond the range the text is the
// over-limit sign, "   0.L" above and "  -0.L" below.
std::string formatChannelValue(std::int32_t value);

// "C1 " + text 1 + "\r\n" ... "C4 " + text 4 + "\r\n", "--.---" for a channel without a value.
std::string composeReadout(const ChannelReadout& channels);

// The readout while the instrument sends nothing: "C1 --.---\r\n" ... "C4 --.---\r\n".
std::string noDataReadout();
