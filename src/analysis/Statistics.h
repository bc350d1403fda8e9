#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "lapdata/Real.h"

// The statistical routines behind the run statistics and the verdict: plain functions of
// numbers, without lap data. Distributions come from Boost.Math.
namespace kestrion::stats {

// The arithmetic mean and the median (the mean of the middle pair for an even count) of values,
// which must not be empty.
Extended Mean(const std::vector<Extended>& values);
Extended Median(std::vector<Extended> values);
double Median(std::vector<double> values);

// The sample standard deviation (n - 1 in the denominator) of values around mean; 0 below two.
Extended SampleDeviation(const std::vector<Extended>& values, Extended mean);

struct Interval {
    double lo = 0;
    double hi = 0;
    friend bool operator==(const Interval&, const Interval&) = default;
};

// Size, mean and sample standard deviation of one sample.
struct Summary {
    int n = 0;
    double mean = 0;
    double sd = 0;
};

// Welch's two-sample t-test of x against y: d = mean x - mean y, se = sqrt(sx²/nx + sy²/ny),
// Welch-Satterthwaite degrees of freedom, the two-sided p and d ± t(0.975, df)·se. With se = 0
// there is no df, the interval is [d, d] and p is 0 when d differs from 0, else 1. Both samples
// need n >= 2.
struct WelchTest {
    double d = 0;
    double se = 0;
    std::optional<double> df;
    double t = 0;  // d / se; 0 when se = 0
    double p = 1;
    Interval ci95;
};
WelchTest Welch(const Summary& x, const Summary& y);
// Welch's 95% interval alone, as Welch gives it, without the p that costs as much again.
Interval WelchInterval(const Summary& x, const Summary& y);

// The larger p of the two one-sided tests that the true difference lies above -margin and below
// +margin, on Student's t with the test's df; with se = 0, 0 when |d| < margin, else 1.
double TostP(const WelchTest& test, double margin);

// Holm's step-down adjustment: sorted ascending (equal values keep their order), p(i)·(m - i + 1),
// made non-decreasing and capped at 1; returned in the order given.
std::vector<double> Holm(const std::vector<double>& p);

// The Hodges-Lehmann shift: the median of all differences x_i - y_j. Both must not be empty.
double HodgesLehmann(const std::vector<double>& x, const std::vector<double>& y);

// The power of the two-sided two-sample t-test at level alpha with n per sample, true difference
// delta and standard deviation sd > 0, both tails of the noncentral t counted; 1 when the
// noncentrality exceeds the critical t by more than 12.
double TwoSampleTPower(int n, double delta, double sd, double alpha = 0.05);

// The smallest n >= 2 per sample at which TwoSampleTPower(n, gap, sd) reaches power; 2 when
// sd = 0; nothing when more than maxN would be needed. gap must be above 0.
std::optional<int> SampleSizeForPower(double gap, double sd, double power = 0.80, int maxN = 10000);

// The Theil-Sen slope of y over x (the median of the pairwise slopes over pairs with x_i < x_j)
// and Sen's 95% interval, chosen from the sorted slopes with ties in y (x are distinct) taken
// out of the variance.
struct TheilSenFit {
    double slope = 0;
    Interval ci95;
};
// points are (x, y) with distinct x in increasing order; needs at least 2 points.
TheilSenFit TheilSen(const std::vector<std::pair<double, double>>& points);

}  // namespace kestrion::stats
