#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/TraceAnalysis.h"
#include "analysis/TraceModel.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

constexpr std::int32_t kLap = 100;  // lap units of the made track
// 5280 ft: a unit a sample is 0.01 mile x 15 x 3600 = 540 mph.
constexpr double kFeet = 5280.0;
constexpr double kSample = 1.0 / 15;

// Drives round the made track from `start`, `step(position)` units a sample, until the line has
// been crossed `laps` times, then one sample more. A run of `laps` crossings has paths for laps 2
// to `laps`.
std::vector<std::uint32_t> Drive(const std::function<std::uint32_t(std::uint32_t)>& step, std::uint32_t start, int laps,
                                 std::uint32_t lap = kLap)
{
    std::vector<std::uint32_t> samples{start};
    int crossings = 0;
    while (crossings < laps) {
        const std::uint32_t next = samples.back() + step(samples.back());
        if (next >= lap)
            ++crossings;
        samples.push_back(next % lap);
    }
    samples.push_back(samples.back() + step(samples.back()));
    return samples;
}

std::function<std::uint32_t(std::uint32_t)> Steady(std::uint32_t step)
{
    return [step](std::uint32_t) { return step; };
}

// A run of the made track whose stored laps are all clean (the same speed each), with positions.
struct MadeRun {
    int number;
    std::vector<std::uint32_t> samples;
    std::vector<ExcludedLap> excluded = {};
};

TraceInput InputOf(const std::vector<MadeRun>& runs, std::int32_t lapUnits = kLap)
{
    TraceInput input;
    input.selection.track = "made";
    input.trackLength = Real::FromExtended(kFeet);
    for (const MadeRun& made : runs) {
        SelectedRun run;
        run.number = made.number;
        run.setup = "SETUP" + std::to_string(made.number) + ".STG";
        int falls = 0;
        for (std::size_t i = 1; i < made.samples.size(); ++i)
            falls += made.samples[i] < made.samples[i - 1] ? 1 : 0;
        run.lapSpeeds.assign(static_cast<std::size_t>(falls), Real::FromExtended(100));
        run.excluded = made.excluded;
        input.selection.runs.push_back(run);
        input.positions.push_back(RunPositions{made.samples, lapUnits, Real::FromExtended(kFeet)});
    }
    return input;
}

TEST(TraceAnalysis, TheLapsAnalysedAreCleanWholeAndWithoutAStop)
{
    // Laps of 4 samples from position 10 (25 units a sample); lap 4 stands still for 10 samples,
    // lap 6 is left out by the user, and a roll-back ends lap 8 (so laps 8 and 9 have no path);
    // lap 10 runs whole again.
    std::vector<std::uint32_t> samples = Drive(Steady(25), 10, 7);
    // Lap 4 starts after the third fall: the car stands at its second sample.
    std::size_t falls = 0;
    std::size_t stop = 0;
    for (std::size_t i = 1; i < samples.size() && stop == 0; ++i) {
        falls += samples[i] < samples[i - 1] ? 1 : 0;
        if (falls == 3)
            stop = i + 1;
    }
    samples.insert(samples.begin() + static_cast<std::ptrdiff_t>(stop), 10, samples[stop]);
    // The roll-back: 85 -> 80 in lap 8, then on to a crossing that ends lap 9 and starts lap 10.
    const std::vector<std::uint32_t> tail = {35, 60, 85, 80, 10, 35, 60, 85, 10, 35};
    samples.insert(samples.end(), tail.begin(), tail.end());
    const TraceInput input = InputOf({{1, samples, {{6, "traffic"}}}});
    const TraceAnalysis trace = ComputeTrace(input, {});
    ASSERT_EQ(trace.runs.size(), 1u);
    EXPECT_EQ(trace.runs[0].laps, (std::vector<int>{2, 3, 5, 7, 10}));
    ASSERT_TRUE(trace.runs[0].meanTracedLap);
    // Four laps of 4 samples; lap 10 starts from the roll-back's 80, crossing 2/3 of a sample
    // after it, and ends 0.6 of a sample after its 85: 59/15 samples.
    EXPECT_NEAR(*trace.runs[0].meanTracedLap, (16 + 59.0 / 15) / 5 * kSample, 1e-12);
}

TEST(TraceAnalysis, SteadyRunsGapByTheirSpeedsAlongTheLap)
{
    // Run 1 takes 4 samples a lap, run 2 five: 4/15 s against 1/3 s a lap, a gap of x/1500 s at x.
    const TraceInput input = InputOf({{1, Drive(Steady(25), 10, 4)}, {2, Drive(Steady(20), 10, 4)}});
    TraceSettings settings;
    settings.points = 10;
    const TraceAnalysis trace = ComputeTrace(input, settings);
    ASSERT_EQ(trace.reference, 1);
    ASSERT_EQ(trace.positions.size(), 10u);
    EXPECT_DOUBLE_EQ(trace.positions[0], 5.0);
    EXPECT_DOUBLE_EQ(trace.positions[9], 95.0);
    const RunTrace& faster = trace.runs[0];
    const RunTrace& slower = trace.runs[1];
    EXPECT_EQ(faster.laps, (std::vector<int>{2, 3, 4}));
    for (std::size_t g = 0; g < 10; ++g) {
        const double x = trace.positions[g];
        EXPECT_NEAR(*faster.time[g], x / 25 * kSample, 1e-12) << x;
        EXPECT_NEAR(*faster.speed[g], 25 * 540.0, 1e-9) << x;
        EXPECT_NEAR(*slower.speed[g], 20 * 540.0, 1e-9) << x;
        EXPECT_EQ(*faster.gap[g], 0.0);
        EXPECT_FALSE(faster.gapCi95[g]);
        EXPECT_NEAR(*slower.gap[g], x / 1500, 1e-12) << x;
        // Every lap alike: no spread, the interval is the difference itself.
        ASSERT_TRUE(slower.gapCi95[g]);
        EXPECT_NEAR(slower.gapCi95[g]->lo, x / 1500, 1e-12);
        EXPECT_NEAR(slower.gapCi95[g]->hi, x / 1500, 1e-12);
    }
}

TEST(TraceAnalysis, TheReferenceNeedsTwoLapsTracedAndMustBeInTheSelection)
{
    // Run 3 completes one whole lap only: it has 1 lap analysed.
    const TraceInput input =
        InputOf({{3, Drive(Steady(25), 10, 2)}, {4, Drive(Steady(30), 10, 4)}, {5, Drive(Steady(20), 10, 4)}});
    EXPECT_EQ(ComputeTrace(input, {}).reference, 4);
    TraceSettings settings;
    settings.reference = 5;
    EXPECT_EQ(ComputeTrace(input, settings).reference, 5);
    for (const int reference : {3, 7}) {
        settings.reference = reference;
        EXPECT_THROW(ComputeTrace(input, settings), ArgumentError) << reference;
    }
    settings = {};
    for (const int points : {9, 5001}) {
        settings.points = points;
        EXPECT_THROW(ComputeTrace(input, settings), ArgumentError) << points;
    }
}

TEST(TraceAnalysis, RunsWithoutPositionsStayInTheTraceWithoutLaps)
{
    TraceInput input = InputOf({{1, Drive(Steady(25), 10, 4)}, {2, Drive(Steady(20), 10, 4)}});
    input.positions[1].reset();
    const TraceAnalysis trace = ComputeTrace(input, {});
    ASSERT_EQ(trace.runs.size(), 2u);
    EXPECT_FALSE(trace.runs[1].hasPositions);
    EXPECT_TRUE(trace.runs[1].laps.empty());
    EXPECT_TRUE(trace.runs[1].gap.empty());
    EXPECT_EQ(trace.reference, 1);
}

// Fast into the first 40 units, slow after: 0, 40, 60, 80 | 0 ... 4 samples a lap as the steady
// run of 25 units, but gaining in the first sector and losing in the other two.
std::uint32_t FastEarly(std::uint32_t position)
{
    return position < 40 ? 40 : 20;
}

TEST(TraceAnalysis, SectorsAddUpToTheLapAndNameWhereARunGainsAndLoses)
{
    const TraceInput input = InputOf({{1, Drive(Steady(25), 0, 5)}, {2, Drive(FastEarly, 0, 5)}});
    TraceSettings settings;
    settings.sectors = 3;
    const TraceAnalysis trace = ComputeTrace(input, settings);
    const SegmentAnalysis segments = ComputeSegments(trace, settings);
    ASSERT_EQ(segments.segments.size(), 3u);
    EXPECT_DOUBLE_EQ(segments.segments[2].to, 100.0);
    ASSERT_EQ(segments.reference, 1);
    const RunSegments& steady = segments.runs[0];
    const RunSegments& early = segments.runs[1];
    // In samples: the steady run 4/3 in each; the other 5/6, 3/2 and 5/3.
    const double expected[3] = {5.0 / 6, 1.5, 5.0 / 3};
    double sum = 0;
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_NEAR(*steady.segments[s].mean, 4.0 / 3 * kSample, 1e-12);
        EXPECT_EQ(steady.segments[s].verdict, VerdictWord::Reference);
        EXPECT_NEAR(*early.segments[s].mean, expected[s] * kSample, 1e-12);
        EXPECT_NEAR(*early.segments[s].diff, (expected[s] - 4.0 / 3) * kSample, 1e-12);
        sum += *early.segments[s].mean;
    }
    EXPECT_NEAR(sum, *early.tracedBestLap, 1e-12);
    EXPECT_EQ(early.segments[0].verdict, VerdictWord::Faster);
    EXPECT_EQ(early.segments[2].verdict, VerdictWord::Slower);
    EXPECT_EQ(early.gainsMost, 1);
    EXPECT_EQ(early.losesMost, 3);
    EXPECT_FALSE(steady.gainsMost);
    // The best of each sector over both runs: sector 1 of run 2, sectors 2 and 3 of run 1.
    EXPECT_EQ(segments.theoreticalBestRuns, (std::vector<int>{2, 1, 1}));
    ASSERT_TRUE(segments.theoreticalBest);
    EXPECT_NEAR(*segments.theoreticalBest, (5.0 / 6 + 8.0 / 3) * kSample, 1e-12);
    EXPECT_NEAR(*early.theoreticalBest, 4 * kSample, 1e-12);

    settings.sectors = 0;
    EXPECT_THROW(ComputeSegments(trace, settings), ArgumentError);
}

TEST(TraceAnalysis, EqualBestsNameTheLowestRunNumber)
{
    const TraceInput input = InputOf({{7, Drive(Steady(25), 0, 4)}, {2, Drive(Steady(25), 0, 4)}});
    const TraceAnalysis trace = ComputeTrace(input, {});
    const SegmentAnalysis segments = ComputeSegments(trace, {});
    EXPECT_EQ(segments.theoreticalBestRuns, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(trace.reference, 7);  // equal means: the first
}

TEST(TraceAnalysis, TurnsHoldOneCornerEachAndAddUpToTheLap)
{
    // A lap of 3000 units with two corners, at a quarter and three quarters of the lap: 20 units a
    // sample there, 50 on the straights between them.
    constexpr std::uint32_t kLong = 3000;
    const auto twoCorners = [](std::uint32_t x) {
        const double f = static_cast<double>(x) / kLong;
        return static_cast<std::uint32_t>(std::lround(35 + 15 * std::cos(4 * 3.14159265358979 * f)));
    };
    const TraceInput input = InputOf({{1, Drive(twoCorners, 100, 5, kLong)}}, kLong);
    TraceSettings settings;
    settings.kind = SegmentKind::Turns;
    const TraceAnalysis trace = ComputeTrace(input, settings);
    const SegmentAnalysis turns = ComputeSegments(trace, settings);
    ASSERT_EQ(turns.segments.size(), 2u);
    EXPECT_EQ(turns.segments.front().from, 0.0);
    EXPECT_EQ(turns.segments.back().to, 3000.0);
    for (const double corner : {750.0, 2250.0}) {
        const auto holding = std::count_if(turns.segments.begin(), turns.segments.end(),
                                           [&](const Segment& s) { return s.from < corner && corner < s.to; });
        EXPECT_EQ(holding, 1) << corner;
    }
    EXPECT_LT(turns.segments[0].to, 2250.0);
    const RunSegments& run = turns.runs[0];
    EXPECT_NEAR(*run.segments[0].mean + *run.segments[1].mean, *trace.runs[0].meanTracedLap, 1e-9);
    EXPECT_EQ(SegmentName(turns.kind, 2), "T2");
}

TEST(TraceModel, TheGapViewDrawsEachRunWithItsBandAndTheSegmentsViewItsBars)
{
    const TraceInput input = InputOf({{1, Drive(Steady(25), 0, 5)}, {2, Drive(FastEarly, 0, 5)}});
    TraceSettings settings;
    settings.points = 20;
    const TraceAnalysis trace = ComputeTrace(input, settings);
    const SegmentAnalysis segments = ComputeSegments(trace, settings);
    AnalysisOptions options;
    options.view = AnalysisView::Gap;
    options.distance = TraceDistance::Percent;
    AnalysisModel gap = BuildTraceModel(input.selection, trace, segments, options);
    ASSERT_EQ(gap.series.size(), 2u);
    EXPECT_TRUE(gap.series[0].bandPoints.empty());  // the reference
    EXPECT_EQ(gap.series[1].bandPoints.size(), gap.series[1].points.size());
    EXPECT_DOUBLE_EQ(gap.series[1].points.front().lap, 2.5);
    EXPECT_DOUBLE_EQ(gap.x.max, 100.0);
    EXPECT_LE(gap.y.min, 0.0);
    const std::vector<std::string> readout = TraceReadoutAt(gap, 26.0, '.');
    ASSERT_EQ(readout.size(), 3u);
    EXPECT_EQ(readout[0], "27.5% of the lap");
    EXPECT_EQ(readout[1], "SETUP1.STG \u00B7 run 1: reference");
    EXPECT_EQ(readout[2].rfind("SETUP2.STG \u00B7 run 2: -0.0", 0), 0u) << readout[2];

    options.view = AnalysisView::Segments;
    options.hidden[0] = true;
    const AnalysisModel bars = BuildTraceModel(input.selection, trace, segments, options);
    ASSERT_EQ(bars.bars.size(), 3u);
    EXPECT_EQ(bars.segments.size(), 3u);
    EXPECT_EQ(bars.segments[0].name, "S1");
    EXPECT_LT(bars.bars[0].value, 0.0);
    EXPECT_EQ(bars.bars[0].verdict, "faster");
    EXPECT_GT(bars.bars[2].value, 0.0);
    EXPECT_LE(bars.y.min, bars.bars[0].value);
    const std::vector<std::string> sector = TraceReadoutAt(bars, 2.1, '.');
    ASSERT_EQ(sector.size(), 2u);
    EXPECT_EQ(sector[0], "S3");
}

}  // namespace
}  // namespace kestrion
