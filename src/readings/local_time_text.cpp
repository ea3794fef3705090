#include "readings/local_time_text.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr long secondsPerDay = 24L * 60 * 60;

// The thread-safe conversions of each platform's C library.
bool toLocal(std::time_t seconds, std::tm& parts) {
#ifdef _WIN32
    return localtime_s(&parts, &seconds) == 0;
#else
    return localtime_r(&seconds, &parts) != nullptr;
#endif
}

bool toUtc(std::time_t seconds, std::tm& parts) {
#ifdef _WIN32
    return gmtime_s(&parts, &seconds) == 0;
#else
    return gmtime_r(&seconds, &parts) != nullptr;
#endif
}

}  // namespace

int utcOffsetMinutes(const std::tm& local, const std::tm& utc) {
    // The two dates differ by one day at most; across a new year the day of the year wraps.
    long days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
    const long seconds = days * secondsPerDay + (local.tm_hour - utc.tm_hour) * 3600L +
                         (local.tm_min - utc.tm_min) * 60L + (local.tm_sec - utc.tm_sec);
    return static_cast<int>(seconds / 60);
}

std::string isoLocalTimeText(const std::tm& local, int milliseconds, int offsetMinutes) {
    const int offset = std::abs(offsetMinutes);
    char text[128];  // room for any int in every field
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds,
                  offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string isoLocalTimeText(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto sinceEpoch = floor<milliseconds>(when.time_since_epoch());
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm utc{};
    std::tm local{};
    toUtc(seconds, utc);
    if (!toLocal(seconds, local)) local = utc;  // no local time for it: UTC, offset zero
    return isoLocalTimeText(local, static_cast<int>((sinceEpoch - wholeSeconds).count()),
                            utcOffsetMinutes(local, utc));
}
