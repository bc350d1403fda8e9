#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Statistics.h"

namespace kestrion::stats {
namespace {

Summary SummaryOf(const std::vector<double>& values)
{
    std::vector<Extended> extended(values.begin(), values.end());
    const Extended mean = Mean(extended);
    return {static_cast<int>(values.size()), static_cast<double>(mean),
            static_cast<double>(SampleDeviation(extended, mean))};
}

// Student's t with 2 degrees of freedom has a closed form: P(T <= t) = 1/2 + t / (2 sqrt(2 + t²)),
// and its 97.5% point is 0.95 sqrt(2 / (1 - 0.95²)).
double T2Cdf(double t)
{
    return 0.5 + t / (2 * std::sqrt(2 + t * t));
}
const double kT2Quantile975 = 0.95 * std::sqrt(2 / (1 - 0.95 * 0.95));

// R's sleep data (Cushny and Peebles), extra hours of sleep under two drugs.
const std::vector<double> kSleep1 = {0.7, -1.6, -0.2, -1.2, -0.1, 3.4, 3.7, 0.8, 0.0, 2.0};
const std::vector<double> kSleep2 = {1.9, 0.8, 1.1, 0.1, -0.1, 4.4, 5.5, 1.6, 4.6, 3.4};

TEST(Welch, MatchesRsWelchTestOnTheSleepData)
{
    // R: t.test(extra ~ group, data = sleep) prints t = -1.8608, df = 17.776, p-value = 0.07939,
    // 95 percent confidence interval -3.3654832 0.2054832.
    const WelchTest test = Welch(SummaryOf(kSleep1), SummaryOf(kSleep2));
    EXPECT_NEAR(test.d, -1.58, 1e-12);
    EXPECT_NEAR(test.t, -1.8608, 5e-5);
    ASSERT_TRUE(test.df);
    EXPECT_NEAR(*test.df, 17.776, 5e-4);
    EXPECT_NEAR(test.p, 0.07939, 5e-6);
    EXPECT_NEAR(test.ci95.lo, -3.3654832, 5e-8);
    EXPECT_NEAR(test.ci95.hi, 0.2054832, 5e-8);

    // Swapping the samples negates the difference and its interval and keeps p and df.
    const WelchTest swapped = Welch(SummaryOf(kSleep2), SummaryOf(kSleep1));
    EXPECT_DOUBLE_EQ(swapped.d, -test.d);
    EXPECT_DOUBLE_EQ(swapped.ci95.lo, -test.ci95.hi);
    EXPECT_DOUBLE_EQ(swapped.ci95.hi, -test.ci95.lo);
    EXPECT_DOUBLE_EQ(swapped.p, test.p);
    EXPECT_DOUBLE_EQ(*swapped.df, *test.df);
}

TEST(Welch, TwoPairsOfEqualSpreadHaveTwoDegreesOfFreedomAndAClosedForm)
{
    // x = {1, 3}, y = {0, 2}: d = 1, both variances 2, se = sqrt(2), df = 2 exactly.
    const WelchTest test = Welch(SummaryOf({1, 3}), SummaryOf({0, 2}));
    ASSERT_TRUE(test.df);
    EXPECT_NEAR(*test.df, 2, 1e-12);
    EXPECT_NEAR(test.se, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(test.p, 1 - 1 / std::sqrt(5.0), 1e-12);  // 2 P(T >= 1/sqrt 2)
    EXPECT_NEAR(test.ci95.lo, 1 - kT2Quantile975 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(test.ci95.hi, 1 + kT2Quantile975 * std::sqrt(2.0), 1e-9);

    // The same samples scaled to where the squared variances would underflow give the same test.
    const WelchTest tiny = Welch(SummaryOf({1e-140, 3e-140}), SummaryOf({0, 2e-140}));
    ASSERT_TRUE(tiny.df);
    EXPECT_NEAR(*tiny.df, 2, 1e-12);
    EXPECT_NEAR(tiny.p, test.p, 1e-12);

    // Equivalence within 0.5: the larger of P(T >= 1.5 / se) and P(T <= 0.5 / se).
    const double se = std::sqrt(2.0);
    EXPECT_NEAR(TostP(test, 0.5), std::max(1 - T2Cdf(1.5 / se), T2Cdf(0.5 / se)), 1e-12);
    // Within 10 s the nearer bound decides: P(T <= -9 / se) is above P(T >= 11 / se).
    EXPECT_NEAR(TostP(test, 10), T2Cdf(-9 / se), 1e-12);
}

TEST(Welch, WithoutSpreadTheDifferenceIsExact)
{
    const struct {
        std::vector<double> x, y;
        double d, p;
        double tostWithin01;
    } cases[] = {
        {{30, 30}, {29.5, 29.5, 29.5}, 0.5, 0, 1},
        {{30, 30}, {30, 30}, 0, 1, 0},
        {{30.05, 30.05}, {30, 30}, 30.05 - 30, 0, 0},
        {{29.9, 29.9}, {30, 30}, 29.9 - 30, 0, 1},  // |d| just above 0.1 in binary: not within
    };
    for (const auto& c : cases) {
        const WelchTest test = Welch(SummaryOf(c.x), SummaryOf(c.y));
        EXPECT_FALSE(test.df);
        EXPECT_EQ(test.d, c.d);
        EXPECT_EQ(test.p, c.p);
        EXPECT_EQ(test.ci95, (Interval{c.d, c.d}));
        EXPECT_EQ(TostP(test, 0.1), c.tostWithin01) << c.d;
    }
}

TEST(Holm, StepsDownCapsAndKeepsTheOrderGiven)
{
    const struct {
        const char* name;
        std::vector<double> p;
        std::vector<double> adjusted;
    } cases[] = {
        // The four hypotheses of the usual textbook example: sorted 0.005, 0.01, 0.03, 0.04 times 4,
        // 3, 2, 1 gives 0.02, 0.03, 0.06, 0.04, and the last is raised to 0.06.
        {"textbook", {0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
        // 0.0125 x 4 is 0.05 exactly, at the edge of significance, not below it.
        {"boundary", {0.5, 0.0125, 0.9, 0.7}, {1, 0.05, 1, 1}},
        {"equal values take the factor of their place in run order", {0.02, 0.01, 0.02}, {0.04, 0.03, 0.04}},
        {"one value is its own", {0.3}, {0.3}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<double> got = Holm(c.p);
        ASSERT_EQ(got.size(), c.adjusted.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i], c.adjusted[i]) << c.name << ", value " << i;
    }
    EXPECT_EQ(Holm({0.5, 0.0125, 0.9, 0.7})[1], 0.05);  // exactly: no rounding above or below it
}

TEST(HodgesLehmann, IsTheMedianOfAllPairwiseDifferences)
{
    // {1, 2, 3} - {0, 2}: 1, -1, 2, 0, 3, 1 -> sorted -1 0 1 1 2 3, median 1.
    EXPECT_EQ(HodgesLehmann({1, 2, 3}, {0, 2}), 1);
    // {1, 5} - {0}: 1 and 5, the mean of the middle pair.
    EXPECT_EQ(HodgesLehmann({1, 5}, {0}), 3);
    // {10, 11, 40} - {10}: 0, 1, 30: one far value moves the mean of the differences, not the shift.
    EXPECT_EQ(HodgesLehmann({10, 11, 40}, {10}), 1);
    EXPECT_EQ(HodgesLehmann({10}, {10, 11, 40}), -1);
}

TEST(TwoSampleTPower, MatchesRsPowerTTest)
{
    // R: power.t.test(n = 20, delta = 1) gives power = 0.8689528 (the upper tail alone);
    // strict = TRUE adds the lower tail, P(T' <= -t) = 2.2603e-7. Integrating the noncentral t
    // over the chi distribution with the standard library gives 0.8689528017 + 2.2603186e-7.
    EXPECT_NEAR(TwoSampleTPower(20, 1, 1), 0.8689528 + 2.2603e-7, 5e-8);
    EXPECT_NEAR(TwoSampleTPower(20, 1, 1), 0.86895302772, 1e-10);
    // The power depends on delta / sd only.
    EXPECT_NEAR(TwoSampleTPower(20, 0.1, 0.1), TwoSampleTPower(20, 1, 1), 1e-12);
    // R: power.t.test(delta = 1, power = 0.8) gives n = 16.71477, and with delta = 0.5 n = 63.76576;
    // the integration gives power 0.78140 at 16, 0.80704 at 17, 0.79517 at 63 and 0.80146 at 64.
    EXPECT_NEAR(TwoSampleTPower(16, 1, 1), 0.7813978, 1e-6);
    EXPECT_NEAR(TwoSampleTPower(17, 1, 1), 0.8070367, 1e-6);
    EXPECT_NEAR(TwoSampleTPower(63, 0.5, 1), 0.7951683, 1e-6);
    EXPECT_NEAR(TwoSampleTPower(64, 0.5, 1), 0.8014596, 1e-6);
    // Two laps per run, two degrees of freedom: T' = (Z + ncp) / sqrt(E) with E exponential, so
    // the power is the integral over e of exp(-e) (Phi(-t sqrt(e) - ncp) + Phi(-t sqrt(e) + ncp)),
    // t = 4.302652729749463; Simpson's rule on it gives these.
    EXPECT_NEAR(TwoSampleTPower(2, 0.5, 1), 0.061507856556, 1e-10);
    EXPECT_NEAR(TwoSampleTPower(2, 1, 1), 0.095201755498, 1e-10);
    EXPECT_NEAR(TwoSampleTPower(2, 3, 1), 0.387400128526, 1e-10);
    // Far beyond the critical value the power is 1 without asking the noncentral t.
    EXPECT_EQ(TwoSampleTPower(2, 100, 1), 1);
    EXPECT_EQ(TwoSampleTPower(5000, 1, 1), 1);
}

TEST(SampleSizeForPower, IsTheFirstWholeNumberOfLapsThatReaches80Percent)
{
    const struct {
        double gap, sd;
        std::optional<int> n;
    } cases[] = {
        {1, 1, 17},                // R's n = 16.71477, rounded up
        {0.1, 0.2, 64},            // R's n = 63.76576, rounded up
        {0.05, 0.1, 64},           // the same ratio
        {0.1, 0, 2},               // no spread: two laps show any gap
        {10, 0.01, 2},             // the noncentrality is far beyond the critical t at once
        {0.1, 100, std::nullopt},  // millions of laps: more than 10,000
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleSizeForPower(c.gap, c.sd), c.n) << c.gap << " s against sd " << c.sd;
}

TEST(SampleSizeForPower, FallsAsTheGapGrowsAcrossTheWholeRange)
{
    // From gaps of a hundredth of the spread (over 10,000 laps) to a hundred times it (2 laps),
    // without a failure of the noncentral t on the way.
    std::optional<int> previous;
    for (double ratio = 0.01; ratio <= 100; ratio *= 1.1) {
        const std::optional<int> n = SampleSizeForPower(ratio * 0.2, 0.2);
        if (previous && n) {
            EXPECT_LE(*n, *previous) << ratio;
        }
        EXPECT_TRUE(n || !previous) << "no answer after one at ratio " << ratio;
        if (n) {
            EXPECT_GE(TwoSampleTPower(*n, ratio * 0.2, 0.2), 0.8) << ratio;
            if (*n > 2) {
                EXPECT_LT(TwoSampleTPower(*n - 1, ratio * 0.2, 0.2), 0.8) << ratio;
            }
        }
        previous = n;
    }
    EXPECT_EQ(previous, 2);
}

TEST(TheilSen, MedianSlopeAndSensIntervalOnSmallTables)
{
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double slope, lo, hi;
    } cases[] = {
        // 8 laps, three of 30.5 s (a tie group of 3): N = 28, sigma² = (8·7·21 - 3·2·11) / 18,
        // (N ± z sigma) / 2 = 21.696 and 6.304, so the interval is slopes[22] and slopes[5] of the
        // sorted slopes, worked in exact fractions: median (1/8 + 3/20) / 2, interval [0, 1/4].
        {"eight laps with ties",
         {{2, 30}, {3, 30.5}, {4, 30.25}, {5, 30.5}, {6, 31}, {7, 30.75}, {8, 31.25}, {9, 30.5}},
         0.1375,
         0,
         0.25},
        // 3 laps: the indices round to 3 and -1 and are held to the ends of the 3 slopes.
        {"three laps, a gap in lap numbers", {{2, 30}, {3, 32}, {6, 30}}, 0, -2.0 / 3, 2},
        {"a steady fall-off", {{2, 30}, {3, 30.5}, {4, 31}, {5, 31.5}}, 0.5, 0.5, 0.5},
        {"all equal: no spread, no slope", {{2, 30}, {3, 30}, {4, 30}, {5, 30}, {6, 30}, {7, 30}, {8, 30}}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TheilSenFit fit = TheilSen(c.points);
        EXPECT_NEAR(fit.slope, c.slope, 1e-12) << c.name;
        EXPECT_NEAR(fit.ci95.lo, c.lo, 1e-12) << c.name;
        EXPECT_NEAR(fit.ci95.hi, c.hi, 1e-12) << c.name;
    }
}

TEST(TheilSen, OneSpinLapMovesTheLeastSquaresSlopeButNotTheTheilSenSlope)
{
    // Laps 2 to 11 fading by exactly 1/8 s a lap; a spin on lap 10 costs two seconds more.
    std::vector<std::pair<double, double>> laps;
    for (int lap = 2; lap <= 11; ++lap)
        laps.emplace_back(lap, 30 + 0.125 * lap);
    const auto leastSquares = [](const std::vector<std::pair<double, double>>& points) {
        double mx = 0, my = 0;
        for (const auto& [x, y] : points) {
            mx += x / static_cast<double>(points.size());
            my += y / static_cast<double>(points.size());
        }
        double sxy = 0, sxx = 0;
        for (const auto& [x, y] : points) {
            sxy += (x - mx) * (y - my);
            sxx += (x - mx) * (x - mx);
        }
        return sxy / sxx;
    };
    EXPECT_NEAR(leastSquares(laps), 0.125, 1e-12);
    EXPECT_EQ(TheilSen(laps).slope, 0.125);
    laps[8].second += 2.0;
    EXPECT_GT(leastSquares(laps) - 0.125, 0.05);
    // 36 of the 45 slopes do not involve lap 10 and stay 1/8: the median stays.
    EXPECT_EQ(TheilSen(laps).slope, 0.125);
}

}  // namespace
}  // namespace kestrion::stats
