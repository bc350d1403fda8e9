#pragma once

#include <optional>
#include <vector>

namespace kestrion {

// The turns of a lap, found from the speed along it.
//
// A turn runs from one peak of speed (the end of a straight) to the next and holds one corner: one
// slowest point. The speeds are first filled in where they are missing (linear between the known
// neighbours, round the lap) and smoothed with a circular moving average over about 1% of the lap.
// A dip counts as a corner when it drops below the lower of the two peaks beside it (round the lap)
// by at least kMinCornerDropMph, kMinCornerDropShare of the lap's speed range and kNoiseDrops
// times the spread of the noise left after smoothing; shallower dips are folded into their
// neighbour, shallowest first. Two slowest points
// closer than kMinCornerSpacing of the lap are one corner (the slower point stays). A turn is cut
// between two corners at the highest speed between them.
//
// The line always lies inside one turn. That turn is cut at the line: its part holding the corner
// keeps the turn, and the piece on the other side of the line, which holds no slowest point, goes
// with the neighbouring turn. So the first turn starts at the line, the last ends there, and the
// turns' times add up to the lap.

inline constexpr double kMinCornerDropMph = 1.5;
inline constexpr double kMinCornerDropShare = 0.03;
inline constexpr double kNoiseDrops = 8.0;
inline constexpr double kMinCornerSpacing = 0.04;
inline constexpr double kSmoothingShare = 0.01;

// The boundaries of the turns of a lap, from 0 to L, found from the speed along the lap.
// grid: the positions x_g = (g + 0.5)·L/G, in order; speed: the mean speed at each (mph), nothing
// where no lap gives one. Returns 0, b_1, ..., L: one segment per corner, each holding exactly
// one speed minimum (the corner's slowest point), split where the speed peaks between two corners
// (the end of the straight). With no corner found (a flat profile, too few points): {0, L}.
// Throws std::invalid_argument when grid and speed differ in size.
std::vector<double> TurnBoundaries(const std::vector<double>& grid, const std::vector<std::optional<double>>& speed,
                                   double length);

}  // namespace kestrion
