// Local time stamps in ISO 8601 with milliseconds and the offset from UTC, written and read.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Minutes east of UTC: the difference between the local and the UTC broken-down forms of
// the same instant (seconds of historical offsets are dropped).
int utcOffsetMinutes(const std::tm& local, const std::tm& utc);

// "2026-12-15T10:04:05.123+01:00" from a local broken-down time, its milliseconds and
// its offset in minutes east of UTC.
std::string isoLocalTimeText(const std::tm& local, int milliseconds, int offsetMinutes);

// The local time of an instant in that form, in the time zone the process runs in.
std::string isoLocalTimeText(std::chrono::system_clock::time_point when);

// The instant of a time stamp in that form: "YYYY-MM-DDTHH:MM:SS.mmm" then the
// offset "+HH:MM" or "-HH:MM", in the years 1970 to 2200. Empty for any other text or a
// date or time that cannot be.
std::optional<std::chrono::system_clock::time_point> instantOfTimeText(std::string_view text);
