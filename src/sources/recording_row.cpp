#include "recording_row.hpp"

#include <cstdint>
#include <vector>

#include "console_text.hpp"
#include "counted_text.hpp"
#include "reading_recorder.hpp"

namespace {

constexpr std::size_t fieldsPerRow = 1 + channelCount;
// The years a time stamp may have: every instant between them, and every difference of two,
// fits the clocks' nanoseconds.
constexpr int earliestYear = 1970;
constexpr int latestYear = 2200;
// What a problem quotes of the text it is about.
constexpr std::size_t quotedLength = 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at text[at, at + count) as a number; -1 when one is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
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
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::string quoted(std::string_view text) {
    const bool cut = text.size() > quotedLength;
    return "'" + consoleSafe(std::string(text.substr(0, quotedLength))) + (cut ? "...'" : "'");
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

RowOutcome malformed(std::string problem) {
    RowOutcome outcome;
    outcome.problem = std::move(problem);
    return outcome;
}

}  // namespace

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
    if (year < earliestYear || year > latestYear || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    using namespace std::chrono;
    const std::int64_t offset = (text[23] == '-' ? -1 : 1) * (offsetHours * 60LL + offsetMinutes);
    const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                                 hour * 3600LL + minute * 60LL + second - offset * 60;
    return system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(seconds * 1000 + millisecond)));
}

std::optional<std::int32_t> hundredthsOfVolts(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    // At least one digit, a point, exactly two digits; no more than fits in 64 bits.
    if (digits.size() < 4 || digits.size() > 15 || digits[digits.size() - 3] != '.') return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == digits.size() - 3) continue;
        if (!isDigit(digits[i])) return std::nullopt;
        value = value * 10 + (digits[i] - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

RowOutcome readRecordingRow(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 5) == "time,") {
        if (line == recordingHeader) return {RowOutcome::Kind::ownHeader, {}, {}};
        return malformed("a header that is not " + std::string(recordingHeader) + ": " + quoted(line));
    }
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() != fieldsPerRow)
        return malformed(countedText(fields.size(), "field") + ", a row has 5 (time,C1,C2,C3,C4)");
    RowOutcome outcome;
    const auto when = instantOfTimeText(fields[0]);
    if (!when) return malformed("the time " + quoted(fields[0]) + " does not parse");
    outcome.reading.completedAt = *when;
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
        const auto value = hundredthsOfVolts(fields[channel + 1]);
        if (!value)
            return malformed("C" + std::to_string(channel + 1) + " " + quoted(fields[channel + 1]) +
                             " is not a number with two decimals");
        outcome.reading.hundredths[channel] = *value;
    }
    outcome.kind = RowOutcome::Kind::reading;
    return outcome;
}
