#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/CountedLaps.h"
#include "analysis/DriftVerdict.h"
#include "analysis/Statistics.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Which setup is faster, and how sure: every run against a reference run, on the clean laps of
// CountedLaps.h (lap times in seconds).

// What the user chooses for the comparison; the analysis window, plot, report and compare share it.
struct AnalysisSettings {
    std::optional<int> reference;  // a run's number; nothing: the lowest clean mean among runs with 2
    int window = 5;                // laps of the best window and of the rolling average
    double margin = 0.10;          // seconds a lap: differences within it count as the same
    double gap = 0.10;             // seconds a lap: the difference that laps needed should resolve
};

enum class VerdictWord { Reference, NotEnoughLaps, Faster, Slower, Equivalent, Inconclusive };

// faster or slower when Holm's adjusted p is below 0.05, else equivalent when the equivalence
// test's p is, else inconclusive.
VerdictWord WordOf(double pHolm, double pTost, double diff);

// "reference", "not enough laps", "faster", "slower", "equivalent", "inconclusive".
const char* VerdictText(VerdictWord word);

// The W consecutive clean laps with the lowest total time.
struct BestWindow {
    int firstLap = 0;
    int laps = 0;
    double totalTime = 0;
    double meanTime = 0;
    double avgSpeed = 0;  // mph over the stretch: W / sum(1 / speed)
};

// Seconds a lap gained over the run's clean laps (Theil-Sen; positive: it gets slower).
struct FallOff {
    double slope = 0;
    stats::Interval ci95;
};

// The verdict at equal tyre age: the common-slope fit of DriftVerdict.h, its p adjusted by Holm over
// every run that has a fit, and its word, found from these as the Welch verdict finds its own.
struct AdjustedVerdict {
    DriftFit fit;
    double pHolm = 1;
    VerdictWord verdict = VerdictWord::Inconclusive;
};

// A run's figures; a figure that does not exist (too few clean laps, no reference, the reference
// itself) is empty. No field is ever NaN.
struct RunVerdict {
    int run = 0;  // the run's number
    int cleanLaps = 0;
    std::optional<double> mean;           // seconds; at least 1 clean lap
    std::optional<double> sd;             // seconds; at least 2 clean laps
    std::optional<double> diff;           // mean minus the reference's mean; >0: slower
    std::optional<stats::Interval> ci95;  // of diff
    std::optional<double> df;             // Welch; none when the standard error is 0
    std::optional<double> p;              // Welch, two-sided
    std::optional<double> pHolm;          // p adjusted over every run that has one
    std::optional<double> pTost;          // equivalence within the margin
    std::optional<double> hlShift;        // Hodges-Lehmann shift, seconds
    VerdictWord verdict = VerdictWord::NotEnoughLaps;
    std::optional<int> lapsNeeded;            // total clean laps a run to resolve the gap
    std::optional<FallOff> fallOff;           // at least 3 clean laps
    std::optional<BestWindow> bestWindow;     // a stretch of `window` clean laps exists
    std::optional<AdjustedVerdict> adjusted;  // never for the reference
    std::string adjustedReason;               // why a run other than the reference has none
};

struct RecordVerdict {
    std::optional<int> reference;  // the reference's number; nothing when no run has 2 clean laps
    std::vector<RunVerdict> runs;  // in the order of the laps given (the selection's)
};

// The verdict of every run of `laps` (as CountedLapsOfSelection gives them; run numbers differ).
// Throws ArgumentError when settings.reference names no run held, for a margin or gap not above 0
// or a window below 1.
RecordVerdict ComputeVerdict(const std::vector<RunLaps>& laps, const AnalysisSettings& settings);
// The same for every run of the selection on a track of trackLength feet; throws ArithmeticError
// too when a lap time overflows.
RecordVerdict ComputeVerdict(const RunSelection& selection, Real trackLength, const AnalysisSettings& settings);
// The same for every run held on a track of trackLength feet; throws ArithmeticError too when a
// lap time overflows.
RecordVerdict ComputeVerdict(const TLapData& lapData, Real trackLength, const AnalysisSettings& settings);

// The best window of `window` consecutive lap numbers that are all clean (the earliest of equal
// totals); nothing when there is none.
std::optional<BestWindow> FindBestWindow(const std::vector<CountedLap>& laps, int window);

}  // namespace kestrion
