// Keeps one kind of console line from flooding the terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

// Up to linesPerSecond lines of one kind are printed as they come. Beyond that, within the
// same second (counted from the first line printed), lines are held back and counted; once
// the second is over, one summary line says how many were held back, and counting starts
// afresh. Below the rate nothing is held back and no summary is printed.
class ConsoleFloodLimit {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    // The summary line (with its line ends) for a number of held-back lines.
    using Summary = std::function<std::string(std::uint64_t heldBack)>;

    static constexpr std::uint32_t defaultLinesPerSecond = 10;

    ConsoleFloodLimit(std::ostream& stream, Summary summary, Now now = Clock::now,
                      std::uint32_t linesPerSecond = defaultLinesPerSecond);

    // Prints text (which carries its own line ends) and flushes, or holds it back. A summary
    // that has come due is printed first.
    void print(const std::string& text);

    // Prints the summary once the second of the held-back lines is over.
    void reportHeldBack();

    // Prints the summary of whatever is held back now (the flood is over), and starts afresh.
    void reportAllHeldBack();

    // While lines are held back: how long until their summary is due (zero when it is), so
    // that an owner who sleeps until something happens wakes to print it. Nothing otherwise.
    std::optional<Clock::duration> untilSummaryDue() const;

    // Every line given to print() since the start, printed or held back; any thread may ask.
    std::uint64_t linesGiven() const { return given.load(std::memory_order_relaxed); }

private:
    void reportHeldBackAt(Clock::time_point time);

    std::ostream& stream;
    Summary summary;
    Now now;
    std::uint32_t linesPerSecond;
    std::optional<Clock::time_point> secondStart;  // of the lines counted now
    std::uint32_t printed = 0;
    std::uint64_t heldBack = 0;
    std::atomic<std::uint64_t> given{0};
};
