/*
 * Checks the conversion between instants and ISO 8601 local time text in both directions. The
 * offset from UTC is tested on hand-built calendar times, then the text made from given parts,
 * then the text of whole instants under time zones set for one test at a time, which takes POSIX
 * calls and is left out on Windows. The last tests read such texts back, one of them just written
 * by the other direction, so both must agree on the same 29 characters.
 */
#include "readings/local_time_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Month and day of the month stay zero, so these values suit only a calculation from the year and
// the day of the year. yearDay counts from 0: 348 is 15 December in a year of 365 days.
std::tm timeOf(int year, int yearDay, int hour, int minute, int second = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_yday = yearDay;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return parts;
}

struct OffsetCase {
    const char* name;
    std::tm local;
    std::tm utc;
    int minutes;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const OffsetCase& c) { return out << c.name; }

class UtcOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(UtcOffsetTest, ComesFromTheTwoForms) {
    EXPECT_EQ(utcOffsetMinutes(GetParam().local, GetParam().utc), GetParam().minutes);
}

// At New Year the day numbers alone mislead: LocalNewYear has 0 against 364 though local time is
// one day ahead, so the years must decide. It gives 1440 + 45 - 660 = 825 minutes.
INSTANTIATE_TEST_SUITE_P(
    Zones, UtcOffsetTest,
    testing::Values(OffsetCase{"SameDay", timeOf(2026, 348, 10, 4, 5), timeOf(2026, 348, 9, 4, 5), 60},
                    OffsetCase{"Utc", timeOf(2026, 348, 9, 4, 5), timeOf(2026, 348, 9, 4, 5), 0},
                    OffsetCase{"LocalNextDay", timeOf(2026, 349, 0, 30), timeOf(2026, 348, 19, 0), 330},
                    OffsetCase{"LocalPreviousDay", timeOf(2026, 347, 21, 30), timeOf(2026, 348, 1, 0), -210},
                    OffsetCase{"LocalNewYear", timeOf(2027, 0, 0, 45), timeOf(2026, 364, 11, 0), 825},
                    OffsetCase{"LocalOldYear", timeOf(2026, 364, 14, 0), timeOf(2027, 0, 0, 0), -600},
                    OffsetCase{"LeapYearEnd", timeOf(2029, 0, 1, 0), timeOf(2028, 365, 23, 0), 120}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// The sign stands once in front and the digits come from the size of the offset: -210 is 3 * 60 +
// 30 minutes behind, written -03:30.
TEST(IsoLocalTimeText, WritesMillisecondsAndTheSignedOffset) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 4;
    local.tm_sec = 5;
    EXPECT_EQ(isoLocalTimeText(local, 123, 60), "2026-12-15T10:04:05.123+01:00");
    EXPECT_EQ(isoLocalTimeText(local, 7, -210), "2026-12-15T10:04:05.007-03:30");
    EXPECT_EQ(isoLocalTimeText(local, 0, 0), "2026-12-15T10:04:05.000+00:00");
    EXPECT_EQ(isoLocalTimeText(local, 999, 825), "2026-12-15T10:04:05.999+13:45");
}

// The machine's clock and zone are unknown here, so only the shape is checked: 10 characters of
// date, the T, 12 of time and 6 of offset.
TEST(IsoLocalTimeText, NowHasTheFullForm) {
    const std::string text = isoLocalTimeText(std::chrono::system_clock::now());
    ASSERT_EQ(text.size(), 29u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (i) {
            case 4: case 7: EXPECT_EQ(text[i], '-') << text; break;
            case 10: EXPECT_EQ(text[i], 'T') << text; break;
            case 13: case 16: case 26: EXPECT_EQ(text[i], ':') << text; break;
            case 19: EXPECT_EQ(text[i], '.') << text; break;
            case 23: EXPECT_TRUE(text[i] == '+' || text[i] == '-') << text; break;
            default: EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text; break;
        }
    }
}

#ifndef _WIN32
// Runs the process in the time zone of a POSIX TZ rule (no zone files needed) for one test.
class InTimeZone {
public:
    explicit InTimeZone(const char* rule) {
        const char* previous = std::getenv("TZ");
        // Copied before setenv, which may invalidate the text that getenv points to.
        if (previous) saved = previous;
        hadZone = previous != nullptr;
        setenv("TZ", rule, 1);
        // Makes the C library take up the changed TZ; the destructor needs the same call after it
        // puts the old value back.
        tzset();
    }
    ~InTimeZone() {
        if (hadZone) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Tells a TZ that was not set from one set to an empty text, so that the destructor restores
    // exactly what it found.
    bool hadZone = false;
    std::string saved;
};

// Milliseconds count forward from the second, also before the epoch: -1 and 999 mean one
// millisecond before 1970. Cutting that towards zero instead of rounding down would land in second
// 0.
std::chrono::system_clock::time_point instant(std::time_t seconds, int milliseconds) {
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(milliseconds);
}

struct ZoneCase {
    const char* name;
    const char* rule;
    std::time_t seconds;
    int milliseconds;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const ZoneCase& c) { return out << c.name; }

class LocalTimeInZoneTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(LocalTimeInZoneTest, FollowsTheZoneAndItsSummerTime) {
    const ZoneCase& c = GetParam();
    const InTimeZone zone(c.rule);
    EXPECT_EQ(isoLocalTimeText(instant(c.seconds, c.milliseconds)), c.text);
}

constexpr std::time_t december15at0904Utc = 1797325445;  // 2026-12-15T09:04:05Z
constexpr std::time_t july1atNoonUtc = 1782907200;       // 2026-07-01T12:00:00Z
// POSIX rules count west as positive, the reverse of ISO 8601, so CET-1 is one hour ahead of UTC.
// Summer time runs from the last Sunday of March to the last Sunday of October.
constexpr const char* centralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeInZoneTest,
    testing::Values(
        ZoneCase{"CentralEuropeWinter", centralEurope, december15at0904Utc, 123, "2026-12-15T10:04:05.123+01:00"},
        ZoneCase{"CentralEuropeSummer", centralEurope, july1atNoonUtc, 999, "2026-07-01T14:00:00.999+02:00"},
        ZoneCase{"Newfoundland", "<-0330>3:30", december15at0904Utc, 0, "2026-12-15T05:34:05.000-03:30"},
        ZoneCase{"ChathamNextDay", "<+1345>-13:45", december15at0904Utc + 12 * 3600, 5,
                 "2026-12-16T10:49:05.005+13:45"},
        ZoneCase{"UtcBeforeTheEpoch", "UTC0", -1, 999, "1969-12-31T23:59:59.999+00:00"}),
    [](const testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });
#endif

using std::chrono::system_clock;

// The cast is spelled out because the tick of system_clock differs between standard libraries.
system_clock::time_point utc(long long secondsSinceEpoch, int milliseconds) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::milliseconds(secondsSinceEpoch * 1000 + milliseconds)));
}

TEST(InstantOfTimeText, TimeStampsAreInstantsWhateverTheirOffset) {
    const auto instant = utc(1797325445, 123);
    EXPECT_EQ(instantOfTimeText("2026-12-15T10:04:05.123+01:00"), instant);
    EXPECT_EQ(instantOfTimeText("2026-12-15T04:34:05.123-04:30"), instant);
    EXPECT_EQ(instantOfTimeText("2026-12-15T09:04:05.123+00:00"), instant);
    EXPECT_EQ(instantOfTimeText("1970-01-01T00:00:00.000+00:00"), utc(0, 0));
    EXPECT_EQ(instantOfTimeText("2200-12-31T23:59:59.999+00:00"), utc(7289654399, 999));
    // Across a day and a leap day.
    EXPECT_EQ(instantOfTimeText("2024-02-29T23:30:00.000-01:00"), instantOfTimeText("2024-03-01T00:30:00.000+00:00"));
    // The text holds whole milliseconds, so finer ticks of the clock would be lost on the way and
    // the comparison would fail.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(system_clock::now());
    EXPECT_EQ(instantOfTimeText(isoLocalTimeText(now)), now);
}

// Years beyond the clocks' nanoseconds are refused, not wrapped around.
TEST(InstantOfTimeText, TimeStampsThatAreRefused) {
    // The 1969 and 2201 texts lie just outside the first and last instants accepted in the test
    // above. "+026" has the right length, but a number parser that takes a sign would let it
    // through.
    for (const char* text : {"2026-12-15T10:04:05.123+01", "2026-12-15 10:04:05.123+01:00",
                             "2026-12-15T10:04:05,123+01:00", "2026-13-15T10:04:05.123+01:00",
                             "2027-02-29T10:04:05.123+01:00", "2026-04-31T10:04:05.123+01:00",
                             "2026-12-15T24:00:00.000+01:00", "2026-12-15T10:60:05.123+01:00",
                             "2026-12-15T10:04:05.123+24:00", "2026-12-15T10:04:05.12a+01:00",
                             "+026-12-15T10:04:05.123+01:00", "1969-12-31T23:59:59.999+00:00",
                             "2201-01-01T00:00:00.000+00:00", "9999-12-31T23:59:59.999+00:00", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(instantOfTimeText(text));
    }
}

}  // namespace
