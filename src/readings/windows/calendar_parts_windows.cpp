/*
 * localtime_s and gmtime_s take the tm first and return zero on success.
 */
#include "readings/calendar_parts.hpp"

bool toLocalParts(std::time_t seconds, std::tm& parts) { return localtime_s(&parts, &seconds) == 0; }

bool toUtcParts(std::time_t seconds, std::tm& parts) { return gmtime_s(&parts, &seconds) == 0; }
