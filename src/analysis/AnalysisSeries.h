#pragma once

#include <optional>
#include <vector>

#include "analysis/CountedLaps.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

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
std::vector<RollingMean> RollingMeans(const std::vector<CountedLap>& laps, int window);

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

}  // namespace kestrion
