// The seven-segment readout: channel values in hundredths shown in units with three decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port_types.hpp"

// A value in hundredths as units with three decimals: 123 gives " 1.230", -50 gives " -.500",
// -5 gives "-0.050". Values from 0 to 9999 take six characters, others as many as they need.
std::string formatChannelValue(std::int32_t value);

// "C1 " + text 1 + "\r\n" ... one line per value, the readout shows four.
std::string composeReadout(const std::vector<std::int32_t>& channelValues);

// The readout while the instrument sends nothing: "C1 --.---\r\n" ... "C4 --.---\r\n".
std::string noDataReadout();

// The one place that decides whether a read's values are shown: the four values of a read that
// decodes to exactly four and began at the start of a line (the first line of a read that began
// inside one is a fragment, and would give a wrong value in a wrong channel); nothing for any
// other read, one without bytes included. Decoding may print error lines.
std::optional<std::vector<std::int32_t>> shownChannelValues(const ReadResult& read);

// What one read does to the readout: the four channels when shownChannelValues gives them,
// the no-data readout when it brought no bytes, and nothing (keep the readout as it
// is) otherwise. Decoding may print error lines.
struct ReadoutUpdate {
    std::optional<std::string> text;
    std::vector<std::int32_t> shownValues;  // the four values the text shows; empty for no data
};
ReadoutUpdate readoutUpdateFor(const ReadResult& read);

// The text part of readoutUpdateFor.
std::optional<std::string> readoutTextFor(const ReadResult& read);
