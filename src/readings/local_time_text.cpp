/*
 * Turns instants into local time stamps and back. Writing breaks the instant into local and UTC
 * fields, takes the offset from their difference and prints the local fields. Reading checks the
 * fixed layout and the range of each field, then counts the days by arithmetic, so the zone the
 * process runs in plays no part.
 */
#include "readings/local_time_text.hpp"

#include "readings/calendar_parts.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long secondsPerDay = 24L * 60 * 60;
// The years a time stamp may have: every instant between them, and every difference of two,
// fits the clocks' nanoseconds.
constexpr int earliestYear = 1970;
constexpr int latestYear = 2200;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at text[at, at + count) as a number; -1 when one is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    // Does not check the length: the caller must know that text reaches at + count.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), without the C library's
// time zone.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so the leap day comes last: January and February belong to the
    // year before.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March: 15 December gives (153 * 9 + 2) / 5 + 14 = 289.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years of 146097 days; the last number moves day zero from 0000-03-01 to
    // 1970-01-01. For 2026-12-15: 5 * 146097 + 9785 - 719468 = 20802.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

int utcOffsetMinutes(const std::tm& local, const std::tm& utc) {
    // The two dates differ by one day at most; across a new year the day of the year wraps.
    long days = local.tm_yday - utc.tm_yday;
    // With 1 January local and 31 December UTC, tm_yday gives 0 - 364; the years tell that local
    // is one day ahead.
    if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
    const long seconds = days * secondsPerDay + (local.tm_hour - utc.tm_hour) * 3600L +
                         (local.tm_min - utc.tm_min) * 60L + (local.tm_sec - utc.tm_sec);
    return static_cast<int>(seconds / 60);
}

std::string isoLocalTimeText(const std::tm& local, int milliseconds, int offsetMinutes) {
    // The sign is printed on its own, from offsetMinutes: -30 gives "-00:30", where the hours
    // alone would lose it.
    const int offset = std::abs(offsetMinutes);
    char text[128];  // room for any int in every field
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds,
                  offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string isoLocalTimeText(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // floor rounds down before 1970 too: -1 ms becomes second -1 and 999 ms, so the milliseconds
    // printed are never negative.
    const auto sinceEpoch = floor<milliseconds>(when.time_since_epoch());
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm utc{};
    std::tm local{};
    toUtcParts(seconds, utc);
    if (!toLocalParts(seconds, local)) local = utc;  // no local time for it: UTC, offset zero
    return isoLocalTimeText(local, static_cast<int>((sinceEpoch - wholeSeconds).count()),
                            utcOffsetMinutes(local, utc));
}

std::optional<std::chrono::system_clock::time_point> instantOfTimeText(std::string_view text) {
    // 2026-12-15T10:04:05.123+01:00
    // 0123456789012345678901234567
    if (text.size() != 29 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || (text[23] != '+' && text[23] != '-') || text[26] != ':')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    const int millisecond = digitsAt(text, 20, 3);
    const int offsetHours = digitsAt(text, 24, 2), offsetMinutes = digitsAt(text, 27, 2);
    // A field that is not all digits is -1 and fails its lower bound. The month is checked before
    // daysInMonth uses it as an index.
    if (year < earliestYear || year > latestYear || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    using namespace std::chrono;
    // The sign covers hours and minutes alike: "-01:30" is -90. The offset is subtracted below to
    // reach UTC, so 10:04 at +01:00 is 09:04.
    const std::int64_t offset = (text[23] == '-' ? -1 : 1) * (offsetHours * 60LL + offsetMinutes);
    const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                                 hour * 3600LL + minute * 60LL + second - offset * 60;
    return system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(seconds * 1000 + millisecond)));
}
