#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/CountedLaps.h"
#include "analysis/Statistics.h"

namespace kestrion {

// A run against the reference at equal tyre age. Lap times drift within a run (tyres wear, fuel
// burns), so two runs of different lengths are compared at different average lap numbers. Over the
// clean laps of both runs the common-slope model time = a_run + b·lap separates the setup effect
// (the difference of the two lines) from the drift part b·(mean lap of the run - mean lap of the
// reference).

// One clean lap: its own lap number and its time in seconds.
struct LapPoint {
    double lap = 0;
    double time = 0;
};

// The clean laps of a run as points, in lap order.
std::vector<LapPoint> CleanLapPoints(const std::vector<CountedLap>& laps);

// The difference of the run's own line and the reference's at one lap (run minus reference).
struct LapDifference {
    double lap = 0;
    double diff = 0;
    stats::Interval ci95;
};

struct DriftFit {
    double slope = 0;      // the common slope b, seconds a lap per lap
    double diff = 0;       // the setup effect: the run's line minus the reference's
    double driftPart = 0;  // b times the mean lap of the run less that of the reference
    double rawDiff = 0;    // the run's mean clean time minus the reference's (diff + driftPart)
    double lapGap = 0;     // the run's mean lap number minus the reference's (negative: fresher)
    double se = 0;
    double df = 0;  // clean laps of both runs less 3
    stats::Interval ci95;
    double p = 1;              // two-sided; with se = 0, 0 when diff differs from 0, else 1
    double pTost = 1;          // equivalence within the margin, on the same df; with se = 0, 0 when |diff| < margin
    double seInflation = 1;    // how much the lap gap widens the standard error
    std::optional<double> r1;  // lag-one correlation of the residuals; none when they are all 0
    std::optional<double> slopesDifferP;  // each run's own slope against the other's, two-sided
    // Only when the slopes differ (slopesDifferP below 0.05): the difference of the runs' own lines
    // at the later of their first clean laps and at the earlier of their last ones.
    std::optional<LapDifference> firstSharedLap;
    std::optional<LapDifference> lastSharedLap;
};

// The fit, or why there is none (a sentence fragment such as "the run has fewer than 3 clean laps").
struct DriftOutcome {
    std::optional<DriftFit> fit;
    std::string reason;
};

// The run's clean laps against the reference's, each in lap order (as CleanLapPoints gives them: the
// lag-one correlation pairs neighbours), the equivalence margin in seconds. There is a fit
// only when each has at least 3 clean laps, their lap numbers are not all one number within a run
// and the degrees of freedom reach 3.
DriftOutcome FitAtEqualTyreAge(const std::vector<LapPoint>& run, const std::vector<LapPoint>& reference, double margin);

// The same caution thresholds the words use.
constexpr double kSeInflationLimit = 2;  // above: the runs cover different tyre ages
constexpr double kR1Limit = 0.3;         // above: the laps look correlated and the interval is optimistic
constexpr double kSlopesDifferLevel = 0.05;

}  // namespace kestrion
