// A reading: the four channels of the instrument, each from its own line, once all four
// have come. What the readout, the recorder and any other consumer of readings take.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::size_t channelCount = 4;

// A reading whose four channels all came with a readable value.
struct CompleteReading {
    std::array<std::int32_t, channelCount> hundredths{};  // C1 to C4, in hundredths of a volt
    std::chrono::system_clock::time_point completedAt{};  // when its last line was taken
};

// What the readout shows of each channel: its value, or none ("--.---") for a channel that
// has no good value now.
using ChannelReadout = std::array<std::optional<std::int32_t>, channelCount>;
