/*
 * Checks the lap statistics worked out from a lap file's runs, the fixed-decimal number format and
 * the text that describes a chart in words. The statistics and description tests write laps
 * through the fixture into `data`, pass it on with the track length and compare what comes back.
 * Lap times given in seconds are stored as speeds, so a time read back has been converted twice
 * and is compared within 1e-9 instead of exactly. Runs and laps are numbered from 1 in the
 * results, while the vectors that hold them are indexed from 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "LapRecordFixture.h"
#include "analysis/ChartDescription.h"
#include "analysis/RunStats.h"
#include "lapdata/LapTime.h"

namespace kestrion {
namespace {

// On a track of 5280 feet a lap of t seconds is driven at 3600 / t mph.
class RunStatsOf : public testing::LapRecordFixture {
protected:
    // The length must be set before the statistics are computed, because the same speed gives
    // another lap time on another track. With 5280 feet, 30 s is stored as 120 mph and comes back
    // as 30 s.
    RunStatsOf() { state.TrackLength = Real::FromExtended(5280.0L); }

    // Appends a run with these lap times in seconds, lap 1 first; 0 is a lap without a speed.
    void AddTimes(const std::vector<Extended>& seconds)
    {
        std::vector<Extended> speeds;
        // A time of 0 goes in as speed 0 instead of being divided by, and so stands for a lap that
        // was not timed.
        for (const Extended t : seconds)
            speeds.push_back(t == 0 ? 0.0L : 3600.0L / t);
        AddRun(speeds);
    }
};

// The expected figures of one run. `laps` counts the timed laps after lap 1, `clean` those within
// 107% of the best of them. The average, median and spread are over the clean laps only, and
// `delta` is the run's average less that of the best run.
struct Figures {
    int laps;
    int clean;
    int bestLap;
    double bestTime;
    double average;
    double median;
    double stdev;
    double delta;
};

// `expected` needs one entry per run, in the order of `runs`. An empty `bestRun` goes with a
// record in which no run has figures.
struct Case {
    const char* name;
    std::vector<std::vector<Extended>> runs;  // lap times per run, lap 1 first
    std::optional<int> bestRun;
    std::vector<std::optional<Figures>> expected;  // nothing: no lap counts
};

TEST_F(RunStatsOf, RecordsMadeForThePurpose)
{
    // In the first case lap 1 (20 s) is ignored, so the best is 30 s and the limit 32.1 s: 60 s
    // counts as a lap but is not clean, and 30, 31 and 32 average 31. The spread divides by n - 1:
    // for 31, 30, 32, 30 the squares add up to 2.75, and the root of 2.75 / 3 is 0.957. In the
    // case of the lowest average, run 1 has the 29 s lap but averages 30 over 29 and 31, so run 2
    // wins with 29.6 and run 1 is 0.4 behind.
    const Case cases[] = {
        {"an out-lap far slower than the rest is no clean lap; lap 1 never counts",
         {{20, 60, 30, 31, 32}},
         1,
         {Figures{4, 3, 3, 30, 31, 31, 1, 0}}},
        {"laps without a speed do not count", {{30, 0, 31, 0, 33, 32}}, 1, {Figures{3, 3, 3, 31, 32, 32, 1, 0}}},
        {"a single lap: its own average and median, no spread", {{35, 30}}, 1, {Figures{1, 1, 2, 30, 30, 30, 0, 0}}},
        {"no lap that counts: lap 1 alone, laps without speed, no laps at all",
         {{30}, {0, 0, 0}, {}},
         std::nullopt,
         {std::nullopt, std::nullopt, std::nullopt}},
        {"equally short laps: the first is the best; an even count takes the middle pair's mean",
         {{0, 31, 30, 32, 30}},
         1,
         {Figures{4, 4, 3, 30, 30.75, 30.5, 0.9574271077563381, 0}}},
        {"equal clean averages: the first run is the best, both differ by 0",
         {{0, 30, 31}, {0, 31, 30}},
         1,
         {Figures{2, 2, 2, 30, 30.5, 30.5, 0.7071067811865476, 0},
          Figures{2, 2, 3, 30, 30.5, 30.5, 0.7071067811865476, 0}}},
        {"the best run has the lowest clean average, not the best lap",
         {{0, 29, 31, 31.5}, {0, 29.5, 29.6, 29.7}, {0}},
         2,
         {Figures{3, 2, 2, 29, 30, 30, 1.4142135623730951, 0.4}, Figures{3, 3, 2, 29.5, 29.6, 29.6, 0.1, 0},
          std::nullopt}},
        {"107% of the best is the edge of a clean lap",
         {{0, 30, 32.09, 32.11}},
         1,
         {Figures{3, 2, 2, 30, 31.045, 31.045, 1.4778531726798867, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one record, so the runs of the case before must go first, or the new
        // ones would be added after them.
        ClearLapData(*data);
        data->Status = kStatusChanged;
        for (const auto& run : c.runs)
            AddTimes(run);
        const RecordStats stats = ComputeRunStats(*data, state.TrackLength);
        EXPECT_EQ(stats.bestRun, c.bestRun);
        // Stops the test on a wrong count, since the loop below indexes `stats.runs` by the places
        // of `expected`.
        ASSERT_EQ(stats.runs.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            const RunStats& got = stats.runs[i];
            EXPECT_EQ(got.run, static_cast<int>(i) + 1);
            // Both sides must agree here before either optional is dereferenced further down.
            ASSERT_EQ(got.figures.has_value(), c.expected[i].has_value());
            if (!c.expected[i]) {
                EXPECT_EQ(got.laps, 0);
                EXPECT_EQ(got.cleanLaps, 0);
                continue;
            }
            const Figures& want = *c.expected[i];
            const LapFigures& f = *got.figures;
            EXPECT_EQ(got.laps, want.laps);
            EXPECT_EQ(got.cleanLaps, want.clean);
            EXPECT_EQ(f.bestLap, want.bestLap);
            EXPECT_NEAR(f.bestTime.ToDouble(), want.bestTime, 1e-9);
            EXPECT_NEAR(static_cast<double>(f.bestSpeed.Value()), 3600.0 / want.bestTime, 1e-9);
            EXPECT_NEAR(static_cast<double>(f.averageTime), want.average, 1e-9);
            EXPECT_NEAR(static_cast<double>(f.medianTime), want.median, 1e-9);
            EXPECT_NEAR(static_cast<double>(f.stdevTime), want.stdev, 1e-9);
            EXPECT_NEAR(static_cast<double>(f.deltaToBest), want.delta, 1e-9);
        }
    }
}

TEST_F(RunStatsOf, AverageSpeedIsTheMeanOfTheCleanLapsSpeedsNotTheSpeedOfTheMeanTime)
{
    // The limit is 32.1 s, so 32 s is still clean. The speeds 120 and 112.5 average 116.25 mph,
    // whereas the mean time of 31 s would give about 116.13.
    AddTimes({0, 30, 32, 90});  // the 90-second lap is not clean
    const RecordStats stats = ComputeRunStats(*data, state.TrackLength);
    ASSERT_TRUE(stats.runs.at(0).figures);
    EXPECT_NEAR(static_cast<double>(stats.runs[0].figures->averageSpeed), (120.0 + 112.5) / 2, 1e-9);
}

TEST_F(RunStatsOf, TheBestLapIsTheLapTimeOfTheLapTimeChart)
{
    // On the default track the times are not round: the best lap carries the chart's stored value.
    state.TrackLength = ProgramState{}.TrackLength;
    // These are speeds, not times, so the fastest lap is lap 3 at 180 mph. Its time and speed are
    // compared exactly with the stored ones, which a result recomputed from rounded values would
    // fail.
    AddRun({0, 175.234L, 180.0L});
    const RecordStats stats = ComputeRunStats(*data, state.TrackLength);
    ASSERT_TRUE(stats.runs.at(0).figures);
    EXPECT_EQ(stats.runs[0].figures->bestTime, LapTime(state.TrackLength, data->Speed(3, 1)));
    EXPECT_EQ(stats.runs[0].figures->bestSpeed, data->Speed(3, 1));
}

TEST_F(RunStatsOf, ARunWithoutACleanLapHasNoFiguresAndNoCrash)
{
    // A track table with a negative length turns every lap time negative, and no lap lies within
    // 107% of such a best; the median of no clean laps once crashed here.
    state.TrackLength = Real::FromExtended(-8131.2L);
    // The time furthest below zero is the best, and 107% of it lies lower still, so even the best
    // lap misses its own limit. The laps are still counted, which is why `laps` is above 0 while
    // `figures` is empty.
    AddRun({0, 180, 181, 179});
    AddRun({0, 175});
    const RecordStats stats = ComputeRunStats(*data, state.TrackLength);
    EXPECT_FALSE(stats.bestRun);
    ASSERT_EQ(stats.runs.size(), 2u);
    for (const RunStats& run : stats.runs) {
        EXPECT_GT(run.laps, 0);
        EXPECT_EQ(run.cleanLaps, 0);
        EXPECT_FALSE(run.figures);
    }
}

TEST(FormatFixed, RoundsToTheDecimalsAndUsesTheSeparator)
{
    // Short values are padded with zeros, no thousands are grouped, and with 0 decimals the
    // separator is dropped too. The minus sign goes only when the rounded value is zero: -1.5
    // keeps it.
    const struct {
        Extended value;
        int decimals;
        char separator;
        const char* text;
    } cases[] = {
        {30.75L, 3, '.', "30.750"}, {1234.5678L, 2, ',', "1234,57"},
        {0.0006L, 3, '.', "0.001"}, {-0.0001L, 3, ',', "0,000"},  // no "-0"
        {-1.5L, 1, '.', "-1.5"},    {175.0L, 0, '.', "175"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.separator), c.text) << static_cast<double>(c.value);
}

}  // namespace
}  // namespace kestrion

namespace kestrion {
namespace {

// What a screen reader hears: the figures of the run statistics, names decoded, hidden runs and
// runs without a lap that counts said as such.
class ChartDescriptionOf : public RunStatsOf {};

TEST_F(ChartDescriptionOf, StatesTrackViewAndEachRunsBestAndAverageLap)
{
    // Names are stored with one byte per character and come out as UTF-8: E9 becomes C3 A9. The
    // driver of run 2 is given with its length so that the two trailing zero bytes are part of the
    // string; they must not reach the text. Run 2 has a speed in lap 1 only, which does not count,
    // hence "no laps".
    data->TrackName.Assign("K\xE9llo");
    AddTimes({0, 30, 31, 32});
    AddRun({120, 0}, std::string("Ren\xE9\0\0", 6), "\xD6l.STG");
    AddTimes({50, 40});
    data->Driver(1).Assign("Ann");
    std::array<bool, kMaxRuns> hidden{};
    // Indexed by place from 0, so this hides run 3.
    hidden[2] = true;
    EXPECT_EQ(DescribeChart(*data, state.TrackLength, "Lap speed", hidden),
              "Lap speed chart of the track K\xC3\xA9llo, 3 runs. Run 1, Ann: best lap 2 in 30.000 s, average "
              "31.000 s over 3 clean laps. Run 2, Ren\xC3\xA9, \xC3\x96l.STG: no laps. Run 3: hidden.");

    // Once shown, run 3 has no driver or setup to name, and one lap takes the singular "clean
    // lap".
    hidden[2] = false;
    EXPECT_NE(DescribeChart(*data, state.TrackLength, "Lap time", hidden)
                  .find("Run 3: best lap 2 in 40.000 s, average 40.000 s over 1 clean lap."),
              std::string::npos);

    // Clearing takes the track name away as well, so the text falls back to the chart's name
    // alone.
    ClearLapData(*data);
    EXPECT_EQ(DescribeChart(*data, state.TrackLength, "Lap time", hidden), "Lap time chart, no lap data.");
}

}  // namespace
}  // namespace kestrion
