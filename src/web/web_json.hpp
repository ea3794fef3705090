// JSON texts of the web view: strings escaped so that any byte from the instrument or a port's
// name stays text, never markup or script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A JSON string: quotes, backslash and every control character escaped, and '<', '>', '&'
// as \u escapes too, so the text is inert wherever it is put. Bytes that are no UTF-8 become
// U+FFFD.
std::string jsonString(const std::string& text);

// A value in hundredths as an exact decimal text in quotes ("2.10"), or null.
std::string jsonVolts(const std::optional<std::int32_t>& hundredths);
