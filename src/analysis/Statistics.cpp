/*
 * Computes averages, tests and estimates for comparing samples, in functions that keep no state
 * between calls. The Welch parts are layered: WelchDifference gives the difference, its standard
 * error and the degrees of freedom, IntervalOf makes the interval from them, and Welch adds the p.
 * TostP then works on such a finished test. An empty df means a standard error of 0, and each step
 * answers that case without a t distribution, which would need a division by 0. HodgesLehmann and
 * TheilSen rest on the Median for doubles, and SampleSizeForPower searches over TwoSampleTPower.
 */
#include "analysis/Statistics.h"

#include <algorithm>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>

namespace kestrion::stats {

namespace {

// The normal distribution's 97.5% point, as the confidence interval of the Theil-Sen slope uses it.
constexpr double kZ975 = 1.959963984540054;

using boost::math::complement;
using StudentT = boost::math::students_t_distribution<double>;
using NoncentralT = boost::math::non_central_t_distribution<double>;

// Rounds to the nearest whole number, halves to the even one.
long long RoundHalfEven(double value)
{
    // 2.5 goes down to 2, which is even, and stays there; 3.5 goes down to 3, which is odd, and
    // becomes 4. For a negative odd number % gives -1, so the test is for "not 0": -0.5 goes down
    // to -1 and comes back to 0.
    const double down = std::floor(value);
    const double rest = value - down;
    auto result = static_cast<long long>(down);
    if (rest > 0.5 || (rest == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

}  // namespace

Extended Mean(const std::vector<Extended>& values)
{
    Extended sum = 0;
    for (const Extended v : values)
        sum += v;
    return sum / static_cast<Extended>(values.size());
}

Extended Median(std::vector<Extended> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2.0L;
}

double Median(std::vector<double> values)
{
    const std::size_t middle = values.size() / 2;
    // Only the middle place has to hold its sorted value. The values before it are no larger but
    // in no set order, so for an even count the lower one of the middle pair is the largest of
    // that front part.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

Extended SampleDeviation(const std::vector<Extended>& values, Extended mean)
{
    // One value has no spread, and the divisor n - 1 would be 0.
    if (values.size() < 2)
        return 0;
    Extended squares = 0;
    for (const Extended v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<Extended>(values.size() - 1));
}

namespace {

// Welch's difference, standard error and degrees of freedom (none when the standard error is 0).
WelchTest WelchDifference(const Summary& x, const Summary& y)
{
    WelchTest test;
    test.d = x.mean - y.mean;
    const double vx = x.sd * x.sd / x.n;
    const double vy = y.sd * y.sd / y.n;
    test.se = std::sqrt(vx + vy);
    if (test.se == 0)
        return test;
    // (vx + vy)² / (vx² / (nx - 1) + vy² / (ny - 1)), with the shares of the variance so that
    // neither square can underflow or overflow.
    const double shareX = vx / (vx + vy);
    const double shareY = vy / (vx + vy);
    // With equal variances and 10 values in each sample both shares are 0.5, and df = 1 / (0.25/9
    // + 0.25/9) = 18.
    test.df = 1 / (shareX * shareX / (x.n - 1) + shareY * shareY / (y.n - 1));
    test.t = test.d / test.se;
    return test;
}

Interval IntervalOf(const WelchTest& test)
{
    if (!test.df)
        return {test.d, test.d};
    const double q = boost::math::quantile(StudentT(*test.df), 0.975);
    return {test.d - q * test.se, test.d + q * test.se};
}

}  // namespace

WelchTest Welch(const Summary& x, const Summary& y)
{
    WelchTest test = WelchDifference(x, y);
    // Otherwise p is twice the upper tail beyond |t|, as a difference in either direction counts;
    // the cap at 1 catches rounding when t is about 0.
    if (!test.df)
        test.p = test.d != 0 ? 0 : 1;
    else
        test.p = std::min(1.0, 2 * boost::math::cdf(complement(StudentT(*test.df), std::fabs(test.t))));
    test.ci95 = IntervalOf(test);
    return test;
}

Interval WelchInterval(const Summary& x, const Summary& y)
{
    return IntervalOf(WelchDifference(x, y));
}

double TostP(const WelchTest& test, double margin)
{
    if (!test.df)
        return std::fabs(test.d) < margin ? 0 : 1;
    const StudentT dist(*test.df);
    // One p per bound: above is small when d lies well over -margin, below when it lies well under
    // +margin. Both bounds must hold for the difference to count as negligible, so the larger p
    // decides.
    const double above = boost::math::cdf(complement(dist, (test.d + margin) / test.se));
    const double below = boost::math::cdf(dist, (test.d - margin) / test.se);
    return std::max(above, below);
}

std::vector<double> Holm(const std::vector<double>& p)
{
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size());
    const auto m = static_cast<double>(p.size());
    double running = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // p of 0.04, 0.01 and 0.03 are taken as 0.01 x 3 = 0.03, 0.03 x 2 = 0.06 and 0.04 x 1 =
        // 0.04. The running maximum lifts the last to 0.06, so a larger p never ends up with a
        // smaller adjusted one. In the order given the result is 0.06, 0.03, 0.06.
        running = std::max(running, std::min(1.0, p[order[i]] * (m - static_cast<double>(i))));
        adjusted[order[i]] = running;
    }
    return adjusted;
}

double HodgesLehmann(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> differences;
    // Each pair is stored, so memory grows with the product of the sizes: 20 and 30 values make
    // 600 differences.
    differences.reserve(x.size() * y.size());
    for (const double a : x) {
        for (const double b : y)
            differences.push_back(a - b);
    }
    return Median(std::move(differences));
}

double TwoSampleTPower(int n, double delta, double sd, double alpha)
{
    const double df = 2.0 * (n - 1);
    const double critical = boost::math::quantile(complement(StudentT(df), alpha / 2));
    // The true difference in units of its standard error, which for two means of n values each is
    // sd x sqrt(2/n).
    const double ncp = delta / (sd * std::sqrt(2.0 / n));
    // Beyond this the upper tail is 1 to double precision, and Boost's series stops converging.
    if (ncp - critical > 12)
        return 1;
    const NoncentralT dist(df, ncp);
    return boost::math::cdf(complement(dist, critical)) + boost::math::cdf(dist, -critical);
}

std::optional<int> SampleSizeForPower(double gap, double sd, double power, int maxN)
{
    // Answered first, because the noncentrality divides by sd.
    if (sd == 0)
        return 2;
    const auto enough = [&](int n) { return TwoSampleTPower(n, gap, sd) >= power; };
    // Sets up the bisection: high is a size that is enough and low one that is not, and each step
    // keeps it so. When they are neighbours, high is the smallest size that is enough.
    if (!enough(maxN))
        return std::nullopt;
    // Power grows with n: bisect for the first n that reaches it.
    int low = 1;  // never enough (no test below 2)
    int high = maxN;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (middle >= 2 && enough(middle))
            high = middle;
        else
            low = middle;
    }
    return high;
}

TheilSenFit TheilSen(const std::vector<std::pair<double, double>>& points)
{
    std::vector<double> slopes;
    const std::size_t n = points.size();
    slopes.reserve(n > 1 ? n * (n - 1) / 2 : 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // With x increasing, j > i keeps each divisor above 0.
        for (std::size_t j = i + 1; j < points.size(); ++j)
            slopes.push_back((points[j].second - points[i].second) / (points[j].first - points[i].first));
    }
    // The interval below picks slopes by rank, so the list itself must be sorted; Median works on
    // its own copy.
    std::sort(slopes.begin(), slopes.end());
    TheilSenFit fit;
    fit.slope = Median(slopes);

    // Sen's variance of the count of concordant pairs, less what ties among the y take away.
    std::vector<double> ys;
    ys.reserve(points.size());
    for (const auto& point : points)
        ys.push_back(point.second);
    std::sort(ys.begin(), ys.end());
    const auto term = [](double t) { return t * (t - 1) * (2 * t + 5); };
    double ties = 0;
    for (std::size_t i = 0; i < ys.size();) {
        std::size_t j = i;
        while (j < ys.size() && ys[j] == ys[i])
            ++j;
        // A value that stands alone adds 0, and a tied pair adds 2 x 1 x 9 = 18.
        ties += term(static_cast<double>(j - i));
        i = j;
    }
    const double sigma = std::sqrt((term(static_cast<double>(points.size())) - ties) / 18);
    const auto count = static_cast<long long>(slopes.size());
    const double big = static_cast<double>(count);
    // The ranks lie about half of kZ975 x sigma either side of the middle. Five points without
    // ties give 10 slopes and sigma = sqrt(300/18), about 4.08, so the ranks are 9 and 0: the
    // whole range. With two points the ranks come out as 1 and -1, and the limits bring both to
    // the only slope.
    const long long upper = std::min(RoundHalfEven((big + kZ975 * sigma) / 2), count - 1);
    const long long lower = std::max(RoundHalfEven((big - kZ975 * sigma) / 2) - 1, 0LL);
    fit.ci95 = {slopes[static_cast<std::size_t>(lower)], slopes[static_cast<std::size_t>(upper)]};
    return fit;
}

}  // namespace kestrion::stats
