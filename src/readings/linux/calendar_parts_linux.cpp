/*
 * localtime_r and gmtime_r fill the caller's tm and return null on failure.
 */
#include "readings/calendar_parts.hpp"

bool toLocalParts(std::time_t seconds, std::tm& parts) { return localtime_r(&seconds, &parts) != nullptr; }

bool toUtcParts(std::time_t seconds, std::tm& parts) { return gmtime_r(&seconds, &parts) != nullptr; }
