// The statistics of one channel's readings since a start (the connect or a reset): count,
// minimum, maximum, mean, sample standard deviation and peak to peak, all exact. Values are
// kept in whole hundredths and their sums in integers that cannot overflow in any real run.
#pragma once

#include <cstdint>
#include <optional>

// g++ and mingw have 128-bit integers; __extension__ keeps -Wpedantic quiet about them.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

class ChannelStatistics {
public:
    // The sum of the values in hundredths, and of their squares: 128 bits hold a year at
    // 100 readings/s even of the largest readable values (the squares' sum needs ~100 bits).
    using Sum = Int128;
    using SquareSum = UInt128;

    // Counts a value in hundredths, and whether it lay outside its channel's limit band.
    void add(std::int32_t hundredths, bool outsideBand = false);
    // Forgets every value counted.
    void reset() { *this = ChannelStatistics{}; }

    std::uint64_t count() const { return n; }
    std::uint64_t outsideBandCount() const { return outside; }
    // None before the first value.
    std::optional<std::int32_t> minimum() const;
    std::optional<std::int32_t> maximum() const;
    // max - min in hundredths (wider than a value: -199.99..199.99 is not the only range).
    std::optional<std::int64_t> peakToPeak() const;
    // The mean in thousandths, rounded half away from zero.
    std::optional<std::int64_t> meanThousandths() const;
    // The sample standard deviation (n - 1) in thousandths, correctly rounded half away from
    // zero; 0 for a single value (no spread is seen in one value).
    std::optional<std::int64_t> deviationThousandths() const;

    // For tests of long runs: takes count values whose sums are given, as add() would have
    // (the minimum and maximum among them given too).
    void addSums(std::uint64_t count, Sum sum, SquareSum squareSum, std::int32_t min, std::int32_t max);

private:
    std::uint64_t n = 0;
    std::uint64_t outside = 0;
    Sum sum = 0;
    SquareSum squareSum = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
};

// The largest r with r * r <= value.
UInt128 integerSquareRoot(UInt128 value);
