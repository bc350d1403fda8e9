#pragma once

#include <vector>

#include "analysis/RunSelection.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// The laps of a run that count are laps 2 to LapCount with a speed above 0 (lap 1 runs up to the
// first crossing of the line); a lap's time is the lap time of the lap-time chart.
// A lap is clean when the user did not leave it out and its time is at most 107% of the best of
// the laps not left out. Every figure of the analysis
// (run statistics, verdict, charts) is taken over the laps as CountedLaps marks them.

struct CountedLap {
    int lap = 0;
    Real time;   // seconds
    Real speed;  // mph
    bool clean = false;
    bool excluded = false;  // left out by the user: never clean
};

// The laps that count of one run, in lap order.
struct RunLaps {
    int run = 0;  // the run's number (SelectedRun::number)
    std::vector<CountedLap> laps;
};

// Returns the laps of `run` that count, in lap order, each marked clean or not. A run has no
// clean lap only when every lap that counts is left out or its best time is not above 0 (a track
// table with a length below 0). Throws ArithmeticError when a lap time overflows, as the lap-time
// chart does.
std::vector<CountedLap> CountedLaps(const SelectedRun& run, Real trackLength);
// The same for run 1..10 of a lap data record.
std::vector<CountedLap> CountedLaps(const TLapData& lapData, int run, Real trackLength);

// Returns the laps that count of every run of the selection, in its order, a run without any
// keeping an empty list. Throws ArithmeticError when a lap time overflows.
std::vector<RunLaps> CountedLapsOfSelection(const RunSelection& selection, Real trackLength);
// The same for runs 1 to RunCount (limited to 0..10) of a lap data record.
std::vector<RunLaps> CountedLapsOfRecord(const TLapData& lapData, Real trackLength);

// The clean laps' times of a run, in lap order.
std::vector<Extended> CleanTimes(const std::vector<CountedLap>& laps);

}  // namespace kestrion
