/*
 * Parses the --limit values into one optional band per channel, and places readings against a
 * band. All arithmetic is in whole hundredths, so no end is rounded. The parsers report a refusal
 * as text, where an empty string means success. Placing has two forms: placeIn() looks at the
 * value alone, while nextPlace() also needs the previous place, so that a reading hovering at an
 * end does not flip back and forth.
 */
#include "measure/limit_band.hpp"

#include <algorithm>
#include <cctype>

#include "text/console_text.hpp"
#include "measure/statistics_text.hpp"

namespace {

// The most integer digits of a limit: 9999999.99 V is 999999999 hundredths, within 32 bits.
constexpr std::size_t longestWholePart = 7;

// True for empty text as well, which lets parseEnd accept ".5" and "2."; it refuses the case where
// both parts are empty itself.
bool allDigits(const std::string& text) {
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// An end of a band: "-1.5", "2", "+0.25", ".5" in hundredths, or why it is refused.
std::optional<std::int32_t> parseEnd(const std::string& text, const std::string& value, std::string& problem) {
    // The sign is taken off first and applied last, because "-0.25" has a whole part of 0 that
    // could not carry it. "-1.5" gives whole "1" and fraction "5": 1 * 100 + 5 * 10 = 150, then
    // -150.
    std::string digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
    const std::size_t point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
        problem = "--limit " + consoleSafe(value) + ": '" + consoleSafe(text) + "' is not a number";
        return std::nullopt;
    }
    if (fraction.size() > 2) {
        problem = "--limit " + consoleSafe(value) + ": '" + consoleSafe(text) +
                  "' has more than two decimals (readings are in hundredths)";
        return std::nullopt;
    }
    // Leading zeros do not count towards the length, so "00000002" passes with one significant
    // digit. This check must precede the sum below, which relies on it to stay in range.
    const std::size_t significant = whole.find_first_not_of('0');
    if (significant != std::string::npos && whole.size() - significant > longestWholePart) {
        problem = "--limit " + consoleSafe(value) + ": '" + consoleSafe(text) + "' is too large";
        return std::nullopt;
    }
    std::int64_t hundredths = 0;
    for (const char c : whole) hundredths = hundredths * 10 + (c - '0');
    hundredths *= 100;
    // The first decimal is worth ten hundredths: ".5" is 50, while ".05" is 0 + 5.
    if (!fraction.empty()) hundredths += (fraction[0] - '0') * 10;
    if (fraction.size() == 2) hundredths += fraction[1] - '0';
    return static_cast<std::int32_t>(negative ? -hundredths : hundredths);
}

constexpr const char* limitForms =
    "--limit takes CHANNEL=LOW:HIGH or CHANNEL=LOW:HIGH/DEAD (C1=-1.5:2.0, C3=:5, C4=0:, C1=1:2/0.05), not '";

// The dead band after '/' of a band that has its ends, or why it is refused.
std::string takeDeadBand(const std::string& text, const std::string& value, LimitBand& band) {
    std::string problem;
    const std::optional<std::int32_t> dead = parseEnd(text, value, problem);
    if (!dead) return problem;
    if (*dead < 0) return "--limit " + consoleSafe(value) + ": the dead band " + hundredthsText(*dead) + " is below zero";
    // Half the width is still allowed: for 1:2 the width is 100, so 0.50 passes (100 > 100 is
    // false) and 0.51 is refused. A band with one open end has no width to compare with.
    if (band.low && band.high && std::int64_t{*dead} * 2 > std::int64_t{*band.high} - *band.low)
        return "--limit " + consoleSafe(value) + ": the dead band " + hundredthsText(*dead) +
               " is more than half the band's width " + hundredthsText(*band.high - *band.low);
    band.deadBand = *dead;
    return "";
}

// One value of --limit into limits, or why it is refused.
std::string takeLimit(const std::string& value, ChannelLimits& limits) {
    const std::size_t equals = value.find('=');
    // Searched from the '=' on, so a colon in the channel part is not taken for the one between
    // the ends.
    const std::size_t colon = value.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos || value.find(':', colon + 1) != std::string::npos)
        return limitForms + consoleSafe(value) + "'";
    const std::string channel = value.substr(0, equals);
    if (channel.size() != 2 || channel[0] != 'C' || channel[1] < '1' || channel[1] > '4')
        return "--limit " + consoleSafe(value) + ": the channel is C1, C2, C3 or C4, not '" + consoleSafe(channel) +
               "'";
    // A reference into limits, written only at the end, so a refused value leaves the channel
    // unset.
    std::optional<LimitBand>& slot = limits[static_cast<std::size_t>(channel[1] - '1')];
    if (slot) return "--limit " + channel + " given twice";
    // Searched after the colon: a slash in the low end stays in lowText and is refused there as
    // not a number.
    const std::size_t slash = value.find('/', colon);
    const std::string lowText = value.substr(equals + 1, colon - equals - 1);
    const std::string highText = value.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
    if (lowText.empty() && highText.empty())
        return "--limit " + consoleSafe(value) + ": give a low end, a high end or both";
    LimitBand band;
    std::string problem;
    // The assignment inside the test is intended: an empty result means parseEnd refused the text
    // and filled problem. An empty text skips the parse and leaves that end open.
    if (!lowText.empty() && !(band.low = parseEnd(lowText, value, problem))) return problem;
    if (!highText.empty() && !(band.high = parseEnd(highText, value, problem))) return problem;
    if (band.low && band.high && *band.low > *band.high)
        return "--limit " + consoleSafe(value) + ": the low end " + hundredthsText(*band.low) +
               " is above the high end " + hundredthsText(*band.high);
    if (slash == std::string::npos) band.deadBand = defaultDeadBand(band);
    else if (!(problem = takeDeadBand(value.substr(slash + 1), value, band)).empty()) return problem;
    slot = band;
    return "";
}

}  // namespace

// Both ends belong to the band: with a high end of 200, 200 is within and 201 is above.
BandPlace placeIn(const LimitBand& band, std::int32_t hundredths) {
    if (band.high && hundredths > *band.high) return BandPlace::above;
    if (band.low && hundredths < *band.low) return BandPlace::below;
    return BandPlace::within;
}

// Leaving the band takes effect at once, even straight from below to above; coming back needs the
// dead band crossed. With high 200 and dead band 4, a channel that was above stays above at 197
// and is within at 196.
BandPlace nextPlace(const LimitBand& band, BandPlace was, std::int32_t hundredths) {
    const BandPlace place = placeIn(band, hundredths);
    if (place != BandPlace::within) return place;
    // 64 bits: an end and a dead band of nine digits each.
    if (was == BandPlace::above && band.high && hundredths > std::int64_t{*band.high} - band.deadBand)
        return BandPlace::above;
    if (was == BandPlace::below && band.low && hundredths < std::int64_t{*band.low} + band.deadBand)
        return BandPlace::below;
    return BandPlace::within;
}

// One percent of the width, rounded to the nearest hundredth and at least 1, but never over half
// the width. -1.5:2.0 has width 350, so (350 + 50) / 100 = 4. Equal ends give 0, because width / 2
// is 0.
std::int32_t defaultDeadBand(const LimitBand& band) {
    if (!band.low || !band.high) return 1;
    const std::int64_t width = std::int64_t{*band.high} - *band.low;
    const std::int64_t onePercent = std::max<std::int64_t>((width + 50) / 100, 1);
    return static_cast<std::int32_t>(std::min(onePercent, width / 2));
}

// An open end is left blank beside the dots.
std::string bandText(const LimitBand& band) {
    return (band.low ? hundredthsText(*band.low) : "") + ".." + (band.high ? hundredthsText(*band.high) : "");
}

// Stops at the first refusal and drops the limits already taken, so a caller never gets part of a
// set along with a problem.
LimitsParse parseLimits(const std::vector<std::string>& texts) {
    LimitsParse parse;
    for (const std::string& text : texts) {
        parse.problem = takeLimit(text, parse.limits);
        if (!parse.problem.empty()) {
            parse.limits = {};
            return parse;
        }
    }
    return parse;
}
