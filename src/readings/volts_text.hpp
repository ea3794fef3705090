// Values in volts as text, written and read: hundredths with exactly two decimals, as the
// recordings, the published readings, the metrics and the database carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Hundredths as volts with exactly two decimals: 150 gives "1.50", -5 gives "-0.05".
std::string formatVolts(std::int32_t hundredths);

// Hundredths of a value written with exactly two decimals ("-0.50", "10.00"); empty for any
// other text or one beyond the range of std::int32_t.
std::optional<std::int32_t> hundredthsOfVolts(std::string_view text);
