// The C library's thread-safe conversions of an instant to its broken-down forms, one body per
// platform (linux/, windows/). False when the library has no such time.
#pragma once

#include <ctime>

bool toLocalParts(std::time_t seconds, std::tm& parts);
bool toUtcParts(std::time_t seconds, std::tm& parts);
