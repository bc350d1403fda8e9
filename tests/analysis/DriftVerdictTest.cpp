#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/DriftVerdict.h"
#include "analysis/Headline.h"
#include "analysis/Statistics.h"
#include "analysis/Verdict.h"

namespace kestrion {
namespace {

// Points at laps first, first + 1, ... with these times.
std::vector<LapPoint> Laps(int first, const std::vector<double>& times)
{
    std::vector<LapPoint> points;
    for (const double time : times)
        points.push_back({static_cast<double>(first++), time});
    return points;
}

// Points on the line start + slope·(lap - first) plus a pattern of residuals.
std::vector<LapPoint> Line(int first, double start, double slope, const std::vector<double>& residuals)
{
    std::vector<LapPoint> points;
    for (std::size_t i = 0; i < residuals.size(); ++i)
        points.push_back({static_cast<double>(first) + static_cast<double>(i),
                          start + slope * static_cast<double>(i) + residuals[i]});
    return points;
}

std::vector<double> Times(const std::vector<LapPoint>& points)
{
    std::vector<double> times;
    for (const LapPoint& p : points)
        times.push_back(p.time);
    return times;
}

stats::Summary SummaryOf(const std::vector<double>& values)
{
    const std::vector<Extended> extended(values.begin(), values.end());
    const Extended mean = stats::Mean(extended);
    return {static_cast<int>(values.size()), static_cast<double>(mean),
            static_cast<double>(stats::SampleDeviation(extended, mean))};
}

// Student's t 97.5% point for 4 degrees of freedom.
constexpr double kT975Df4 = 2.7764451051977987;

// Montgomery, Design and Analysis of Experiments, Table 15.10: breaking strength (y) of a fibre
// over its diameter (x) from machines A and B. Kestrion fits two runs, so the published
// analysis of covariance is fitted to A and B alone, A taken as the reference.
TEST(DriftFit, MatchesThePublishedCovarianceAnalysisOfTwoMachines)
{
    const std::vector<LapPoint> machineA = {{20, 36}, {25, 41}, {24, 39}, {25, 42}, {32, 49}};
    const std::vector<LapPoint> machineB = {{22, 40}, {28, 48}, {22, 39}, {30, 45}, {28, 44}};
    const DriftOutcome outcome = FitAtEqualTyreAge(machineB, machineA, 0.1);
    ASSERT_TRUE(outcome.fit) << outcome.reason;
    const DriftFit& fit = *outcome.fit;
    EXPECT_NEAR(fit.slope, 0.99847, 5e-6);
    EXPECT_NEAR(fit.diff, 1.0012, 5e-5);
    EXPECT_NEAR(fit.se, 1.0090, 5e-5);
    EXPECT_EQ(fit.df, 7);
    EXPECT_NEAR(fit.ci95.lo, -1.3846, 5e-5);
    EXPECT_NEAR(fit.ci95.hi, 3.3870, 5e-5);
    // The mean difference 1.8 splits into the effect and the diameter part b·0.8.
    EXPECT_NEAR(fit.rawDiff, 1.8, 1e-12);
    EXPECT_NEAR(fit.lapGap, 0.8, 1e-12);
    EXPECT_NEAR(fit.driftPart, fit.slope * 0.8, 1e-12);
    EXPECT_NEAR(fit.diff + fit.driftPart, 1.8, 1e-12);

    // The other way round: the effect and its interval change sign, the rest stays.
    const DriftFit swapped = *FitAtEqualTyreAge(machineA, machineB, 0.1).fit;
    EXPECT_NEAR(swapped.diff, -fit.diff, 1e-12);
    EXPECT_NEAR(swapped.ci95.lo, -fit.ci95.hi, 1e-12);
    EXPECT_NEAR(swapped.se, fit.se, 1e-12);
    EXPECT_NEAR(swapped.p, fit.p, 1e-12);
}

// Hand-worked cases. Residual patterns that sum to 0 and are orthogonal to the lap numbers keep
// each run's own line (and so the common slope) exactly where it was drawn.
TEST(DriftFit, HandWorkedCases)
{
    // Over laps 2 to 5, (+1, -1, -1, +1) is orthogonal to the laps; over laps 2 to 10 so is
    // 3(lap - 6)² - 20 = (28, 7, -8, -17, -20, -17, -8, 7, 28), whose neighbours' products sum to
    // 1232 and squares to 2772: a lag-one correlation of 4/9.
    const std::vector<double> zigzag = {0.01, -0.01, -0.01, 0.01};
    const std::vector<double> bowl = {0.28, 0.07, -0.08, -0.17, -0.20, -0.17, -0.08, 0.07, 0.28};
    struct Case {
        const char* name;
        std::vector<LapPoint> run;
        std::vector<LapPoint> reference;
        double slope;
        double diff;
        double driftPart;
        double seInflation;
        std::optional<double> r1;
        bool slopesDiffer;
    };
    const Case cases[] = {
        // Same laps: no drift part, the effect is the plain difference of the means and the
        // slope lies halfway between the runs' own (0.1 and 0.3). About it the residuals are
        // ±(0.16, 0.04, -0.06, -0.14): r1 = 2·0.0124 / (2·0.0504) = 31/126.
        {"same lap numbers, different fall-off", Line(2, 30, 0.3, {-0.01, 0.01, 0.01, -0.01}), Line(2, 30, 0.1, zigzag),
         0.2, 0.3, 0, 1, 31.0 / 126, true},
        // Ten laps apart, Sxx 2 in each and 2/3 in 1/nA + 1/nB: an inflation of
        // sqrt(1 + 100 / (4 · 2/3)); the whole second of difference is the drift. Residuals
        // (1, -2, 1)/100 in each: r1 = -4/6.
        {"runs ten laps apart", Line(12, 31, 0.1, {0.01, -0.02, 0.01}), Line(2, 30, 0.1, {0.01, -0.02, 0.01}), 0.1, 0,
         1, std::sqrt(38.5), -2.0 / 3, false},
        // The bowl in both runs: residuals that follow each other, r1 = 4/9.
        {"correlated laps", Line(2, 30.2, 0.1, bowl), Line(2, 30, 0.1, bowl), 0.1, 0.2, 0, 1, 4.0 / 9, false},
        // A clean lap missing between every pair: no neighbours, r1 = 0.
        {"no consecutive clean laps",
         {{2, 30.01}, {4, 30.19}, {6, 30.41}},
         {{2, 29.99}, {4, 30.23}, {6, 30.39}},
         0.1,
         0,
         0,
         1,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DriftOutcome outcome = FitAtEqualTyreAge(c.run, c.reference, 0.1);
        ASSERT_TRUE(outcome.fit) << outcome.reason;
        const DriftFit& fit = *outcome.fit;
        EXPECT_NEAR(fit.slope, c.slope, 1e-9);
        EXPECT_NEAR(fit.diff, c.diff, 1e-9);
        EXPECT_NEAR(fit.driftPart, c.driftPart, 1e-9);
        EXPECT_NEAR(fit.seInflation, c.seInflation, 1e-12);
        ASSERT_TRUE(fit.r1);
        EXPECT_NEAR(*fit.r1, *c.r1, 1e-9);
        ASSERT_TRUE(fit.slopesDifferP);
        EXPECT_EQ(*fit.slopesDifferP < 0.05, c.slopesDiffer);
        EXPECT_EQ(fit.firstSharedLap.has_value(), c.slopesDiffer);
        EXPECT_EQ(fit.lastSharedLap.has_value(), c.slopesDiffer);
    }
}

TEST(DriftFit, SameLapNumbersGiveTheWelchDifference)
{
    const std::vector<LapPoint> reference = Laps(2, {30.0, 30.1, 30.3, 30.2, 30.5, 30.4});
    const std::vector<LapPoint> run = Laps(2, {30.4, 30.4, 30.7, 30.6, 30.9, 30.95});
    const DriftFit fit = *FitAtEqualTyreAge(run, reference, 0.1).fit;
    const stats::WelchTest welch = stats::Welch(SummaryOf(Times(run)), SummaryOf(Times(reference)));
    EXPECT_NEAR(fit.diff, welch.d, 1e-12);
    EXPECT_NEAR(fit.rawDiff, welch.d, 1e-12);
    EXPECT_EQ(fit.driftPart, 0);
    EXPECT_EQ(fit.lapGap, 0);
    EXPECT_EQ(fit.seInflation, 1);
    EXPECT_EQ(fit.df, 9);
}

// Each run's own line, 0.1 and 0.3 s a lap, the run starting a lap later: the lines cross between
// the laps both cover (3 to 5). s_p² = (4 + 4)·0.01² / 4; at laps 3 and 5 the standard error is
// s_p·sqrt(1/4 + 0.25/5 + 1/4 + 2.25/5) = s_p.
TEST(DriftFit, DifferentFallOffGivesTheDifferenceAtTheFirstAndLastSharedLaps)
{
    const std::vector<LapPoint> reference = Line(2, 30, 0.1, {0.01, -0.01, -0.01, 0.01});
    const std::vector<LapPoint> run = Line(3, 30, 0.3, {-0.01, 0.01, 0.01, -0.01});
    const DriftFit fit = *FitAtEqualTyreAge(run, reference, 0.1).fit;
    ASSERT_TRUE(fit.slopesDifferP);
    // t = 0.2 / (s_p·sqrt(2/5)) = sqrt(500) on 4 df.
    EXPECT_LT(*fit.slopesDifferP, 1e-4);
    ASSERT_TRUE(fit.firstSharedLap && fit.lastSharedLap);
    const double half = kT975Df4 * std::sqrt(0.0002);
    for (const auto& [at, lap, diff] : {std::tuple{*fit.firstSharedLap, 3.0, -0.1}, {*fit.lastSharedLap, 5.0, 0.3}}) {
        SCOPED_TRACE(lap);
        EXPECT_EQ(at.lap, lap);
        EXPECT_NEAR(at.diff, diff, 1e-9);
        EXPECT_NEAR(at.ci95.lo, diff - half, 1e-9);
        EXPECT_NEAR(at.ci95.hi, diff + half, 1e-9);
    }
    // The laps both runs cover are found by their numbers, not by where they stand.
    const DriftFit reversed =
        *FitAtEqualTyreAge({run.rbegin(), run.rend()}, {reference.rbegin(), reference.rend()}, 0.1).fit;
    ASSERT_TRUE(reversed.firstSharedLap && reversed.lastSharedLap);
    EXPECT_EQ(reversed.firstSharedLap->lap, 3);
    EXPECT_EQ(reversed.lastSharedLap->lap, 5);
}

TEST(DriftFit, NoneWithTooFewLapsAndTheReasonSaid)
{
    const std::vector<LapPoint> three = Laps(2, {30, 30.1, 30.2});
    const std::vector<LapPoint> two = Laps(2, {30, 30.1});
    const struct {
        const char* name;
        std::vector<LapPoint> run;
        std::vector<LapPoint> reference;
        const char* reason;
    } cases[] = {
        {"two laps in the run", two, three, "the run has fewer than 3 clean laps"},
        {"two laps in the reference", three, two, "the reference has fewer than 3 clean laps"},
        {"no laps", {}, {}, "the run has fewer than 3 clean laps"},
        {"one lap number in each run",
         {{4, 30}, {4, 30.1}, {4, 30.2}},
         {{2, 30}, {2, 30.1}, {2, 30.2}},
         "the clean laps of each run share one lap number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DriftOutcome outcome = FitAtEqualTyreAge(c.run, c.reference, 0.1);
        EXPECT_FALSE(outcome.fit);
        EXPECT_EQ(outcome.reason, c.reason);
    }
    // Three laps each: df 3, the least there can be.
    EXPECT_TRUE(FitAtEqualTyreAge(three, Laps(5, {30.2, 30.4, 30.3}), 0.1).fit);
}

TEST(DriftFit, AZeroStandardErrorIsHandledAsTheWelchVerdictHandlesIt)
{
    // Both runs exactly on lines of one slope: nothing is left over.
    const std::vector<LapPoint> reference = Laps(2, {30, 30.25, 30.5});
    const struct {
        const char* name;
        double shift;
        double p;
        double pTost;
    } cases[] = {{"apart by more than the margin", 0.5, 0, 1},
                 {"apart within the margin", 0.0625, 0, 0},
                 {"on the same line", 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LapPoint> run = Laps(6, {31 + c.shift, 31.25 + c.shift, 31.5 + c.shift});
        const DriftFit fit = *FitAtEqualTyreAge(run, reference, 0.1).fit;
        EXPECT_EQ(fit.se, 0);
        EXPECT_EQ(fit.diff, c.shift);
        EXPECT_EQ(fit.ci95, (stats::Interval{c.shift, c.shift}));
        EXPECT_EQ(fit.p, c.p);
        EXPECT_EQ(fit.pTost, c.pTost);
        EXPECT_FALSE(fit.r1);
    }
}

// A run's clean laps, lap 2 on, with these times in seconds; 0 marks a lap that is not clean.
std::vector<CountedLap> Counted(const std::vector<double>& seconds)
{
    std::vector<CountedLap> laps;
    int lap = 2;
    for (const double t : seconds) {
        const double time = t == 0 ? 40 : t;
        laps.push_back({lap++, Real::FromExtended(time), Real::FromExtended(3600.0L / time), t != 0});
    }
    return laps;
}

TEST(DriftVerdict, EveryRunButTheReferenceHasOneOrAReason)
{
    const std::vector<RunLaps> laps = {
        {1, Counted({30.0, 30.1, 30.3, 30.2, 30.5, 30.4})},
        {2, Counted({30.6, 30.5, 30.8, 30.9, 30.8})},
        {3, Counted({30.05, 0, 30.2, 0, 0})},  // two clean laps: the Welch verdict alone
        {4, Counted({30.02, 30.12, 30.22, 30.28, 30.38, 30.46})},
    };
    AnalysisSettings settings;
    settings.reference = 1;
    const RecordVerdict verdict = ComputeVerdict(laps, settings);
    EXPECT_FALSE(verdict.runs[0].adjusted);
    EXPECT_EQ(verdict.runs[0].adjustedReason, "");
    EXPECT_FALSE(verdict.runs[2].adjusted);
    EXPECT_EQ(verdict.runs[2].adjustedReason, "the run has fewer than 3 clean laps");
    EXPECT_EQ(verdict.runs[2].verdict, VerdictWord::Inconclusive);  // the Welch verdict stands
    ASSERT_TRUE(verdict.runs[1].adjusted && verdict.runs[3].adjusted);

    // Holm over runs 2 and 4, the runs with a fit; the words from the adjusted p and TOST.
    const std::vector<double> holm = stats::Holm({verdict.runs[1].adjusted->fit.p, verdict.runs[3].adjusted->fit.p});
    EXPECT_EQ(verdict.runs[1].adjusted->pHolm, holm[0]);
    EXPECT_EQ(verdict.runs[3].adjusted->pHolm, holm[1]);
    EXPECT_EQ(verdict.runs[1].adjusted->verdict, VerdictWord::Slower);
    EXPECT_EQ(verdict.runs[3].adjusted->verdict, VerdictWord::Equivalent);
    // The Welch verdict is kept beside it.
    EXPECT_EQ(verdict.runs[1].verdict, VerdictWord::Slower);

    // Without a reference no run has a fit.
    const RecordVerdict none = ComputeVerdict({{1, Counted({30.0})}, {2, Counted({30.1})}}, {});
    ASSERT_FALSE(none.reference);
    for (const RunVerdict& v : none.runs) {
        EXPECT_FALSE(v.adjusted);
        EXPECT_EQ(v.adjustedReason, "there is no reference (no run has 2 clean laps)");
    }
}

// A short run on fresh tyres against a long one, the same setup underneath: lap times gain
// 0.05 s a lap with noise of 0.1 s, 20 clean laps against 8. The Welch verdict, blind to tyre
// age, calls the short run faster nearly always; at equal tyre age the test keeps its 5% level.
TEST(DriftVerdict, ASimulatedDriftIsNotTakenForTheSetup)
{
    std::mt19937 random(20240611);
    std::normal_distribution<double> noise(0, 0.1);
    const auto run = [&](int laps) {
        std::vector<LapPoint> points;
        for (int lap = 2; lap < 2 + laps; ++lap)
            points.push_back({static_cast<double>(lap), 30 + 0.05 * lap + noise(random)});
        return points;
    };
    constexpr int kTrials = 1000;
    int welchCalls = 0;
    int adjustedCalls = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::vector<LapPoint> reference = run(20);
        const std::vector<LapPoint> fresh = run(8);
        if (stats::Welch(SummaryOf(Times(fresh)), SummaryOf(Times(reference))).p < 0.05)
            ++welchCalls;
        if (FitAtEqualTyreAge(fresh, reference, 0.1).fit->p < 0.05)
            ++adjustedCalls;
    }
    EXPECT_GT(welchCalls, kTrials * 95 / 100);
    // 5% of 1000 trials, give or take three binomial standard deviations (6.9 trials).
    EXPECT_GE(adjustedCalls, 30);
    EXPECT_LE(adjustedCalls, 70);
}

TEST(DriftVerdict, CautionsSayWhenTheFigureCannotBeTrusted)
{
    RunVerdict v;
    EXPECT_TRUE(AdjustedCautions(v).empty());
    v.adjusted = AdjustedVerdict{};
    v.adjusted->fit.seInflation = 2.5;
    v.adjusted->fit.r1 = 0.45;
    EXPECT_EQ(AdjustedCautions(v),
              (std::vector<std::string>{"its laps and the reference's cover different tyre ages (the uncertainty is "
                                        "2.5 times what equal ages would give): wear cannot be told from the setup.",
                                        "its laps look correlated (lag-one correlation 0.45): the interval is "
                                        "optimistic."}));
    v.adjusted->fit.seInflation = 2;
    v.adjusted->fit.r1 = 0.3;
    EXPECT_TRUE(AdjustedCautions(v).empty());
}

}  // namespace
}  // namespace kestrion
