#pragma once

#include <array>
#include <cstdint>

#include "charts/Canvas.h"
#include "lapdata/LapTime.h"
#include "lapdata/Real.h"

namespace kestrion {

// The plot area in pixels.
inline constexpr int kPlotWidth = 600;
inline constexpr int kPlotHeight = 450;

// Computed coordinates are clamped to this magnitude before they become ints. The canvas clips
// to the plot area anyway; the clamp only keeps far-away points (a lap of 0.01 mph, a scale built
// on an enormous lap time) from overflowing an int.
inline constexpr int kCoordinateLimit = 1'000'000;

// Returns the horizontal distance between two lap columns for `maxLaps` columns: the largest
// integer not above 600 / (maxLaps + 1). A negative count is taken as 0.
int LapStep(int maxLaps);

// Rounds to the nearest integer, a half to the even neighbour, whatever the floating-point
// rounding mode. Returns NaN and infinities unchanged.
Extended RoundHalfEven(Extended value);

// Returns RoundHalfEven(value) clamped to +-kCoordinateLimit as an int. Throws ArithmeticError
// on NaN.
int ToPixel(Extended value);

// The four corners of the lap marker at (x, y): three sides of a box around it, open at the top.
std::array<Point, 4> LapMarker(int x, int y);

// The speeds at the top and bottom edge of the speed chart, as stored.
struct SpeedScale {
    Real hi;
    Real lo;
};

// Returns hi = MaxSpeed + 5 stored as a Real and lo = hi - 45 stored as a Real. Cannot overflow:
// near the largest Real, 5 and 45 lie far below the last place and round away.
SpeedScale ComputeSpeedScale(Real maxSpeed);

// True when a lap speed gets a point in the speed chart (s > 0 and s > lo); otherwise its line
// drops to the bottom edge.
bool HasSpeedPoint(Real speed, Real scaleLo);

// Returns the y of a speed in the speed chart: Round(450 - (s - lo) * 10), clamped.
int SpeedPointY(Real speed, Real scaleLo);

// Returns the whole number of seconds at the top of the lap-time chart: the shortest lap time cut
// to tenths, rounded up to a whole second, plus 4. Throws ArithmeticError when the lap time is
// too large for a whole number of tenths of a second.
std::int64_t TimeScaleTop(Real minLapTime);

// Returns TimeScaleTop(minLapTime) stored as a Real: the TimeScaleHi of the lap-time chart.
Real TimeScaleHiOf(Real minLapTime);

// Returns the y of a lap time in the lap-time chart: Round((hi - t) * 45), clamped.
int TimePointY(Real lapTime, Real scaleHi);

// Returns the y at which a run's lap-time line starts, from the time of its lap 1:
// Round((t1 - hi) * 45), clamped. The difference is reversed against TimePointY on purpose: a
// first lap faster than the top of the scale starts above the plot area.
int TimeStartY(Real firstLapTime, Real scaleHi);

}  // namespace kestrion
