// How a port's name is taken from its descriptive text: the characters between the first
// "(" and the first ")", each searched from the start of the text.
#pragma once

#include <optional>
#include <string>

// The port name carried by a description, or nothing when the text has no "(" or no ")",
// or its first ")" does not come after its first "(".
inline std::optional<std::string> portNameInDescription(const std::string& description) {
    const auto open = description.find('(');
    const auto close = description.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    return description.substr(open + 1, close - open - 1);
}
