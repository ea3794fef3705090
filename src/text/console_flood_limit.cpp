/*
 * Counts lines in periods that begin with the first line given after a reset, not on fixed clock
 * seconds. print() closes a period that is over before it counts the new line, so the summary
 * comes ahead of that line and the line starts a fresh period. No timer runs here: a summary
 * appears only when the owner calls in.
 */
#include "text/console_flood_limit.hpp"

#include <utility>

namespace {
constexpr auto countingPeriod = std::chrono::seconds(1);
}

ConsoleFloodLimit::ConsoleFloodLimit(std::ostream& stream, Summary summary, Now now, std::uint32_t linesPerSecond)
    : stream(stream), summary(std::move(summary)), now(std::move(now)), linesPerSecond(linesPerSecond) {}

void ConsoleFloodLimit::print(const std::string& text) {
    given.fetch_add(1, std::memory_order_relaxed);
    const Clock::time_point time = now();
    reportHeldBackAt(time);
    if (!secondStart) secondStart = time;
    if (printed < linesPerSecond) {
        ++printed;
        stream << text << std::flush;
    } else {
        ++heldBack;
    }
}

void ConsoleFloodLimit::reportHeldBack() { reportHeldBackAt(now()); }

void ConsoleFloodLimit::reportHeldBackAt(Clock::time_point time) {
    if (secondStart && time - *secondStart >= countingPeriod) reportAllHeldBack();
}

void ConsoleFloodLimit::reportAllHeldBack() {
    if (heldBack > 0) stream << summary(heldBack) << std::flush;
    heldBack = 0;
    printed = 0;
    secondStart.reset();
}

// With 0.3 s of the period passed, 0.7 s are left.
std::optional<ConsoleFloodLimit::Clock::duration> ConsoleFloodLimit::untilSummaryDue() const {
    if (heldBack == 0 || !secondStart) return std::nullopt;
    const Clock::duration passed = now() - *secondStart;
    return passed >= countingPeriod ? Clock::duration::zero() : countingPeriod - passed;
}
