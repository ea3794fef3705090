// The metrics outlet's limit state: each reading moves a banded channel's place as the limit
// lines do (back within only past the dead band) and counts the readings outside the band.
#include <gtest/gtest.h>

#include "measure/limit_band.hpp"
#include "outlets/metrics_outlet.hpp"

namespace {

CompleteReading readingOf(std::int32_t c1, std::int32_t c2) {
    CompleteReading reading{};
    reading.hundredths = {c1, c2, 0, 0};
    return reading;
}

}  // namespace

TEST(MetricsOutlet, LimitStateFollowsTheReadingsWithTheDeadBand) {
    MetricsOutlet outlet(MetricsCounters{}, parseLimits({"C2=0:2/0.05"}).limits);
    const auto state = [&outlet] { return *outlet.snapshot().limits[1]; };
    EXPECT_EQ(state().place, "within");
    EXPECT_FALSE(outlet.snapshot().limits[0]) << "C1 has no band";
    struct Step {
        std::int32_t c2;
        const char* place;
        std::uint64_t outside;
    };
    const Step steps[] = {
        {115, "within", 0}, {210, "above", 1}, {199, "above", 1},  // inside the end, not by the dead band
        {195, "within", 1}, {-1, "below", 2},  {-53, "below", 3},
    };
    for (const Step& step : steps) {
        outlet.take(readingOf(53, step.c2));
        EXPECT_EQ(state().place, step.place) << step.c2;
        EXPECT_EQ(state().outsideReadings, step.outside) << step.c2;
    }
}
