#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/LapTrace.h"

namespace kestrion {
namespace {

// A lap of 100 units driven 25 units a sample: 60, 80 | 5, 30, 55, 80 | 5, 30. Lap 2 runs from the
// crossing between 80 and 5 (f = 20 / 25 = 0.8 of a sample after t = 1/15) to the next one.
const std::vector<std::uint32_t> kOneWholeLap = {60, 80, 5, 30, 55, 80, 5, 30};

TEST(LapTrace, ACrossingFallsWhereTheStepMeetsTheLine)
{
    EXPECT_DOUBLE_EQ(CrossingTime(kOneWholeLap, 2, 100.0), 1.0 / 15 + 0.8 / 15);
    // A position past the end of the lap counts as the end: the crossing is at the sample itself.
    const std::vector<std::uint32_t> past = {90, 120, 5};
    EXPECT_DOUBLE_EQ(CrossingTime(past, 2, 100.0), 1.0 / 15);
    // A fall from 0 to 0 cannot happen, but a denominator of 0 gives f = 0, not a division by 0.
    const std::vector<std::uint32_t> zero = {100, 0};
    EXPECT_DOUBLE_EQ(CrossingTime(zero, 1, 0.0), 0.0);
}

TEST(LapTrace, OnlyLapsBetweenTwoCrossingsHaveAPath)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> samples;
        std::vector<int> laps;
    };
    const std::vector<Case> cases = {
        {"one whole lap between two crossings", kOneWholeLap, {2}},
        {"no fall", {10, 20, 30}, {}},
        {"one crossing: lap 1 has no path", {60, 80, 5, 30}, {}},
        {"a roll-back ends lap 2 and starts lap 3", {60, 80, 5, 30, 20, 55, 80, 5, 30}, {}},
        {"two whole laps", {60, 80, 5, 30, 55, 80, 5, 30, 55, 80, 5}, {2, 3}},
        {"a roll-back in lap 3 spoils laps 3 and 4 only", {80, 5, 55, 80, 5, 40, 30, 80, 5, 55, 90, 5}, {2, 5}},
    };
    for (const auto& c : cases) {
        std::vector<int> laps;
        for (const LapPath& path : LapPaths(c.samples, 100))
            laps.push_back(path.lap);
        EXPECT_EQ(laps, c.laps) << c.what;
    }
}

TEST(LapTrace, TheTimeAtAPlaceIsReadOffThePath)
{
    const auto paths = LapPaths(kOneWholeLap, 100);
    ASSERT_EQ(paths.size(), 1u);
    const LapPath& lap = paths[0];
    const double start = 1.0 / 15 + 0.8 / 15;
    const double end = 5.0 / 15 + 0.8 / 15;
    EXPECT_DOUBLE_EQ(lap.Start(), start);
    EXPECT_DOUBLE_EQ(lap.TracedTime(), end - start);
    struct Case {
        double x;
        double time;
    };
    const std::vector<Case> cases = {
        {0.0, start},
        {5.0, 2.0 / 15},                                    // a sample
        {17.5, 2.0 / 15 + 12.5 * (1.0 / 15) / 25.0},        // between two samples
        {2.5, start + 2.5 * (2.0 / 15 - start) / 5.0},      // between the crossing and the first sample
        {90.0, 5.0 / 15 + 10.0 * (end - 5.0 / 15) / 20.0},  // between the last sample and the crossing
        {100.0, end},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(lap.TimeAt(c.x), c.time) << "x = " << c.x;
        EXPECT_DOUBLE_EQ(lap.ElapsedAt(c.x), c.time - start) << "x = " << c.x;
    }
    // Sectors add up to the lap.
    const double thirds = (lap.TimeAt(100.0 / 3) - lap.TimeAt(0)) + (lap.TimeAt(200.0 / 3) - lap.TimeAt(100.0 / 3)) +
                          (lap.TimeAt(100.0) - lap.TimeAt(200.0 / 3));
    EXPECT_NEAR(thirds, lap.TracedTime(), 1e-15);
}

TEST(LapTrace, AStopInTheLapTakesTheEarliestTimeAndTheSpeedAwayFromIt)
{
    // The car stands at 30 for three samples.
    const std::vector<std::uint32_t> samples = {60, 80, 5, 30, 30, 30, 55, 80, 5};
    const auto paths = LapPaths(samples, 100);
    ASSERT_EQ(paths.size(), 1u);
    const LapPath& lap = paths[0];
    EXPECT_DOUBLE_EQ(lap.TimeAt(30.0), 3.0 / 15) << "the earliest time the path reaches 30";
    EXPECT_DOUBLE_EQ(lap.TracedTime(), 7.0 / 15 + 0.8 / 15 - (1.0 / 15 + 0.8 / 15));
    // At 30 the speed is that of the step away from the stop, not of the stop.
    ASSERT_TRUE(lap.SpeedAt(30.0, 5280.0));
    EXPECT_EQ(*lap.SpeedAt(30.0, 5280.0), 25.0 / 100 * 5280.0 / (6.0 / 15 - 5.0 / 15) * 3600.0 / 5280.0);
    // At the end of the lap, the last segment that moves.
    EXPECT_EQ(*lap.SpeedAt(100.0, 5280.0), 20.0 / 100 * 5280.0 / ((7.0 / 15 + 0.8 / 15) - 7.0 / 15) * 3600.0 / 5280.0);
}

TEST(LapTrace, PositionsPastTheLapAreClamped)
{
    // 120 counts as 100: the fall from it is a crossing at its own sample.
    const std::vector<std::uint32_t> samples = {60, 80, 5, 40, 75, 120, 5};
    const auto paths = LapPaths(samples, 100);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_DOUBLE_EQ(paths[0].End(), 5.0 / 15);
    EXPECT_DOUBLE_EQ(paths[0].positions[paths[0].positions.size() - 2], 100.0);
    EXPECT_DOUBLE_EQ(paths[0].TimeAt(99.0), 4.0 / 15 + 24.0 * (1.0 / 15) / 25.0);
}

TEST(LapTrace, SectorTimesAddUpToTheLap)
{
    const std::vector<std::uint32_t> samples = {60, 80, 5, 20, 20, 45, 75, 95, 3};
    const auto paths = LapPaths(samples, 100);
    ASSERT_EQ(paths.size(), 1u);
    for (const int sectors : {1, 3, 7, 100}) {
        const auto boundaries = SectorBoundaries(100.0, sectors);
        ASSERT_EQ(boundaries.size(), static_cast<std::size_t>(sectors) + 1);
        EXPECT_EQ(boundaries.front(), 0.0);
        EXPECT_EQ(boundaries.back(), 100.0);
        const auto times = SegmentTimes(paths[0], boundaries);
        ASSERT_EQ(times.size(), static_cast<std::size_t>(sectors));
        double sum = 0;
        for (const double t : times) {
            EXPECT_GE(t, 0.0);
            sum += t;
        }
        EXPECT_NEAR(sum, paths[0].TracedTime(), 1e-14) << sectors << " sectors";
    }
    // The first of three sectors ends at 33.3: from the crossing through the stop at 20 to 45.
    const auto thirds = SegmentTimes(paths[0], SectorBoundaries(100.0, 3));
    EXPECT_DOUBLE_EQ(thirds[0], paths[0].TimeAt(100.0 / 3) - paths[0].Start());
}

TEST(LapTrace, TheGridLiesInTheMiddleOfEqualStretches)
{
    EXPECT_EQ(TraceGrid(100.0, 4), (std::vector<double>{12.5, 37.5, 62.5, 87.5}));
    EXPECT_TRUE(TraceGrid(100.0, 0).empty());
}

}  // namespace
}  // namespace kestrion
