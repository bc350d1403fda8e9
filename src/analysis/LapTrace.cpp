/*
 * Rebuilds laps from position samples taken at a fixed rate, then answers questions about time and
 * speed at a place on the track. A drop in position marks the end of a lap, and the line crossing
 * is interpolated between the two samples around it. Each lap becomes parallel lists of positions
 * and times that run from 0 to the full length, which the lookups search and interpolate. Those
 * lookups depend on the positions never decreasing.
 */
#include "analysis/LapTrace.h"

#include <algorithm>

namespace kestrion {

namespace {

// Samples beyond the lap length count as being at the line, which keeps positions within 0 to
// length.
double Clamped(std::uint32_t p, double length)
{
    return std::min(static_cast<double>(p), length);
}

}  // namespace

// Needs i of at least 1. With length 1000 and samples 900 then 300, the car covers 100 of 400
// units before the line, so the crossing lies a quarter of the way through the step. The
// denominator is 0 only for a step from the full length to 0, which counts as crossing at its
// start.
double CrossingTime(std::span<const std::uint32_t> samples, std::size_t i, double length)
{
    const double before = Clamped(samples[i - 1], length);
    const double after = Clamped(samples[i], length);
    const double denominator = after + length - before;
    const double f = denominator == 0 ? 0.0 : (length - before) / denominator;
    return static_cast<double>(i - 1) / kSamplesPerSecond + f / kSamplesPerSecond;
}

std::vector<LapPath> LapPaths(std::span<const std::uint32_t> samples, std::int32_t lapUnits)
{
    std::vector<LapPath> paths;
    const auto length = static_cast<double>(lapUnits);
    if (lapUnits <= 0)
        return paths;
    // The step of every fall, in order: fall k ends lap k.
    std::vector<std::size_t> falls;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] < samples[i - 1])
            falls.push_back(i);
    }
    // A smaller fall is no crossing, yet it still advances the lap number; the laps on both sides
    // of it get no path.
    const auto crossing = [&](std::size_t i) {
        return Clamped(samples[i - 1], length) - Clamped(samples[i], length) >= length / 2;
    };
    // Starts at the second fall because a path needs a crossing at both ends, so lap 1 never gets
    // one.
    for (std::size_t k = 1; k < falls.size(); ++k) {
        const std::size_t from = falls[k - 1];
        const std::size_t to = falls[k];
        if (!crossing(from) || !crossing(to))
            continue;
        LapPath path;
        path.lap = static_cast<int>(k) + 1;
        path.length = length;
        path.positions.reserve(to - from + 2);
        path.times.reserve(to - from + 2);
        path.positions.push_back(0.0);
        path.times.push_back(CrossingTime(samples, from, length));
        for (std::size_t j = from; j < to; ++j) {
            path.positions.push_back(Clamped(samples[j], length));
            path.times.push_back(static_cast<double>(j) / kSamplesPerSecond);
        }
        path.positions.push_back(length);
        // The next lap starts from the same CrossingTime, so adjoining laps meet without a gap.
        path.times.push_back(CrossingTime(samples, to, length));
        paths.push_back(std::move(path));
    }
    return paths;
}

double LapPath::TimeAt(double x) const
{
    if (x >= length)
        return End();
    // Positions never fall within a lap: the first point at or past x is where the path reaches it.
    const auto at = std::lower_bound(positions.begin(), positions.end(), x);
    // The last position equals length and x is below it, so a point is always found.
    const auto b = static_cast<std::size_t>(at - positions.begin());
    if (b == 0 || positions[b] == x)
        return times[b];
    const std::size_t a = b - 1;
    return times[a] + (x - positions[a]) * (times[b] - times[a]) / (positions[b] - positions[a]);
}

std::optional<double> LapPath::SpeedAt(double x, double trackLengthFeet) const
{
    std::optional<std::size_t> segment;
    if (x >= length) {
        // Clamped samples can repeat the full length at the end, so this steps back to the last
        // segment that still advances.
        for (std::size_t a = positions.size() - 1; a-- > 0;) {
            if (positions[a] < positions[a + 1]) {
                segment = a;
                break;
            }
        }
    } else {
        // The earliest segment with P_a <= x < P_b: past the last point at or before x.
        const auto after = std::upper_bound(positions.begin(), positions.end(), x);
        if (after != positions.begin() && after != positions.end())
            segment = static_cast<std::size_t>(after - positions.begin()) - 1;
    }
    if (!segment)
        return std::nullopt;
    const std::size_t a = *segment;
    const std::size_t b = a + 1;
    // Feet per second to mph: a hundredth of a 13200-foot lap in 1 s is 132 feet per second, or 90
    // mph.
    return (positions[b] - positions[a]) / length * trackLengthFeet / (times[b] - times[a]) * 3600.0 / 5280.0;
}

std::vector<double> TraceGrid(double length, int points)
{
    std::vector<double> grid;
    grid.reserve(static_cast<std::size_t>(std::max(points, 0)));
    // Points sit mid-cell: length 1000 with 4 points gives 125, 375, 625 and 875.
    for (int g = 0; g < points; ++g)
        grid.push_back((g + 0.5) * length / points);
    return grid;
}

std::vector<double> SectorBoundaries(double length, int sectors)
{
    std::vector<double> boundaries;
    // Gives sectors + 1 values including both ends, or none when sectors is not positive.
    for (int s = 0; s <= sectors && sectors > 0; ++s)
        boundaries.push_back(s * length / sectors);
    return boundaries;
}

// Neighbouring segments share a boundary time, so over boundaries from 0 to the length the times
// add up to the lap time, apart from rounding.
std::vector<double> SegmentTimes(const LapPath& lap, const std::vector<double>& boundaries)
{
    std::vector<double> times;
    for (std::size_t s = 1; s < boundaries.size(); ++s)
        times.push_back(lap.TimeAt(boundaries[s]) - lap.TimeAt(boundaries[s - 1]));
    return times;
}

}  // namespace kestrion
