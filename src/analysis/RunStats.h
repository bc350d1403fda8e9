#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/CountedLaps.h"
#include "analysis/RunSelection.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// The best lap and the clean laps' figures of a run that has at least one clean lap.
struct LapFigures {
    int bestLap = 0;
    Real bestTime;
    Real bestSpeed;
    Extended averageTime = 0;
    Extended medianTime = 0;
    Extended stdevTime = 0;     // n - 1 in the denominator; 0 for a single clean lap
    Extended averageSpeed = 0;  // mean of the clean laps' speeds
    Extended deltaToBest = 0;   // averageTime minus the best run's averageTime
};

struct RunStats {
    int run = 0;   // the run's number
    int laps = 0;  // laps that count
    int cleanLaps = 0;
    std::optional<LapFigures> figures;  // nothing when no lap is clean
};

struct RecordStats {
    std::vector<RunStats> runs;  // the runs in the order of their laps (the selection's)
    std::optional<int> bestRun;  // the number of the lowest clean average; the first of equal ones
};

// Returns the statistics of every run of `laps` (CountedLapsOfSelection), each taken over its
// clean laps.
RecordStats ComputeRunStats(const std::vector<RunLaps>& laps);
// The same for every run of the selection on a track of trackLength feet. Throws ArithmeticError
// when a lap time overflows.
RecordStats ComputeRunStats(const RunSelection& selection, Real trackLength);
// The same for every run held (RunCount limited to 0..10) on a track of trackLength feet. Throws
// ArithmeticError when a lap time overflows, as the lap-time chart does.
RecordStats ComputeRunStats(const TLapData& lapData, Real trackLength);

// Returns value with exactly `decimals` digits after the separator, rounded to nearest (ties to
// even on the double nearest the value), "-" sign only for a value that stays nonzero.
std::string FormatFixed(Extended value, int decimals, char separator);

}  // namespace kestrion
