/*
 * Compares two runs by fitting parallel straight lines of lap time against lap number, so a gap
 * that comes only from later or earlier laps is not credited to the setup. Clean laps become
 * points, each run is reduced to sums about its own means, and everything after that is worked out
 * from those sums and the residuals. The parallel fit gives the difference, its test and its
 * cautions. A second fit with a separate slope for each run then fills in whether the parallel
 * assumption holds. Input too thin to fit yields a reason in place of a fit.
 */
#include "analysis/DriftVerdict.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace kestrion {

namespace {

using boost::math::complement;
using StudentT = boost::math::students_t_distribution<double>;

// Two runs at this minimum give exactly 3 + 3 - 3 = 3 degrees of freedom, which just meets kMinDf.
constexpr std::size_t kMinLaps = 3;
constexpr double kMinDf = 3;

// A run's sums about its own means.
struct Sums {
    double n = 0;
    double meanLap = 0;
    double meanTime = 0;
    double sxx = 0;
    double sxy = 0;
};

// Needs at least one point, since the means divide by n; FitAtEqualTyreAge checks the counts
// first. Laps 2, 3, 4 at 90.0, 90.1, 90.2 s give meanLap 3, sxx 2 and sxy 0.2, hence a slope of
// 0.1 s a lap.
Sums SumsOf(const std::vector<LapPoint>& points)
{
    Sums s;
    s.n = static_cast<double>(points.size());
    for (const LapPoint& p : points) {
        s.meanLap += p.lap;
        s.meanTime += p.time;
    }
    s.meanLap /= s.n;
    s.meanTime /= s.n;
    for (const LapPoint& p : points) {
        s.sxx += (p.lap - s.meanLap) * (p.lap - s.meanLap);
        s.sxy += (p.lap - s.meanLap) * (p.time - s.meanTime);
    }
    return s;
}

// The residual of a point about the run's line of this slope through its means.
double Residual(const LapPoint& p, const Sums& s, double slope)
{
    return p.time - s.meanTime - slope * (p.lap - s.meanLap);
}

double SquaredResiduals(const std::vector<LapPoint>& points, const Sums& s, double slope)
{
    double sum = 0;
    for (const LapPoint& p : points) {
        const double e = Residual(p, s, slope);
        sum += e * e;
    }
    return sum;
}

// Estimate, standard error and df to a two-sided p and a 95% interval; a zero standard error is
// handled as the Welch verdict handles it.
struct TTest {
    double p = 1;
    stats::Interval ci95;
};

TTest TTestOf(double estimate, double se, double df)
{
    // Returning here avoids dividing by zero below; the interval shrinks to the estimate itself.
    if (se == 0)
        return {estimate != 0 ? 0.0 : 1.0, {estimate, estimate}};
    const StudentT dist(df);
    // The complement takes the upper tail directly, which keeps very small p values accurate where
    // 1 - cdf would round to 0.
    const double p = std::min(1.0, 2 * boost::math::cdf(complement(dist, std::fabs(estimate / se))));
    const double q = boost::math::quantile(dist, 0.975);
    return {p, {estimate - q * se, estimate + q * se}};
}

// The lag-one correlation of the common-slope residuals: products over pairs of clean laps with
// consecutive lap numbers in one run, over the squares of every clean lap of both runs.
std::optional<double> LagOneCorrelation(const std::vector<LapPoint>& run, const Sums& runSums,
                                        const std::vector<LapPoint>& reference, const Sums& referenceSums, double slope)
{
    // A lap left out breaks the chain: with laps 4, 5, 7 only the pair 4 and 5 adds a product,
    // while all three add a square.
    double products = 0;
    double squares = 0;
    for (const auto& [points, sums] : {std::pair{&run, &runSums}, std::pair{&reference, &referenceSums}}) {
        for (std::size_t t = 0; t < points->size(); ++t) {
            const double e = Residual((*points)[t], *sums, slope);
            squares += e * e;
            if (t > 0 && (*points)[t].lap - (*points)[t - 1].lap == 1)
                products += e * Residual((*points)[t - 1], *sums, slope);
        }
    }
    if (squares == 0)
        return std::nullopt;
    return products / squares;
}

// Each run's own line: whether the slopes differ and, if they do, the lines' difference at the
// laps both runs cover.
void FitOwnSlopes(const std::vector<LapPoint>& run, const Sums& b, const std::vector<LapPoint>& reference,
                  const Sums& a, DriftFit& fit)
{
    // Two means and two slopes are estimated, hence 4. Three laps in each run leave 2, which is
    // enough here although the common-slope fit asks for 3.
    const double df = a.n + b.n - 4;
    if (a.sxx == 0 || b.sxx == 0 || df < 1)
        return;
    const double slopeA = a.sxy / a.sxx;
    const double slopeB = b.sxy / b.sxx;
    const double sp = std::sqrt((SquaredResiduals(reference, a, slopeA) + SquaredResiduals(run, b, slopeB)) / df);
    const double slopeSe = sp * std::sqrt(1 / a.sxx + 1 / b.sxx);
    fit.slopesDifferP = TTestOf(slopeB - slopeA, slopeSe, df).p;
    // Written as a negation so that a NaN p value also ends here, without shared-lap differences.
    if (!(*fit.slopesDifferP < kSlopesDifferLevel))
        return;
    // The uncertainty of each line grows with the distance of the lap from that run's mean lap.
    const auto at = [&](double lap) {
        const double diff = (b.meanTime + slopeB * (lap - b.meanLap)) - (a.meanTime + slopeA * (lap - a.meanLap));
        const double se = sp * std::sqrt(1 / a.n + (lap - a.meanLap) * (lap - a.meanLap) / a.sxx + 1 / b.n +
                                         (lap - b.meanLap) * (lap - b.meanLap) / b.sxx);
        return LapDifference{lap, diff, TTestOf(diff, se, df).ci95};
    };
    const auto byLap = [](const LapPoint& x, const LapPoint& y) { return x.lap < y.lap; };
    const auto [runFirst, runLast] = std::minmax_element(run.begin(), run.end(), byLap);
    const auto [referenceFirst, referenceLast] = std::minmax_element(reference.begin(), reference.end(), byLap);
    // With the run on laps 2 to 6 and the reference on 4 to 12, the lines are compared at laps 4
    // and 6.
    fit.firstSharedLap = at(std::max(runFirst->lap, referenceFirst->lap));
    fit.lastSharedLap = at(std::min(runLast->lap, referenceLast->lap));
}

}  // namespace

std::vector<LapPoint> CleanLapPoints(const std::vector<CountedLap>& laps)
{
    std::vector<LapPoint> points;
    for (const CountedLap& lap : laps) {
        if (lap.clean)
            points.push_back({static_cast<double>(lap.lap), lap.time.ToDouble()});
    }
    return points;
}

DriftOutcome FitAtEqualTyreAge(const std::vector<LapPoint>& run, const std::vector<LapPoint>& reference, double margin)
{
    if (run.size() < kMinLaps)
        return {std::nullopt, "the run has fewer than 3 clean laps"};
    if (reference.size() < kMinLaps)
        return {std::nullopt, "the reference has fewer than 3 clean laps"};
    const Sums a = SumsOf(reference);
    const Sums b = SumsOf(run);
    const double sxx = a.sxx + b.sxx;
    // Without any spread in lap number within a run, the slope below would divide by zero.
    if (!(sxx > 0))
        return {std::nullopt, "the clean laps of each run share one lap number"};
    const double df = a.n + b.n - 3;
    if (df < kMinDf)
        return {std::nullopt, "too few clean laps to fit the drift"};

    DriftFit fit;
    fit.df = df;
    // Pooling the sums weights each run's slope by its spread in laps, so a longer run counts for
    // more.
    fit.slope = (a.sxy + b.sxy) / sxx;
    fit.lapGap = b.meanLap - a.meanLap;
    fit.rawDiff = b.meanTime - a.meanTime;
    // For a slope of 0.05, a lap gap of -6 and a rawDiff of -0.2, the drift part is -0.3 and diff
    // is +0.1: the run that looked faster is slower at equal tyre age.
    fit.driftPart = fit.slope * fit.lapGap;
    fit.diff = fit.rawDiff - fit.driftPart;
    const double s2 = (SquaredResiduals(reference, a, fit.slope) + SquaredResiduals(run, b, fit.slope)) / df;
    const double spread = 1 / a.n + 1 / b.n;
    // The second term is the slope's own uncertainty carried across the lap gap; it vanishes when
    // both mean laps agree.
    fit.se = std::sqrt(s2 * (spread + fit.lapGap * fit.lapGap / sxx));
    const TTest test = TTestOf(fit.diff, fit.se, df);
    fit.p = test.p;
    fit.ci95 = test.ci95;
    stats::WelchTest equivalence;  // TostP's shape: the difference, its standard error and df
    equivalence.d = fit.diff;
    equivalence.se = fit.se;
    if (fit.se != 0)
        equivalence.df = df;
    fit.pTost = stats::TostP(equivalence, margin);
    // The ratio of se to its value at a lap gap of 0. Two runs of 5 consecutive laps have sxx 20
    // and spread 0.4, so a gap of 5 gives sqrt(1 + 25 / 8), about 2.03.
    fit.seInflation = std::sqrt(1 + fit.lapGap * fit.lapGap / (sxx * spread));
    fit.r1 = LagOneCorrelation(run, b, reference, a, fit.slope);
    FitOwnSlopes(run, b, reference, a, fit);
    return {fit, {}};
}

}  // namespace kestrion
