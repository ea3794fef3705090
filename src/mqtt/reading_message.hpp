// A reading as a logger publishes it to PREFIX/readings, read back by a subscribing panel:
// {"time":"2026-12-15T10:04:05.123+01:00","C1":0.53,"C2":2.10,"C3":-1.15,"C4":10.00,"seq":7}
// ("port":"NAME" may come as well). Strict: anything else is refused with its reason, so that
// nothing a broker's other clients send is ever shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "readings/complete_reading.hpp"

// Payloads longer than this are refused unread: a reading takes about 110 bytes.
inline constexpr std::size_t largestReadingMessage = 1024;

struct ReadingMessage {
    CompleteReading reading;  // its values, and the time the logger completed it
    std::uint64_t sequence = 0;
};

// True with the message for a valid reading; false with one console-safe line in problem
// for bad JSON, a missing, repeated or unknown field, a value that is not a number with
// exactly two decimals (or beyond what a reading holds), a time that is not the recorder's,
// a "seq" that is not a whole number from 1, or a payload over largestReadingMessage.
bool readReadingMessage(std::string_view payload, ReadingMessage& message, std::string& problem);
