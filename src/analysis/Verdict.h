#pragma once

#include <optional>
#include <vector>

#include "analysis/RunStats.h"
#include "analysis/Statistics.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Which setup is faster, and how sure: every run against a reference run, on the clean laps of
// RunStats.h (lap times in seconds).

struct VerdictOptions {
    std::optional<int> reference;  // a run number; nothing: the lowest clean mean among runs with 2
    double margin = 0.10;          // seconds a lap: differences within it count as the same
    double gap = 0.10;             // seconds a lap: the difference that laps needed should resolve
    int window = 5;                // laps of the best window
};

enum class VerdictWord { Reference, NotEnoughLaps, Faster, Slower, Equivalent, Inconclusive };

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

// A run's figures; a figure that does not exist (too few clean laps, no reference, the reference
// itself) is empty. No field is ever NaN.
struct RunVerdict {
    int run = 0;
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
    std::optional<int> lapsNeeded;         // total clean laps a run to resolve the gap
    std::optional<FallOff> fallOff;        // at least 3 clean laps
    std::optional<BestWindow> bestWindow;  // a stretch of `window` clean laps exists
};

struct RecordVerdict {
    std::optional<int> reference;  // nothing when no run has 2 clean laps
    std::vector<RunVerdict> runs;  // runs 1 to RunCount (at most 10), in order
};

// The clean and other counted laps of every run, as CountedLaps gives them; runs[i] is run i + 1.
struct RecordLaps {
    std::vector<std::vector<CountedLap>> runs;
};

// Returns the counted laps of every run held on a track of trackLength feet. Throws
// ArithmeticError when a lap time overflows.
RecordLaps CollectLaps(const TLapData& lapData, Real trackLength);

// The verdict of every run. Throws std::out_of_range when options.reference names no run held,
// std::invalid_argument for a margin or gap not above 0 or a window below 1.
RecordVerdict ComputeVerdict(const RecordLaps& laps, const VerdictOptions& options);
RecordVerdict ComputeVerdict(const TLapData& lapData, Real trackLength, const VerdictOptions& options);

// The best window of `window` consecutive lap numbers that are all clean (the earliest of equal
// totals); nothing when there is none.
std::optional<BestWindow> FindBestWindow(const std::vector<CountedLap>& laps, int window);

}  // namespace kestrion
