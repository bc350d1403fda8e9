/*
 * Checks how the runs of a record are compared: which run becomes the reference, which word and
 * figures the others get, how p values are adjusted, and where a run's fastest stretch of laps
 * lies. Small helpers turn lists of lap times into runs, ComputeVerdict judges them, and the
 * results are held against hand-worked numbers, a second call on altered input, or a brute-force
 * search. The last two tests start from lap data built by the fixture instead, and the final one
 * requires the verdict to agree with ComputeRunStats on the same data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "LapRecordFixture.h"
#include "analysis/RunStats.h"
#include "analysis/Verdict.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// A run's counted laps from lap 2 on with these times in seconds, all clean, driven at 3600 / t
// mph (a mile a lap).
std::vector<CountedLap> Clean(const std::vector<double>& seconds)
{
    std::vector<CountedLap> laps;
    // Numbers run on without a gap, so n times become laps 2 to n + 1 and count as laps in a row
    // for the window search.
    int lap = 2;
    for (const double t : seconds)
        laps.push_back({lap++, Real::FromExtended(t), Real::FromExtended(3600.0L / t), true});
    return laps;
}

// Moves the times but leaves the speeds alone, so the two no longer belong together afterwards:
// use the result only for figures that come from times. The laps are a copy; the caller's run
// stays unchanged.
std::vector<CountedLap> Shifted(std::vector<CountedLap> laps, double seconds)
{
    for (CountedLap& lap : laps)
        lap.time = Real::FromExtended(lap.time.Value() + seconds);
    return laps;
}

// The record of these runs' laps, run 1 first.
std::vector<RunLaps> Record(std::vector<std::vector<CountedLap>> runs)
{
    std::vector<RunLaps> record;
    // The size before the push plus one is the run number, so run n sits at index n - 1. An empty
    // list still takes a number.
    for (std::vector<CountedLap>& laps : runs)
        record.push_back({static_cast<int>(record.size()) + 1, std::move(laps)});
    return record;
}

// A missing figure passes; whether a figure should exist is checked separately by the tests.
bool Finite(const std::optional<double>& value)
{
    return !value || std::isfinite(*value);
}

// Every figure that exists is a number: no NaN or infinity leaks out of a path without laps.
void ExpectNoNaN(const RecordVerdict& verdict)
{
    for (const RunVerdict& v : verdict.runs) {
        SCOPED_TRACE("run " + std::to_string(v.run));
        for (const auto& value : {v.mean, v.sd, v.diff, v.df, v.p, v.pHolm, v.pTost, v.hlShift})
            EXPECT_TRUE(Finite(value));
        if (v.ci95) {
            EXPECT_TRUE(std::isfinite(v.ci95->lo) && std::isfinite(v.ci95->hi));
        }
        if (v.fallOff) {
            EXPECT_TRUE(std::isfinite(v.fallOff->slope) && std::isfinite(v.fallOff->ci95.lo) &&
                        std::isfinite(v.fallOff->ci95.hi));
        }
    }
}

// A steady reference around 30 s, and runs made against it.
const std::vector<double> kSteady = {30.0, 30.1, 29.9, 30.0, 30.05, 29.95};

TEST(Verdict, WordsForEveryCase)
{
    // kSteady has mean 30.0 and a deviation of about 0.071 s, and both copies keep that spread, so
    // either difference has a standard error of about 0.041 s. Half a second is some 12 of those;
    // a hundredth is a quarter of one and stays about 2.2 of them inside the 0.1 s margin.
    const std::vector<double> steadyPlusHalf = {30.5, 30.6, 30.4, 30.5, 30.55, 30.45};
    const std::vector<double> steadyPlusHundredth = {30.01, 30.11, 29.91, 30.01, 30.06, 29.96};
    const struct {
        const char* name;
        std::vector<std::vector<double>> runs;
        std::optional<int> reference;
        std::vector<VerdictWord> words;
    } cases[] = {
        {"half a second slower, the lowest mean is the reference",
         {steadyPlusHalf, kSteady},
         std::nullopt,
         {VerdictWord::Slower, VerdictWord::Reference}},
        {"against a chosen slower reference the steady run is faster",
         {steadyPlusHalf, kSteady},
         1,
         {VerdictWord::Reference, VerdictWord::Faster}},
        {"a hundredth apart with little spread: the same within 0.1 s",
         {kSteady, steadyPlusHundredth},
         std::nullopt,
         {VerdictWord::Reference, VerdictWord::Equivalent}},
        {"two laps far apart: neither different nor the same",
         {kSteady, {29.0, 31.5}},
         std::nullopt,
         {VerdictWord::Reference, VerdictWord::Inconclusive}},
        {"one clean lap, none",
         {kSteady, {29.0}, {}},
         std::nullopt,
         {VerdictWord::Reference, VerdictWord::NotEnoughLaps, VerdictWord::NotEnoughLaps}},
        {"a chosen reference with one lap settles nothing",
         {kSteady, {29.0}},
         2,
         {VerdictWord::NotEnoughLaps, VerdictWord::Reference}},
        {"no run with two clean laps: no reference",
         {{29.0}, {}},
         std::nullopt,
         {VerdictWord::NotEnoughLaps, VerdictWord::NotEnoughLaps}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<CountedLap>> runs;
        for (const auto& run : c.runs)
            runs.push_back(Clean(run));
        const std::vector<RunLaps> laps = Record(runs);
        AnalysisSettings options;
        options.reference = c.reference;
        const RecordVerdict verdict = ComputeVerdict(laps, options);
        ASSERT_EQ(verdict.runs.size(), c.words.size());
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            const RunVerdict& v = verdict.runs[i];
            EXPECT_EQ(v.run, static_cast<int>(i) + 1);
            EXPECT_STREQ(VerdictText(v.verdict), VerdictText(c.words[i])) << "run " << v.run;
            // The test's figures exist exactly when the run was tested against the reference.
            const bool tested = v.verdict != VerdictWord::Reference && v.verdict != VerdictWord::NotEnoughLaps;
            EXPECT_EQ(v.diff.has_value(), tested);
            EXPECT_EQ(v.ci95.has_value(), tested);
            EXPECT_EQ(v.p.has_value(), tested);
            EXPECT_EQ(v.pHolm.has_value(), tested);
            EXPECT_EQ(v.pTost.has_value(), tested);
            EXPECT_EQ(v.hlShift.has_value(), tested);
            EXPECT_EQ(v.lapsNeeded.has_value(), tested);
            // These three rest on the run's own clean laps, so the reference has them too. A
            // deviation needs two laps because it divides by n - 1, a fall-off three because a
            // line through two fits exactly and leaves no scatter for an interval.
            EXPECT_EQ(v.mean.has_value(), v.cleanLaps >= 1);
            EXPECT_EQ(v.sd.has_value(), v.cleanLaps >= 2);
            EXPECT_EQ(v.fallOff.has_value(), v.cleanLaps >= 3);
        }
        ExpectNoNaN(verdict);
    }
}

TEST(Verdict, TheReferenceIsTheFirstOfTheLowestMeansAmongRunsWithTwoLaps)
{
    // Run 1 has the lowest mean, 28.0, but a single lap. Runs 3 and 4 tie at 29.5, below run 2's
    // 30.5, so the earlier of them must win.
    const std::vector<RunLaps> laps =
        Record({Clean({28.0}), Clean({30.0, 31.0}), Clean({29.0, 30.0}), Clean({30.0, 29.0})});
    EXPECT_EQ(ComputeVerdict(laps, {}).reference, 3);
}

TEST(Verdict, SwappingRunAndReferenceNegatesTheDifferenceAndKeepsP)
{
    // The difference is run minus reference: 30.8 - 30.0 = 0.8 s one way, -0.8 s the other.
    // Unequal lap counts (4 and 6) and spreads would expose a formula that treats the two sides
    // differently.
    const std::vector<RunLaps> laps = Record({Clean({30.6, 30.9, 30.7, 31.0}), Clean(kSteady)});
    AnalysisSettings options;
    options.reference = 2;
    const RunVerdict forward = ComputeVerdict(laps, options).runs[0];
    options.reference = 1;
    const RunVerdict backward = ComputeVerdict(laps, options).runs[1];
    ASSERT_TRUE(forward.diff && backward.diff);
    EXPECT_GT(*forward.diff, 0);
    EXPECT_DOUBLE_EQ(*backward.diff, -*forward.diff);
    // Negating an interval also swaps its ends: one direction's low end is minus the other's high
    // end.
    EXPECT_DOUBLE_EQ(backward.ci95->lo, -forward.ci95->hi);
    EXPECT_DOUBLE_EQ(backward.ci95->hi, -forward.ci95->lo);
    EXPECT_DOUBLE_EQ(*backward.p, *forward.p);
    EXPECT_DOUBLE_EQ(*backward.df, *forward.df);
    EXPECT_DOUBLE_EQ(*backward.pTost, *forward.pTost);
    EXPECT_DOUBLE_EQ(*backward.hlShift, -*forward.hlShift);
    EXPECT_EQ(backward.lapsNeeded, forward.lapsNeeded);
    EXPECT_EQ(forward.verdict, VerdictWord::Slower);
    EXPECT_EQ(backward.verdict, VerdictWord::Faster);
}

TEST(Verdict, AConstantOnEveryLapShiftsTheDifferenceByIt)
{
    const std::vector<RunLaps> laps = Record({Clean({30.25, 30.75, 30.5, 31.0, 30.0}), Clean(kSteady)});
    AnalysisSettings options;
    // Fixed because the shift of -1.25 takes the difference from 0.5 to -0.75 s and makes run 1
    // the quicker one; a reference chosen by lowest mean would then change sides.
    options.reference = 2;
    const RunVerdict before = ComputeVerdict(laps, options).runs[0];
    for (const double shift : {0.5, -1.25, 3.0}) {
        SCOPED_TRACE(shift);
        std::vector<RunLaps> moved = laps;
        moved[0].laps = Shifted(laps[0].laps, shift);
        const RunVerdict after = ComputeVerdict(moved, options).runs[0];
        // Difference, interval and hlShift move with the constant. Spread, df, laps needed and
        // slope depend on distances between laps and must stay, apart from rounding.
        EXPECT_NEAR(*after.diff, *before.diff + shift, 1e-9);
        EXPECT_NEAR(after.ci95->lo, before.ci95->lo + shift, 1e-9);
        EXPECT_NEAR(after.ci95->hi, before.ci95->hi + shift, 1e-9);
        EXPECT_NEAR(*after.hlShift, *before.hlShift + shift, 1e-9);
        EXPECT_NEAR(*after.sd, *before.sd, 1e-9);
        EXPECT_NEAR(*after.df, *before.df, 1e-9);
        EXPECT_EQ(after.lapsNeeded, before.lapsNeeded);
        EXPECT_NEAR(after.fallOff->slope, before.fallOff->slope, 1e-9);
    }
}

TEST(Verdict, HolmAdjustsOverEveryTestedRun)
{
    const std::vector<RunLaps> laps =
        Record({Clean(kSteady), Clean({30.2, 30.9, 30.4, 31.1}), Clean({29.0}), Clean({30.0, 30.3, 29.8, 30.4}),
                Clean({30.1, 29.9, 30.05, 29.95, 30.0})});
    const RecordVerdict verdict = ComputeVerdict(laps, {});
    ASSERT_EQ(verdict.reference, 1);
    std::vector<double> raw;
    // Run 1 is the reference and run 3 has one lap, which leaves these three. Collected in run
    // order, raw[0] to raw[2] belong to the runs at indexes 1, 3 and 4.
    for (const int run : {2, 4, 5})
        raw.push_back(*verdict.runs[static_cast<std::size_t>(run - 1)].p);
    const std::vector<double> adjusted = stats::Holm(raw);
    EXPECT_EQ(*verdict.runs[1].pHolm, adjusted[0]);
    EXPECT_EQ(*verdict.runs[3].pHolm, adjusted[1]);
    EXPECT_EQ(*verdict.runs[4].pHolm, adjusted[2]);
    // A run without a test gets no adjusted p and must not count as a fourth test, which could
    // raise the others' values.
    EXPECT_FALSE(verdict.runs[2].pHolm);
    // Three tests: the smallest p is multiplied by 3 at least.
    EXPECT_GE(*verdict.runs[1].pHolm, std::min({raw[0], raw[1], raw[2]}) * 3 - 1e-15);
}

TEST(Verdict, LapsNeededPoolsBothRunsSpread)
{
    // Variances 2 and 0 pool to a deviation of 1; a gap of 1 s then takes R's n = 16.71477 -> 17.
    std::vector<RunLaps> laps = Record({Clean({29.0, 31.0}), Clean({30.0, 30.0})});
    // Laps of 29 and 31 lie 1 s either side of 30, giving variance 2 / 1 = 2. Both means are 30,
    // so the count follows from the spread and the gap set here, not from the observed difference.
    AnalysisSettings options;
    options.reference = 2;
    options.gap = 1;
    EXPECT_EQ(ComputeVerdict(laps, options).runs[0].lapsNeeded, 17);
    // Both without spread: two laps a run show any gap.
    laps[0].laps = Clean({31.0, 31.0});
    EXPECT_EQ(ComputeVerdict(laps, options).runs[0].lapsNeeded, 2);
}

TEST(Verdict, RefusesSettingsThatMeanNothingWithAnErrorOfItsOwn)
{
    const std::vector<RunLaps> laps = Record({Clean(kSteady), Clean(kSteady)});
    const struct {
        const char* name;
        // Lambdas without captures convert to this function pointer. Each changes one field of
        // otherwise default settings, so the refusal can be traced to that field.
        void (*change)(AnalysisSettings&);
        const char* message;
    } cases[] = {
        {"a reference beyond the runs", [](AnalysisSettings& s) { s.reference = 3; },
         "There is no run 3 to compare against."},
        {"reference 0", [](AnalysisSettings& s) { s.reference = 0; }, "There is no run 0 to compare against."},
        {"a margin of 0", [](AnalysisSettings& s) { s.margin = 0; },
         "The equivalence margin must be a number of seconds above 0."},
        {"an infinite margin", [](AnalysisSettings& s) { s.margin = INFINITY; },
         "The equivalence margin must be a number of seconds above 0."},
        {"a gap that is not a number", [](AnalysisSettings& s) { s.gap = std::nan(""); },
         "The gap to resolve must be a number of seconds above 0."},
        {"a negative gap", [](AnalysisSettings& s) { s.gap = -0.1; },
         "The gap to resolve must be a number of seconds above 0."},
        {"a window of no laps", [](AnalysisSettings& s) { s.window = 0; }, "The best window needs at least 1 lap."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisSettings settings;
        c.change(settings);
        try {
            ComputeVerdict(laps, settings);
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& e) {
            // The window and the command line show a core error's own text.
            EXPECT_EQ(TextOfFailure(e), c.message);
        }
    }
}

// The best window by brute force: every first lap number, every lap of the stretch looked up.
// Sums of a few lap times (40-bit significands) are exact in extended precision, so equal totals
// are equal whatever the order of adding.
std::optional<BestWindow> BruteForceWindow(const std::vector<CountedLap>& laps, int window)
{
    std::optional<BestWindow> best;
    Extended bestTotal = 0;
    for (int first = 2; first <= 200; ++first) {
        Extended total = 0;
        // Sums hours per mile; the lap count divided by this sum is the harmonic mean of the
        // speeds, the true average over laps of equal length.
        double hours = 0;
        int found = 0;
        for (int lap = first; lap < first + window; ++lap) {
            for (const CountedLap& counted : laps) {
                if (counted.lap == lap && counted.clean) {
                    ++found;
                    total += counted.time.Value();
                    hours += 1 / counted.speed.ToDouble();
                }
            }
        }
        // A gap or a lap that is not clean leaves found short of the window, which rules the
        // stretch out. The strict < keeps the earliest stretch on equal totals.
        if (found == window && (!best || total < bestTotal)) {
            bestTotal = total;
            const auto seconds = static_cast<double>(total);
            best = BestWindow{first, window, seconds, seconds / window, window / hours};
        }
    }
    return best;
}

TEST(BestWindow, EqualsABruteForceSearch)
{
    std::mt19937 random(20261215);
    // 29.5 to 32.0 s in whole tenths: with so few distinct values equal totals are likely, which
    // puts the tie rule to work.
    std::uniform_int_distribution<int> tenths(295, 320);
    // Of ten equally likely values, 0 drops the lap, 1 makes it not clean and the other eight give
    // a clean lap.
    std::uniform_int_distribution<int> kind(0, 9);
    for (int round = 0; round < 200; ++round) {
        std::vector<CountedLap> laps;
        // Rounds cycle from lap 2 alone up to laps 2 to 31, so some runs are too short for the
        // wider windows and have no answer.
        for (int lap = 2; lap <= 2 + round % 30; ++lap) {
            const int k = kind(random);
            if (k == 0)
                continue;  // a lap without a speed
            const double t = tenths(random) / 10.0;
            laps.push_back({lap, Real::FromExtended(t), Real::FromExtended(3600.0L / t), k != 1});
        }
        for (const int window : {1, 3, 5}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", window " + std::to_string(window));
            const auto want = BruteForceWindow(laps, window);
            const auto got = FindBestWindow(laps, window);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (!want)
                continue;
            EXPECT_EQ(got->firstLap, want->firstLap);
            EXPECT_EQ(got->laps, window);
            EXPECT_NEAR(got->totalTime, want->totalTime, 1e-9);
            EXPECT_NEAR(got->meanTime, want->meanTime, 1e-9);
            EXPECT_NEAR(got->avgSpeed, want->avgSpeed, 1e-9);
        }
    }
}

TEST(BestWindow, AverageSpeedIsTheHarmonicMeanAndTiesGoToTheEarliest)
{
    // 30 s at 120 mph and 45 s at 80 mph: two miles in 75 s is 96 mph, not the mean 100.
    const auto window = FindBestWindow(Clean({45.0, 30.0, 45.0, 30.0}), 2);
    // All three pairs of neighbouring laps total 75 s, so the tie rule alone decides for lap 2.
    ASSERT_TRUE(window);
    EXPECT_EQ(window->firstLap, 2);
    EXPECT_DOUBLE_EQ(window->totalTime, 75);
    EXPECT_DOUBLE_EQ(window->meanTime, 37.5);
    EXPECT_NEAR(window->avgSpeed, 96, 1e-9);
    EXPECT_FALSE(FindBestWindow(Clean({30.0, 30.0}), 3));
}

// The verdict of a record read from lap data, with the clean laps of the run statistics.
class VerdictOf : public testing::LapRecordFixture {};

TEST_F(VerdictOf, ARecordOnATrackOfNegativeLengthHasNoCleanLapAndNoFigures)
{
    // Length over speed would give negative lap times here. None may count as clean, so neither
    // run can become the reference or carry a figure.
    state.TrackLength = Real::FromExtended(-8131.2L);
    AddRun({0, 180, 181, 179});
    AddRun({0, 175, 176});
    const RecordVerdict verdict = ComputeVerdict(*data, state.TrackLength, {});
    EXPECT_FALSE(verdict.reference);
    ASSERT_EQ(verdict.runs.size(), 2u);
    for (const RunVerdict& v : verdict.runs) {
        EXPECT_EQ(v.cleanLaps, 0);
        EXPECT_EQ(v.verdict, VerdictWord::NotEnoughLaps);
        EXPECT_FALSE(v.mean || v.sd || v.diff || v.p || v.fallOff || v.bestWindow || v.lapsNeeded);
    }
}

TEST_F(VerdictOf, UsesTheCleanLapsOfTheRunStatistics)
{
    state.TrackLength = Real::FromExtended(5280.0L);  // t seconds a lap at 3600 / t mph
    AddRun({100, 120, 112.5, 80, 0, 120});            // laps of 30, 32, 45 (not clean), -, 30
    AddRun({90, 128, 120, 120});                      // 28.125, 30, 30
    AnalysisSettings options;
    options.window = 2;
    const RecordVerdict verdict = ComputeVerdict(*data, state.TrackLength, options);
    const RecordStats stats = ComputeRunStats(*data, state.TrackLength);
    // Run 1 averages (30 + 32 + 30) / 3 = 30.67 s and run 2 88.125 / 3 = 29.375 s, so both
    // calculations must name run 2.
    ASSERT_EQ(verdict.reference, stats.bestRun);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(verdict.runs[i].cleanLaps, stats.runs[i].cleanLaps);
        // Compared exactly: once narrowed to double, the statistics' figures must be the very
        // values in the verdict, not merely close ones.
        EXPECT_EQ(*verdict.runs[i].mean, static_cast<double>(stats.runs[i].figures->averageTime));
        EXPECT_EQ(*verdict.runs[i].sd, static_cast<double>(stats.runs[i].figures->stdevTime));
    }
    // Run 1's laps 2 and 3 are its only two clean laps in a row; lap 6 stands alone.
    ASSERT_TRUE(verdict.runs[0].bestWindow);
    EXPECT_EQ(verdict.runs[0].bestWindow->firstLap, 2);
    EXPECT_DOUBLE_EQ(verdict.runs[0].bestWindow->totalTime, 62);
    // Run 2: laps 2 and 3 (58.125 s) beat laps 3 and 4 (60 s).
    EXPECT_EQ(verdict.runs[1].bestWindow->firstLap, 2);
    // The nine differences between a lap of run 1 and one of run 2 are 0 four times, 1.875 twice,
    // 2 twice and 3.875 once; the middle one is 1.875.
    EXPECT_DOUBLE_EQ(*verdict.runs[0].hlShift, 1.875);
}

}  // namespace
}  // namespace kestrion
