// A count and what it counts, for the console and the glass: "1 reading", "2 readings".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The count, a blank and the noun: singular for exactly one, else plural (empty: singular
// with "s", as most of ours are).
std::string countedText(std::uint64_t count, std::string_view singular, std::string_view plural = {});
