#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrion {

// Where on the track a lap's time goes, from a run's position samples alone (15 a second).
//
// The samples are the positions p_0, p_1, ... in driving order at t_i = i/15 s, on a lap of
// lapUnits units (L). Positions are clamped to L (P_i = min(p_i, L)); a fall (p_i < p_{i-1}, on
// the unclamped values) ends a lap, as the import does. A fall is a line crossing when
// P_{i-1} - P_i >= L/2; any other fall is a roll-back. Lap k holds the samples from the one at
// fall k-1 (sample 0 for lap 1) to the one before fall k. Only laps from 2 on whose two end falls
// are line crossings have a path. Arithmetic in doubles, left to right as written.

inline constexpr double kSamplesPerSecond = 15.0;

// The path of one lap: (position, time) points from (0, start crossing) through every sample of
// the lap to (L, end crossing). Positions never fall within a lap.
struct LapPath {
    int lap = 0;        // the lap's number, as the import numbers the laps
    double length = 0;  // L
    std::vector<double> positions;
    std::vector<double> times;

    double Start() const { return times.front(); }
    double End() const { return times.back(); }
    // The lap's traced time: end crossing minus start crossing.
    double TracedTime() const { return End() - Start(); }
    // T(x): for 0 <= x < L the earliest time at which the path, linear between its points, reaches
    // x; T(L) is the end crossing.
    double TimeAt(double x) const;
    // tau(x) = T(x) - start crossing: the time into the lap at x.
    double ElapsedAt(double x) const { return TimeAt(x) - Start(); }
    // The speed in mph of the earliest path segment with P_a <= x < P_b (at x = L the last with
    // P_a < P_b): (P_b - P_a)/L x trackLength / (t_b - t_a) x 3600/5280. None where no segment
    // moves.
    std::optional<double> SpeedAt(double x, double trackLengthFeet) const;
};

// The crossing time of the fall at step i (1 <= i < samples): t_{i-1} + f/15 with
// f = (L - P_{i-1}) / (P_i + L - P_{i-1}), f = 0 when that denominator is 0.
double CrossingTime(std::span<const std::uint32_t> samples, std::size_t i, double length);

// The paths of every lap of the samples that has one, in lap order.
std::vector<LapPath> LapPaths(std::span<const std::uint32_t> samples, std::int32_t lapUnits);

// The grid of G points along the lap: x_g = (g + 0.5)·L/G.
std::vector<double> TraceGrid(double length, int points);

// The boundaries of N equal sectors: s·L/N for s = 0 ... N.
std::vector<double> SectorBoundaries(double length, int sectors);

// The time of each segment of the lap between consecutive boundaries: T at its end minus T at its
// start. They add up to the traced lap time, to rounding, when the boundaries run from 0 to L.
std::vector<double> SegmentTimes(const LapPath& lap, const std::vector<double>& boundaries);

}  // namespace kestrion
