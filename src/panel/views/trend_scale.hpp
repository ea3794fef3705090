// The trend chart's voltage axis: it follows the data shown, on round steps with a little
// headroom, and holds still while the data stays inside it and fills a fair part of it.
#pragma once

#include <cstdint>
#include <string>

struct AxisRange {
    std::int32_t low = 0;   // hundredths of a volt, a multiple of step
    std::int32_t high = 0;  // likewise, above low
    std::int32_t step = 1;  // between labelled grid lines: 1, 2 or 5 times a power of ten
};

// The range for data from `low` to `high` (hundredths): about four steps, never touching the
// data at either end.
AxisRange fitAxis(std::int32_t low, std::int32_t high);

// A grid line's label in volts, with as many decimals as the step needs: "2.10", "-0.5", "100".
std::string axisLabel(std::int32_t hundredths, std::int32_t step);

class TrendScale {
public:
    // The range for the data shown now: the present one while it still suits the data.
    const AxisRange& follow(std::int32_t low, std::int32_t high);
    const AxisRange& range() const { return current; }

private:
    AxisRange current{0, 500, 100};  // before any data: 0 V to 5 V
    bool fitted = false;
};
