/*
 * Checks the steps from a lap record to a chart: which laps count, the rolling means and boxes
 * made from them, the model built for each view, the fit of its axes, and what is read out or hit
 * under the pointer. Most fixture tests add runs as lap times, which are stored as speeds, turned
 * back into counted laps and handed to the model builder with verdict marks written by hand. Plain
 * tests feed the smaller functions directly, without a record. Laps and runs are numbered from 1,
 * while the per-run arrays of options and marks start at 0, so index 2 belongs to run 3.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LapRecordFixture.h"
#include "analysis/AnalysisData.h"
#include "analysis/AnalysisModel.h"
#include "analysis/AnalysisSeries.h"
#include "analysis/RunStats.h"

namespace kestrion {
namespace {

// On a track of 5280 feet a lap of t seconds is driven at 3600 / t mph.
class AnalysisOf : public testing::LapRecordFixture {
protected:
    // One mile of track makes the time and the speed of a lap plain inverses: 30 s is stored as
    // 120 mph and comes back as 30 s. Laps() reads this length at each call.
    AnalysisOf() { state.TrackLength = Real::FromExtended(5280.0L); }

    // Appends a run with these lap times in seconds, lap 1 first; 0 is a lap without a speed.
    int AddTimes(const std::vector<Extended>& seconds, const std::string& driver = "", const std::string& setup = "")
    {
        // The record is filled with speeds, so the times are converted first. A time of 0 is
        // passed on as speed 0 instead of being divided by; the lap keeps its place, and the laps
        // after it keep their numbers.
        std::vector<Extended> speeds;
        for (const Extended t : seconds)
            speeds.push_back(t == 0 ? 0.0L : 3600.0L / t);
        return AddRun(speeds, driver, setup);
    }
    // The laps are derived again from the record at each call, so runs added between two models
    // appear in the second.
    std::vector<RunLaps> Laps() const { return CountedLapsOfRecord(*data, state.TrackLength); }
    // The options are a copy whose view is overwritten by the first argument, so a view set by the
    // caller in its options has no effect.
    AnalysisModel Model(AnalysisView shown, const VerdictMarks& verdict = {}, AnalysisOptions options = {})
    {
        options.view = shown;
        return BuildAnalysisModel(*data, Laps(), options, verdict);
    }
};

// Laps of a run written as (lap, time, clean).
struct LapCase {
    int lap;
    Extended time;
    bool clean;
};
// Builds laps without a record, for tests of functions that take a plain list. The speed is 3600 /
// time, so no time may be 0. Inside the fixture's tests the member function of the same name hides
// this one.
std::vector<CountedLap> Laps(std::initializer_list<LapCase> laps)
{
    std::vector<CountedLap> out;
    for (const LapCase& l : laps)
        out.push_back({l.lap, Real::FromExtended(l.time), Real::FromExtended(3600 / l.time), l.clean});
    return out;
}

// The clean limit is taken from each run's own best lap. Run 1 has its best at 30 s, so 32 s
// passes and 45 s does not; its lap 5 has no speed and is missing from the list, yet the next lap
// is still lap 6. Run 2 has only lap 1 and stays in the result with an empty list, so that
// positions still match run numbers.
TEST_F(AnalysisOf, LapsThatCountStartAtLapTwoAndNeedASpeedCleanWithinTheRunStatisticsRule)
{
    AddTimes({36, 30, 32, 45, 0, 30});
    AddTimes({30});
    AddTimes({0, 30, 32.09, 32.11});  // 107% of 30 s is 32.1 s
    const std::vector<RunLaps> runs = Laps();
    ASSERT_EQ(runs.size(), 3u);
    struct Expected {
        int lap;
        double time;
        bool clean;
    };
    const std::vector<std::vector<Expected>> expected = {
        {{2, 30, true}, {3, 32, true}, {4, 45, false}, {6, 30, true}},
        {},
        {{2, 30, true}, {3, 32.09, true}, {4, 32.11, false}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        EXPECT_EQ(runs[r].run, static_cast<int>(r) + 1);
        ASSERT_EQ(runs[r].laps.size(), expected[r].size());
        for (std::size_t i = 0; i < expected[r].size(); ++i) {
            EXPECT_EQ(runs[r].laps[i].lap, expected[r][i].lap);
            EXPECT_NEAR(runs[r].laps[i].time.ToDouble(), expected[r][i].time, 1e-9);
            EXPECT_EQ(runs[r].laps[i].clean, expected[r][i].clean) << "lap " << expected[r][i].lap;
        }
    }
    // The clean laps are exactly those the statistics count.
    const RecordStats stats = ComputeRunStats(*data, state.TrackLength);
    // Two separate paths decide what is clean, the lap list and the run statistics. Comparing
    // their counts run by run catches a change of the rule made in one of them alone.
    for (std::size_t r = 0; r < runs.size(); ++r)
        EXPECT_EQ(static_cast<int>(CleanTimes(runs[r].laps).size()), stats.runs[r].cleanLaps);
}

// A mile is exactly 1.609344 km, so 187.5 mph is 301.752 km/h. In mph the value passes through
// unchanged.
TEST(SpeedUnits, KilometresPerHourAreMilesPerHourTimesTheExactFactor)
{
    const struct {
        Extended mph;
        SpeedUnits units;
        Extended expected;
    } cases[] = {
        {100, SpeedUnits::Kmh, 160.9344L},
        {0, SpeedUnits::Kmh, 0},
        {187.5L, SpeedUnits::Kmh, 301.752L},
        {187.5L, SpeedUnits::Mph, 187.5L},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(static_cast<double>(SpeedInUnits(c.mph, c.units)), static_cast<double>(c.expected), 1e-12);
}

// A mean is filed under the last lap of its stretch: with a window of 3, laps 2 to 4 of 30, 31 and
// 32 s give 31 at lap 4, and laps 3 to 5 give 32 at lap 5. In the gap case laps 2-3 and 5-6 are
// two stretches of two, so a window of 3 finds nothing although there are four clean laps.
TEST(RollingMeans, EveryLapThatEndsWConsecutiveCleanLaps)
{
    const struct {
        const char* name;
        std::vector<CountedLap> laps;
        int window;
        std::vector<std::pair<int, double>> expected;
    } cases[] = {
        {"all clean", Laps({{2, 30, true}, {3, 31, true}, {4, 32, true}, {5, 33, true}}), 3, {{4, 31}, {5, 32}}},
        {"an unclean lap breaks the stretch",
         Laps({{2, 30, true}, {3, 31, true}, {4, 45, false}, {5, 33, true}, {6, 35, true}}),
         2,
         {{3, 30.5}, {6, 34}}},
        {"a lap that does not count (a gap in the lap numbers) breaks it too",
         Laps({{2, 30, true}, {3, 31, true}, {5, 33, true}, {6, 35, true}}),
         3,
         {}},
        {"a window of one is every clean lap",
         Laps({{2, 30, true}, {3, 40, false}, {4, 31, true}}),
         1,
         {{2, 30}, {4, 31}}},
        {"no stretch long enough", Laps({{2, 30, true}, {3, 31, true}}), 5, {}},
        {"no laps", {}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RollingMean> means = RollingMeans(c.laps, c.window);
        ASSERT_EQ(means.size(), c.expected.size());
        for (std::size_t i = 0; i < means.size(); ++i) {
            EXPECT_EQ(means[i].lap, c.expected[i].first);
            EXPECT_NEAR(static_cast<double>(means[i].mean), c.expected[i].second, 1e-12);
        }
    }
}

TEST(BoxOf, QuartilesOfTypeSevenWhiskersAndOutliers)
{
    // Quartiles as R's quantile(x, type = 7) gives them.
    const struct {
        const char* name;
        std::vector<Extended> values;
        double q1, median, q3, whiskerLow, whiskerHigh;
        std::vector<double> outliers;
    } cases[] = {
        {"four values interpolate", {4, 1, 3, 2}, 1.75, 2.5, 3.25, 1, 4, {}},
        {"five values fall on order statistics", {5, 3, 1, 4, 2}, 2, 3, 4, 1, 5, {}},
        {"one value", {7}, 7, 7, 7, 7, 7, {}},
        {"two values", {3, 1}, 1.5, 2, 2.5, 1, 3, {}},
        {"a far value is an outlier; the whisker stops at the last value inside the fence",
         {1, 2, 3, 4, 100},
         2,
         3,
         4,
         1,
         4,
         {100}},
        {"the whisker can lie inside the box", {1, 2, 3, 100}, 1.75, 2.5, 27.25, 1, 3, {100}},
        {"outliers on both sides, in ascending order",
         {-50, 10, 11, 12, 13, 14, 80, 60},
         10.75,
         12.5,
         25.5,
         10,
         14,
         {-50, 60, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = BoxOf(c.values);
        ASSERT_TRUE(box);
        EXPECT_NEAR(static_cast<double>(box->q1), c.q1, 1e-12);
        EXPECT_NEAR(static_cast<double>(box->median), c.median, 1e-12);
        EXPECT_NEAR(static_cast<double>(box->q3), c.q3, 1e-12);
        // Whiskers and outliers are values of the input taken over unchanged, so they are compared
        // exactly; the quartiles are interpolated and need a tolerance.
        EXPECT_EQ(static_cast<double>(box->whiskerLow), c.whiskerLow);
        EXPECT_EQ(static_cast<double>(box->whiskerHigh), c.whiskerHigh);
        std::vector<double> outliers;
        for (const Extended v : box->outliers)
            outliers.push_back(static_cast<double>(v));
        EXPECT_EQ(outliers, c.outliers);
    }
    // Without values there is no box at all, rather than a box of zeros, so a caller has to test
    // the result before using it.
    EXPECT_FALSE(BoxOf({}));
}

// One record is shown in view after view, so the expected points can be compared with each other.
// Run 1 has an unclean lap 4 and no lap 5, which shows how each view treats both.
TEST_F(AnalysisOf, EachViewShowsItsSeries)
{
    AddTimes({36, 30, 32, 45, 0, 30}, "Ann", "LOOSE.STG");
    AddTimes({40, 30, 29, 30, 31}, "Bob");
    VerdictMarks verdict;
    verdict.reference = 2;
    // Bob's clean laps average 30 s, not 29.5. The different figure proves that the delta view
    // subtracts the mean given in the marks and does not work out one of its own.
    verdict.referenceMean = 29.5L;
    verdict.window = 2;
    verdict.interval[0] = std::pair{-0.5L, 2.5L};
    // Index 1 is run 2. With the window of 2 laps set above, a first lap of 2 marks laps 2 to 3 as
    // its best stretch.
    verdict.bestWindowFirstLap[1] = 2;

    using Points = std::vector<std::tuple<double, double, bool>>;
    const auto points = [](const ModelSeries& s) {
        Points p;
        for (const ModelPoint& point : s.points)
            p.emplace_back(point.lap, point.value, point.clean);
        return p;
    };
    // The lap and the clean flag must match exactly, the value within a tolerance. A wrong number
    // of points ends only this lambda, which keeps the loop from reading past the end, and the
    // test goes on with the next view.
    const auto near = [](const Points& got, const Points& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::get<0>(got[i]), std::get<0>(want[i]));
            EXPECT_NEAR(std::get<1>(got[i]), std::get<1>(want[i]), 1e-9) << "lap " << std::get<0>(want[i]);
            EXPECT_EQ(std::get<2>(got[i]), std::get<2>(want[i])) << "lap " << std::get<0>(want[i]);
        }
    };

    AnalysisOptions kmh;
    kmh.units = SpeedUnits::Kmh;
    const AnalysisModel speed = Model(AnalysisView::Speed, verdict, kmh);
    EXPECT_EQ(speed.yTitle, "Lap speed (km/h)");
    EXPECT_EQ(speed.xTitle, "Lap");
    ASSERT_EQ(speed.series.size(), 2u);
    EXPECT_EQ(speed.series[0].label, "LOOSE.STG \u00B7 run 1 \u00B7 Ann");
    EXPECT_EQ(speed.series[1].label, "Run 2 \u00B7 Bob");
    EXPECT_EQ(speed.series[1].colour, (Rgb{128, 0, 0}));
    // Times of 30, 32 and 45 s are 120, 112.5 and 80 mph before the conversion. The unclean lap 4
    // stays in the series with its flag off, and lap 5 leaves a gap instead of a point at zero.
    near(points(speed.series[0]), Points{{2, 120 * 1.609344, true},
                                         {3, 112.5 * 1.609344, true},
                                         {4, 80 * 1.609344, false},
                                         {6, 120 * 1.609344, true}});

    const AnalysisModel time = Model(AnalysisView::Time, verdict);
    EXPECT_EQ(time.yTitle, "Lap time (s)");
    near(points(time.series[0]), Points{{2, 30, true}, {3, 32, true}, {4, 45, false}, {6, 30, true}});

    const AnalysisModel delta = Model(AnalysisView::Delta, verdict);
    EXPECT_TRUE(delta.zeroLine);
    EXPECT_EQ(delta.reference, 2);
    // Each value is the lap time less 29.5 s: lap 3 gives 32 - 29.5 = 2.5, and the unclean lap 4
    // gives 15.5 and is kept.
    near(points(delta.series[0]), Points{{2, 0.5, true}, {3, 2.5, true}, {4, 15.5, false}, {6, 0.5, true}});
    // The reference run is drawn too, and its own laps scatter around zero.
    near(points(delta.series[1]), Points{{2, 0.5, true}, {3, -0.5, true}, {4, 0.5, true}, {5, 1.5, true}});
    EXPECT_EQ(delta.series[0].band, (std::pair{-0.5, 2.5}));
    EXPECT_FALSE(delta.series[1].band) << "the reference has no interval of its own";

    const AnalysisModel rolling = Model(AnalysisView::Rolling, verdict);
    // Laps 2 and 3 give (30 + 32) / 2 = 31. Lap 4 is unclean and lap 6 stands alone after it, so
    // no second mean follows.
    near(points(rolling.series[0]), Points{{3, 31, true}});
    near(points(rolling.series[1]), Points{{3, 29.5, true}, {4, 29.5, true}, {5, 30.5, true}});
    // The marks hold just the first lap of the stretch; the model adds the window to get the pair
    // of first and last lap. Run 1 has no first lap set and so gets no stretch.
    EXPECT_EQ(rolling.series[1].bestWindow, (std::pair{2, 3}));
    EXPECT_FALSE(rolling.series[0].bestWindow);

    const AnalysisModel distribution = Model(AnalysisView::Distribution, verdict);
    // This view fills the boxes and leaves the series empty, and its x axis counts runs, not laps.
    // Code that walks the series therefore finds nothing here.
    EXPECT_TRUE(distribution.series.empty());
    ASSERT_EQ(distribution.boxes.size(), 2u);
    EXPECT_EQ(distribution.xTitle, "Run");
    // Run 1 over its clean laps 30, 32, 30: the 45-second lap is no part of it.
    EXPECT_DOUBLE_EQ(distribution.boxes[0].median, 30);
    // The sorted clean laps are 30, 30 and 32 s. The upper quartile lies at position 1.5, halfway
    // between the last two, which gives 31.
    EXPECT_DOUBLE_EQ(distribution.boxes[0].q3, 31);
    EXPECT_DOUBLE_EQ(distribution.boxes[0].whiskerHigh, 32);
    EXPECT_DOUBLE_EQ(distribution.boxes[1].median, 30);
}

// The two ways to hide differ: a run in hidden gets no series, while a run in legendHidden keeps
// its series with visible off. Neither may move the axes, so y comes from run 1 alone, 30 to 31 s
// with 10% of that span on each side, and x reaches half a lap beyond laps 2 and 3.
TEST_F(AnalysisOf, HiddenRunsAreLeftOutAndLegendHiddenOnesDoNotStretchTheAxes)
{
    AddTimes({0, 30, 31});
    AddTimes({0, 60, 61});
    AddTimes({0, 40});
    AnalysisOptions options;
    options.hidden[2] = true;
    options.legendHidden[1] = true;
    const AnalysisModel model = Model(AnalysisView::Time, {}, options);
    ASSERT_EQ(model.series.size(), 2u) << "run 3's Hide box leaves it out";
    EXPECT_TRUE(model.series[0].visible);
    EXPECT_FALSE(model.series[1].visible) << "run 2 stays in the legend";
    EXPECT_NEAR(model.y.min, 30 - 0.1, 1e-9);
    EXPECT_NEAR(model.y.max, 31 + 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(model.x.min, 1.5);
    EXPECT_DOUBLE_EQ(model.x.max, 3.5);
}

// In the first case the clean laps are both 30 s, so the range has no span and is widened by 0.5 s
// each way. The boxes stand at 0 and 1 with half a unit to spare, and their whiskers run from 30
// to 42 s, with 5% of 12 s, or 0.6 s, added at each end. A run of lap 1 alone has nothing to show
// and gets a fixed range that still has a width.
TEST_F(AnalysisOf, AxesFitTheVisibleDataWithAMargin)
{
    const struct {
        const char* name;
        std::vector<std::vector<Extended>> runs;
        AnalysisView view;
        AxisRange x, y;
    } cases[] = {
        {"a spin lap leaves the scale of the clean laps",
         {{0, 30, 50, 30}},
         AnalysisView::Time,
         {1.5, 4.5},
         {29.5, 30.5}},
        {"equal values get a margin all the same", {{0, 40, 40}}, AnalysisView::Time, {1.5, 3.5}, {39.5, 40.5}},
        {"boxes take half a box on either side",
         {{0, 30, 32}, {0, 40, 42}},
         AnalysisView::Distribution,
         {-0.5, 1.5},
         {29.4, 42.6}},
        {"nothing to show", {{30}}, AnalysisView::Speed, {0.5, 1.5}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture. Without emptying the record the runs of earlier cases would
        // stay in it and stretch the axes of the next.
        ClearLapData(*data);
        data->Status = kStatusChanged;
        for (const auto& run : c.runs)
            AddTimes(run);
        const AnalysisModel model = Model(c.view);
        EXPECT_NEAR(model.x.min, c.x.min, 1e-9);
        EXPECT_NEAR(model.x.max, c.x.max, 1e-9);
        EXPECT_NEAR(model.y.min, c.y.min, 1e-9);
        EXPECT_NEAR(model.y.max, c.y.max, 1e-9);
    }
}

// The deltas lie between 0 and 2 s, but the interval reaches from -2 to 5. Its span of 7 s sets
// the margin of 0.7 s, so the bar is visible whole.
TEST_F(AnalysisOf, TheDeltaAxisTakesInZeroAndTheIntervals)
{
    AddTimes({0, 31, 32});
    AddTimes({0, 30, 30});
    VerdictMarks verdict;
    verdict.reference = 2;
    verdict.referenceMean = 30;
    verdict.interval[0] = std::pair{-2.0L, 5.0L};
    const AnalysisModel model = Model(AnalysisView::Delta, verdict);
    EXPECT_NEAR(model.y.min, -2 - 0.7, 1e-9);
    EXPECT_NEAR(model.y.max, 5 + 0.7, 1e-9);

    // Without a reference there is nothing to subtract from.
    const AnalysisModel none = Model(AnalysisView::Delta);
    // The series is still there without points, so the run keeps its place in the model, and the
    // title says why the chart is empty.
    EXPECT_TRUE(none.series.at(0).points.empty());
    EXPECT_EQ(none.title, "Delta (no reference run) - Daytona");
}

// The value axis of the lap views fits the clean laps of the runs shown, 10% of their span to
// spare on each side; the laps beyond it are off the scale.
TEST(ValueAxis, FitsTheCleanLapsOfTheRunsShown)
{
    // A short form of a series. Its run number is its position in the list counted from 1, hidden
    // runs included, which is why the off-scale lap after a hidden run is expected under run 2.
    struct Run {
        bool visible;
        std::vector<std::pair<double, bool>> values;  // from lap 2 on: value, clean
        std::optional<std::pair<double, double>> band;
    };
    // The last flag says on which side the lap lies: true above the range, false below it.
    const auto off = [](int run, double lap, double value, bool above) { return OffScaleLap{run, lap, value, above}; };
    constexpr double kmh = 1.609344;
    // The margin depends on what is fitted. Clean laps of 176 to 178 get 10% of 2, giving 175.8 to
    // 178.2; with every lap the range 139 to 178 gets 5% of 39, which is 1.95. When no visible lap
    // is clean the 5% applies as well, 0.75 on 30 to 45 s. A single unclean lap of 45 s has no
    // span and is widened by 0.45 s each way.
    const struct {
        const char* name;
        AnalysisView view;
        SpeedUnits units;
        bool everyLap;
        std::vector<Run> runs;
        AxisRange y;
        std::vector<OffScaleLap> offScale;
    } cases[] = {
        {"a spin lap among clean laps is off the scale, below",
         AnalysisView::Speed,
         SpeedUnits::Mph,
         false,
         {{true, {{176, true}, {177, true}, {139, false}, {178, true}}, {}}},
         {175.8, 178.2},
         {off(1, 4, 139, false)}},
        {"every lap with the switch, the margin as before",
         AnalysisView::Speed,
         SpeedUnits::Mph,
         true,
         {{true, {{176, true}, {177, true}, {139, false}, {178, true}}, {}}},
         {139 - 1.95, 178 + 1.95},
         {}},
        {"in lap times over two runs, a spin above",
         AnalysisView::Time,
         SpeedUnits::Mph,
         false,
         {{true, {{30, true}, {32, true}, {45, false}, {30, true}}, {}},
          {true, {{28.125, true}, {30, true}, {30, true}}, {}}},
         {28.125 - 0.3875, 32 + 0.3875},
         {off(1, 4, 45, true)}},
        {"equal clean times widen by half a second",
         AnalysisView::Time,
         SpeedUnits::Mph,
         false,
         {{true, {{30, true}, {30, true}, {30.6, false}}, {}}},
         {29.5, 30.5},
         {off(1, 4, 30.6, true)}},
        {"equal clean speeds widen by 1 mph",
         AnalysisView::Speed,
         SpeedUnits::Mph,
         false,
         {{true, {{120, true}, {120, true}}, {}}},
         {119, 121},
         {}},
        {"in km/h by 1 mph in km/h",
         AnalysisView::Speed,
         SpeedUnits::Kmh,
         false,
         {{true, {{120 * kmh, true}}, {}}},
         {119 * kmh, 121 * kmh},
         {}},
        {"no lap shown is clean: every lap fits",
         AnalysisView::Time,
         SpeedUnits::Mph,
         false,
         {{true, {{30, false}, {45, false}}, {}}},
         {29.25, 45.75},
         {}},
        {"runs hidden are left out, their laps neither fitted nor marked",
         AnalysisView::Time,
         SpeedUnits::Mph,
         false,
         {{false, {{20, true}, {60, true}}, {}}, {true, {{30, true}, {31, true}, {33, false}}, {}}},
         {29.9, 31.1},
         {off(2, 4, 33, true)}},
        {"the clean laps of a hidden run do not make the laps shown clean",
         AnalysisView::Time,
         SpeedUnits::Mph,
         false,
         {{true, {{45, false}}, {}}, {false, {{30, true}}, {}}},
         {44.55, 45.45},
         {}},
        {"the delta keeps zero and the intervals in sight",
         AnalysisView::Delta,
         SpeedUnits::Mph,
         false,
         {{true, {{0.5, true}, {1.5, true}, {15.5, false}}, std::pair{-0.5, 2.5}}},
         {-0.8, 2.8},
         {off(1, 4, 15.5, true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisModel model;
        model.view = c.view;
        model.units = c.units;
        model.everyLap = c.everyLap;
        model.zeroLine = c.view == AnalysisView::Delta;
        for (const Run& run : c.runs) {
            ModelSeries& series = model.series.emplace_back();
            // The series has already been added, so the size is its number counted from 1.
            series.run = static_cast<int>(model.series.size());
            series.visible = run.visible;
            series.band = run.band;
            // The size is read before the point is added, so the first value becomes lap 2, the
            // first lap that can count.
            for (const auto& [value, clean] : run.values)
                series.points.push_back({double(series.points.size() + 2), value, clean});
        }
        // FitRanges writes the range that OffScaleLaps is given below, so it has to run first.
        FitRanges(model);
        EXPECT_NEAR(model.y.min, c.y.min, 1e-9);
        EXPECT_NEAR(model.y.max, c.y.max, 1e-9);
        EXPECT_EQ(OffScaleLaps(model, model.y), c.offScale);
    }
}

// The window, plot and report share the model's value axis; the switch comes in by the options.
TEST_F(AnalysisOf, TheModelsValueAxisFollowsTheEveryLapSwitch)
{
    // Run 2 is hidden here, but its laps of 20 and 60 s would change both ranges if they were
    // fitted. Run 1 gives 30 to 32 s plus 0.2 s for the clean laps, and 30 to 45 s plus 0.75 s
    // with the switch on.
    AddTimes({0, 30, 32, 45, 30});
    AddTimes({0, 20, 60});
    AnalysisOptions options;
    options.hidden[1] = true;
    const AnalysisModel clean = Model(AnalysisView::Time, {}, options);
    EXPECT_FALSE(clean.everyLap);
    EXPECT_NEAR(clean.y.min, 29.8, 1e-9);
    EXPECT_NEAR(clean.y.max, 32.2, 1e-9);
    options.everyLap = true;
    const AnalysisModel every = Model(AnalysisView::Time, {}, options);
    EXPECT_TRUE(every.everyLap);
    EXPECT_NEAR(every.y.min, 29.25, 1e-9);
    EXPECT_NEAR(every.y.max, 45.75, 1e-9);

    // The report's charts fit the clean laps of every run: 20 to 32 s, 112.5 to 180 mph.
    const AnalysisReport report = BuildAnalysisReport(*data, ComputeAnalysis(*data, state.TrackLength, {}), "r.LAP",
                                                      "2026-01-01", SpeedUnits::Mph);
    // The report is built from the record without the options, so the hidden run counts again and
    // the switch has no say. Its charts come in a fixed order, with none for the rolling means.
    ASSERT_EQ(report.charts.size(), 4u);
    const AnalysisView views[] = {AnalysisView::Speed, AnalysisView::Time, AnalysisView::Delta,
                                  AnalysisView::Distribution};
    for (std::size_t i = 0; i < report.charts.size(); ++i)
        EXPECT_EQ(report.charts[i].view, views[i]) << i;
    EXPECT_NEAR(report.charts[0].y.min, 112.5 - 6.75, 1e-9);
    EXPECT_NEAR(report.charts[0].y.max, 180 + 6.75, 1e-9);
    EXPECT_NEAR(report.charts[1].y.min, 20 - 1.2, 1e-9);
    EXPECT_NEAR(report.charts[1].y.max, 32 + 1.2, 1e-9);
}

// The step is the smallest of the series 1, 2, 5, 10, 20 and so on that is at least span /
// maxTicks: 199 / 12 is about 16.6, which gives 20. Laps are whole, so it does not go below 1, not
// even for a span of 0.
TEST(LapTickStep, OneTwoOrFiveTimesAPowerOfTen)
{
    const struct {
        double span;
        int maxTicks;
        int step;
    } cases[] = {{5, 12, 1}, {12, 12, 1}, {13, 12, 2}, {50, 12, 5}, {199, 12, 20}, {0, 12, 1}, {2000, 10, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(LapTickStep(c.span, c.maxTicks), c.step) << c.span;
}

TEST(NiceStep, LabelledValuesAtRoundDistances)
{
    const struct {
        double span;
        int maxTicks;
        double step;
        int decimals;
    } cases[] = {{10, 10, 1, 0},     {10.5, 10, 2, 0},  {0.9, 8, 0.2, 1},
                 {0.07, 8, 0.01, 2}, {2600, 8, 500, 0}, {0, 8, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_DOUBLE_EQ(NiceStep(c.span, c.maxTicks), c.step);
        EXPECT_EQ(StepDecimals(NiceStep(c.span, c.maxTicks)), c.decimals);
    }
}

// A low chart allows two or three steps; the step is made smaller until four labels fall within
// the range (the lap speeds 175.9 to 178.1 mph once got only 176 and 178).
TEST(ValueAxisStep, AtLeastTheLabelsAskedForWithinTheRange)
{
    // The lower bound on labels wins over maxTicks: the first case allows 2 ticks but ends with
    // five labels. A range without a span could not reach four labels at any step, so there the
    // search must end at once.
    const struct {
        AxisRange range;
        int maxTicks;
        int minLabels;
        double step;
    } cases[] = {
        {{175.9, 178.1}, 2, 4, 0.5},  // 2 gives 176, 178; 1 gives three; 0.5 five
        {{175.6, 178.6}, 3, 4, 0.5},  // 1 gives 176, 177, 178
        {{0, 10}, 5, 4, 2},           // 0, 2, ... 10: enough already
        {{-0.12, 0.31}, 2, 4, 0.1},   // 0.5 gives 0 alone, 0.2 adds 0.2; 0.1 gives -0.1 to 0.3
        {{29.05, 29.95}, 2, 4, 0.2},  // 0.5 gives 29.5 alone; 0.2 gives 29.2 to 29.8
        {{176, 178}, 2, 2, 1},        // two labels asked for: 176, 177, 178
        {{5, 5}, 3, 4, 1},            // no span: NiceStep's 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.min) + " to " + std::to_string(c.range.max));
        EXPECT_DOUBLE_EQ(ValueAxisStep(c.range, c.maxTicks, c.minLabels), c.step);
    }
}

// The pointer is rounded to the nearest lap, so 2.3 reads lap 2 and 2.6 reads lap 3. Run 2 has no
// lap 3 and gets no line, and run 3 is hidden in the legend. The clean laps fit an axis around
// 29.5 to 30 s, which puts the 45 s lap off scale.
TEST_F(AnalysisOf, TheReadoutListsEveryVisibleRunAtTheLapUnderThePointer)
{
    AddTimes({0, 30, 45, 30});
    AddTimes({0, 29.5});
    AddTimes({0, 28, 28});
    AnalysisOptions options;
    options.legendHidden[2] = true;
    const AnalysisModel model = Model(AnalysisView::Time, {}, options);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(ReadoutAt(model, 2.3, '.'), (Lines{"Lap 2", "Run 1: 30.000 s", "Run 2: 29.500 s"}));
    EXPECT_EQ(ReadoutAt(model, 2.6, ','), (Lines{"Lap 3", "Run 1: 45,000 s (not clean, off scale)"}));
    options.everyLap = true;
    EXPECT_EQ(ReadoutAt(Model(AnalysisView::Time, {}, options), 2.6, '.'),
              (Lines{"Lap 3", "Run 1: 45.000 s (not clean)"}))
        << "on the scale that fits every lap";
    // At a lap that no visible run has, the result is empty, without even the heading line.
    EXPECT_EQ(ReadoutAt(model, 9, '.'), Lines{});

    // Boxes stand at 0, 1 and 2, so 0.8 is nearest to the second one, run 2. With a single lap its
    // median, quartiles and whiskers are all the same value.
    const AnalysisModel boxes = Model(AnalysisView::Distribution);
    EXPECT_EQ(ReadoutAt(boxes, 0.8, '.'),
              (Lines{"Run 2", "median 29.500 s", "quartiles 29.500 to 29.500 s", "whiskers 29.500 to 29.500 s"}));
}

TEST(Contrast, RunColoursThatFadeIntoTheBackgroundGetAnOutline)
{
    // Black on white is the largest ratio there can be, (1 + 0.05) / (0 + 0.05) = 21. Yellow is
    // nearly as bright as white and reaches just 1.07, so it needs an outline.
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21, 1e-9);
    EXPECT_NEAR(ContrastRatio({255, 255, 0}, {255, 255, 255}), 1.07, 0.01);
    const Rgb white{255, 255, 255};
    const Rgb dark{35, 38, 41};
    const struct {
        Rgb colour;
        Rgb background;
        std::optional<Rgb> outline;
    } cases[] = {
        {{255, 255, 255}, white, Rgb{0, 0, 0}},
        {{255, 255, 0}, white, Rgb{0, 0, 0}},
        {{255, 0, 0}, white, std::nullopt},
        {{0, 0, 128}, white, std::nullopt},
        {{0, 0, 128}, dark, white},
        {{0, 0, 0}, dark, white},
        {{255, 255, 0}, dark, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b)
                                          << " on " << int(c.background.r));
        EXPECT_EQ(OutlineFor(c.colour, c.background), c.outline);
    }
}

// Which runs wear a casing under their line: on a light chart white and yellow, on a dark one the
// dark colours; never on a colour that stands out alone, so that white and black runs do not look
// alike under a dark theme. A casing shows at most one pixel on each side of the line.
TEST(RunStroke, OnlyRunsThatFadeIntoTheBackgroundAreCasedAndOnlyByAPixel)
{
    const Rgb light{255, 255, 255};
    const Rgb dark{30, 31, 34};
    using Runs = std::vector<int>;
    const struct {
        const char* look;
        Rgb background;
        Runs cased;
        std::optional<Rgb> casing;
    } cases[] = {
        {"light", light, Runs{4, 9}, Rgb{0, 0, 0}},
        {"dark", dark, Runs{1, 2, 5, 6, 10}, Rgb{255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        Runs cased;
        for (int run = 1; run <= kMaxRuns; ++run) {
            SCOPED_TRACE(run);
            const RunStroke stroke = RunStrokeOf(run, c.background);
            EXPECT_EQ(stroke.width, kRunLineWidth);
            // A run without a casing must also report a casing width of 0, so that the two fields
            // agree. The checks after this branch hold for cased runs alone.
            if (!stroke.casing) {
                EXPECT_EQ(stroke.casingWidth, 0);
                continue;
            }
            cased.push_back(run);
            EXPECT_EQ(stroke.casing, c.casing);
            EXPECT_GT(stroke.casingWidth, stroke.width);
            // The casing is drawn centred under the line, so the extra width is shared by both
            // sides and a difference of 2 shows one pixel on each.
            EXPECT_LE(stroke.casingWidth - stroke.width, 2.0) << "one pixel each side at most";
        }
        EXPECT_EQ(cased, c.cased);
    }
}

// Each run slot draws its line in a dash pattern of its own, run 1 solid.
TEST(RunStroke, EverySlotHasADashPatternOfItsOwnAndRunOneIsSolid)
{
    std::vector<std::vector<double>> seen;
    for (int run = 1; run <= kMaxRuns; ++run) {
        SCOPED_TRACE(run);
        const std::vector<double> dashes = RunStrokeOf(run, {255, 255, 255}).dashes;
        EXPECT_EQ(dashes.empty(), run == 1);
        EXPECT_EQ(dashes.size() % 2, 0u) << "dashes and gaps in pairs";
        // The pattern is looked up among the earlier ones before it is added; the other way round
        // it would find itself.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), dashes), 0);
        seen.push_back(dashes);
    }
}

// The run under the pointer: the nearest value at the lap, within reach; in the delta view an
// interval bar right of the laps names its run.
TEST_F(AnalysisOf, TheRunNearAPointIsTheNearestWithinReachOrTheBarUnderIt)
{
    AddTimes({0, 30, 31, 30, 30});
    AddTimes({0, 29.5, 30.5, 29.5, 29});
    AddTimes({0, 32, 32, 32});
    VerdictMarks verdict;
    // Run 1 is the reference and has no interval; runs 2 and 3 get one each, at indices 1 and 2,
    // so two bars stand in the delta view.
    verdict.reference = 1;
    verdict.referenceMean = 30.25L;
    verdict.interval[1] = std::pair<Extended, Extended>{-1.0L, 0.0L};
    verdict.interval[2] = std::pair<Extended, Extended>{1.0L, 2.5L};
    AnalysisOptions hideRun3;
    hideRun3.legendHidden[2] = true;
    const AnalysisModel time = Model(AnalysisView::Time);
    const AnalysisModel delta = Model(AnalysisView::Delta, verdict);
    const AnalysisModel hidden = Model(AnalysisView::Time, {}, hideRun3);
    ASSERT_EQ(delta.series.size(), 3u);
    // The bar positions are read from the model, so the cases below stay valid if the bars are
    // moved. They must differ, or a hit could not tell the two runs apart.
    const double bar2 = delta.series[1].bandX;
    const double bar3 = delta.series[2].bandX;
    ASSERT_GT(bar3, bar2);
    const struct {
        const char* name;
        // One case binds this reference to a model built in place. The braces of the array extend
        // the life of that temporary to the end of the test; building the entry through a function
        // or constructor would leave the reference dangling.
        const AnalysisModel& model;
        double lap;
        double value;
        std::optional<int> run;
    } cases[] = {
        {"on run 1's lap", time, 2.1, 30.05, 1},
        {"nearer run 2", time, 1.8, 29.55, 2},
        {"between two laps, the nearer lap", time, 3.4, 30.45, 2},
        {"out of reach", time, 2, 31, std::nullopt},
        {"no lap there", time, 7, 30, std::nullopt},
        {"a run hidden in the legend", hidden, 3, 32, std::nullopt},
        {"run 2's bar", delta, bar2 + 0.05, -0.5, 2},
        {"run 3's bar, at its end", delta, bar3, 2.55, 3},
        {"beside the bars", delta, bar3, -0.5, std::nullopt},
        {"a lap in the delta", delta, 2, -0.75, 2},
        {"the distribution", Model(AnalysisView::Distribution), 0, 30, std::nullopt},
    };
    // The reach of 0.1 limits the distance in value, not the distance to a lap: 3.4 still belongs
    // to lap 3, where 30.45 is 0.05 from run 2's 30.5. At a bar, 2.55 counts because the bar ends
    // at 2.5, while -0.5 at run 3's bar misses, since that bar starts at 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunNear(c.model, c.lap, c.value, 0.1, 0.1), c.run);
    }
}

// A run is named by its setup; the driver follows only where the record's drivers differ, names
// compared up to their first zero byte.
TEST(RunLabel, LeadsWithTheSetupAndNamesTheDriverOnlyWhereDriversDiffer)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> runs;  // driver, setup
        std::vector<std::string> labels;
    };
    // The third case gives the length 5 so that the string keeps its zero byte and the x after it;
    // from the literal alone it would end at Ann. In the last case an empty name differs from Bob,
    // so run 2 names its driver, while run 1 has neither setup nor driver to show.
    const Case cases[] = {
        {"one driver",
         {{"Ann", "LOOSE.STG"}, {"Ann", "TIGHT.STG"}},
         {"LOOSE.STG \u00B7 run 1", "TIGHT.STG \u00B7 run 2"}},
        {"drivers differ",
         {{"Ann", "LOOSE.STG"}, {"Bob", "LOOSE.STG"}},
         {"LOOSE.STG \u00B7 run 1 \u00B7 Ann", "LOOSE.STG \u00B7 run 2 \u00B7 Bob"}},
        {"the same up to the first zero byte",
         {{std::string("Ann\0x", 5), "A.STG"}, {"Ann", "B.STG"}},
         {"A.STG \u00B7 run 1", "B.STG \u00B7 run 2"}},
        {"no setup, one driver without a name",
         {{"", ""}, {"Bob", "B.STG"}},
         {"Run 1", "B.STG \u00B7 run 2 \u00B7 Bob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_unique<TLapData>();
        ClearLapData(*data);
        for (const auto& [driver, setup] : c.runs) {
            // The count is raised first because the new run is addressed by it, counted from 1.
            ++data->RunCount;
            data->Driver(data->RunCount).Assign(driver);
            data->Setup(data->RunCount).Assign(setup);
        }
        // The labels are read after all runs are in the record, since whether a driver is named
        // depends on the others: Ann's label changes once Bob's run is there.
        for (int run = 1; run <= data->RunCount; ++run)
            EXPECT_EQ(RunLabel(*data, run), c.labels[static_cast<std::size_t>(run - 1)]);
    }
}

}  // namespace
}  // namespace kestrion
