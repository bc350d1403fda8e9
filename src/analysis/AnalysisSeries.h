#pragma once

#include <optional>
#include <vector>

#include "analysis/Verdict.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// One lap of a run that counts (lap 2 on, with a speed above 0), clean or not as the run
// statistics mark it, with its time and speed as extended values for the charts.
struct SeriesLap {
    int lap = 0;
    Extended time = 0;   // seconds, the lap-time chart's value
    Extended speed = 0;  // mph, as stored
    bool clean = false;
};

struct RunLaps {
    int run = 0;
    std::vector<SeriesLap> laps;  // in lap order
};

// Returns the laps that count of runs 1 to RunCount (limited to 0..10), a run without any keeping
// an empty list. Throws ArithmeticError when a lap time overflows, as the lap-time chart does.
std::vector<RunLaps> CountedLapsOfRecord(const TLapData& lapData, Real trackLength);
// The same from the laps the verdict was computed on.
std::vector<RunLaps> RunLapsOf(const RecordLaps& record);

enum class SpeedUnits { Mph, Kmh };

inline constexpr Extended kKmhPerMph = 1.609344L;

// Returns a speed given in mph in the units asked for.
Extended SpeedInUnits(Extended mph, SpeedUnits units);

// The mean time of the W laps that end at `lap`, for every lap that ends W consecutive clean laps
// (consecutive lap numbers: a lap that does not count or is not clean breaks the stretch).
struct RollingMean {
    int lap = 0;
    Extended mean = 0;
};
std::vector<RollingMean> RollingMeans(const std::vector<SeriesLap>& laps, int window);

// The value at fraction p (0..1) of sorted values, interpolated linearly between order
// statistics at position (n - 1) * p counted from 0. Values must not be empty.
Extended QuantileType7(const std::vector<Extended>& sorted, Extended p);

// A box of a box plot: quartiles of type 7, whiskers at the most extreme values within
// [Q1 - 1.5 IQR, Q3 + 1.5 IQR] (inside the box when the data put them there), the values outside
// as outliers, ascending.
struct BoxSummary {
    Extended q1 = 0;
    Extended median = 0;
    Extended q3 = 0;
    Extended whiskerLow = 0;
    Extended whiskerHigh = 0;
    std::vector<Extended> outliers;
};

// Returns the box of these values (any order); nothing for no values.
std::optional<BoxSummary> BoxOf(std::vector<Extended> values);

// The clean laps' times of a run, in lap order.
std::vector<Extended> CleanTimes(const std::vector<SeriesLap>& laps);

}  // namespace kestrion
