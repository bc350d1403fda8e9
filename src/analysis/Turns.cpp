#include "analysis/Turns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace kestrion {

namespace {

// How far forward round a lap of the given length `to` lies from `from`, in [0, length).
double Ahead(double from, double to, double length)
{
    const double d = to - from;
    return d < 0 ? d + length : d;
}

// The speed at every grid point, missing ones (and values that are not numbers) linear between
// the nearest known ones round the lap. Nothing when fewer than two are known: no shape to find.
std::optional<std::vector<double>> Filled(const std::vector<double>& grid,
                                          const std::vector<std::optional<double>>& speed, double length)
{
    const std::size_t n = speed.size();
    std::vector<std::size_t> known;
    for (std::size_t g = 0; g < n; ++g) {
        if (speed[g] && std::isfinite(*speed[g]))
            known.push_back(g);
    }
    if (known.size() < 2)
        return std::nullopt;
    std::vector<double> out(n);
    for (std::size_t k = 0; k < known.size(); ++k) {
        const std::size_t a = known[k];
        const std::size_t b = known[(k + 1) % known.size()];
        const double from = *speed[a];
        const double to = *speed[b];
        const double span = Ahead(grid[a], grid[b], length);
        out[a] = from;
        for (std::size_t j = (a + 1) % n; j != b; j = (j + 1) % n)
            out[j] = span > 0 ? from + (to - from) * Ahead(grid[a], grid[j], length) / span : from;
    }
    return out;
}

// The half width h of the moving average: 2h + 1 points cover about kSmoothingShare of the lap.
std::size_t SmoothingHalfWidth(std::size_t n)
{
    const auto wanted = static_cast<std::size_t>(std::lround(kSmoothingShare * static_cast<double>(n) / 2));
    return std::min(wanted, (n - 1) / 2);
}

// A circular moving average over 2h + 1 points. Every window is summed afresh in the same order,
// so a stretch of equal speeds stays exactly equal and makes no false peaks.
std::vector<double> Smoothed(const std::vector<double>& v, std::size_t h)
{
    const std::size_t n = v.size();
    std::vector<double> out(n);
    for (std::size_t g = 0; g < n; ++g) {
        double sum = 0;
        for (std::size_t j = g + n - h; j <= g + n + h; ++j)
            sum += v[j % n];
        out[g] = sum / static_cast<double>(2 * h + 1);
    }
    return out;
}

// The spread of the noise the smoothing leaves: the speeds' scatter about their moving average (a
// standard deviation from the median distance, so that the corners' own shape hardly counts),
// shrunk as an average of 2h + 1 points shrinks it.
double NoiseLeft(const std::vector<double>& speeds, const std::vector<double>& smooth, std::size_t h)
{
    std::vector<double> off(speeds.size());
    for (std::size_t g = 0; g < speeds.size(); ++g)
        off[g] = std::abs(speeds[g] - smooth[g]);
    const auto middle = off.begin() + static_cast<std::ptrdiff_t>(off.size() / 2);
    std::nth_element(off.begin(), middle, off.end());
    return 1.4826 * *middle / std::sqrt(static_cast<double>(2 * h + 1));
}

struct Extremum {
    std::size_t index = 0;  // the grid point; the middle of a stretch of equal speeds
    double value = 0;
    bool low = false;  // a slowest point; otherwise a peak
};

// The peaks and slowest points of a circular series in circular order, alternating. Empty when
// the series is flat.
std::vector<Extremum> CircularExtrema(const std::vector<double>& v)
{
    const std::size_t n = v.size();
    // Start where the value changes, so that no stretch of equal values is cut in two.
    std::size_t start = 0;
    while (start < n && v[start] == v[(start + n - 1) % n])
        ++start;
    if (start == n)
        return {};
    struct Run {
        std::size_t first;
        std::size_t count;
        double value;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < n; ++k) {
        const double value = v[(start + k) % n];
        if (runs.empty() || runs.back().value != value)
            runs.push_back({k, 0, value});
        ++runs.back().count;
    }
    std::vector<Extremum> extrema;
    const std::size_t r = runs.size();
    for (std::size_t k = 0; k < r; ++k) {
        const double before = runs[(k + r - 1) % r].value;
        const double after = runs[(k + 1) % r].value;
        const double value = runs[k].value;
        const std::size_t middle = (start + runs[k].first + (runs[k].count - 1) / 2) % n;
        if (value < before && value < after)
            extrema.push_back({middle, value, true});
        else if (value > before && value > after)
            extrema.push_back({middle, value, false});
    }
    return extrema;
}

std::size_t Lows(const std::vector<Extremum>& extrema)
{
    return static_cast<std::size_t>(
        std::count_if(extrema.begin(), extrema.end(), [](const Extremum& e) { return e.low; }));
}

// Removes the extrema at two neighbouring places of the circular list.
void RemovePair(std::vector<Extremum>& extrema, std::size_t a, std::size_t b)
{
    extrema.erase(extrema.begin() + static_cast<std::ptrdiff_t>(std::max(a, b)));
    extrema.erase(extrema.begin() + static_cast<std::ptrdiff_t>(std::min(a, b)));
}

// Folds every dip that drops less than `threshold` below the lower peak beside it into its
// neighbour, the shallowest first: the dip goes, and so does that lower peak, so the list keeps
// alternating and each peak left is the highest point between its two slowest points.
void DropShallowDips(std::vector<Extremum>& extrema, double threshold)
{
    while (Lows(extrema) >= 2) {
        const std::size_t n = extrema.size();
        std::size_t shallowest = n;
        double least = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (!extrema[k].low)
                continue;
            const double drop = std::min(extrema[(k + n - 1) % n].value, extrema[(k + 1) % n].value) - extrema[k].value;
            if (shallowest == n || drop < least) {
                shallowest = k;
                least = drop;
            }
        }
        if (least >= threshold)
            return;
        const std::size_t before = (shallowest + n - 1) % n;
        const std::size_t after = (shallowest + 1) % n;
        RemovePair(extrema, shallowest, extrema[before].value < extrema[after].value ? before : after);
    }
}

// Joins two slowest points closer than `spacing` round the lap into one corner, the closest pair
// first: the faster of the two goes, with the peak between them.
void JoinCloseCorners(std::vector<Extremum>& extrema, const std::vector<double>& grid, double length, double spacing)
{
    while (Lows(extrema) >= 2) {
        const std::size_t n = extrema.size();
        std::size_t closest = n;
        double least = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (!extrema[k].low)
                continue;
            const double gap = Ahead(grid[extrema[k].index], grid[extrema[(k + 2) % n].index], length);
            if (closest == n || gap < least) {
                closest = k;
                least = gap;
            }
        }
        if (least >= spacing)
            return;
        const std::size_t next = (closest + 2) % n;
        const std::size_t faster = extrema[closest].value > extrema[next].value ? closest : next;
        RemovePair(extrema, (closest + 1) % n, faster);
    }
}

}  // namespace

std::vector<double> TurnBoundaries(const std::vector<double>& grid, const std::vector<std::optional<double>>& speed,
                                   double length)
{
    if (grid.size() != speed.size())
        throw std::invalid_argument("the speed along the lap needs one value (or none) per grid point");
    const std::vector<double> whole = {0.0, length};
    if (grid.size() < 3 || !(length > 0))
        return whole;
    const auto filled = Filled(grid, speed, length);
    if (!filled)
        return whole;
    const std::size_t h = SmoothingHalfWidth(filled->size());
    const std::vector<double> smooth = Smoothed(*filled, h);
    const auto [lowest, highest] = std::minmax_element(smooth.begin(), smooth.end());
    const double threshold = std::max(
        {kMinCornerDropMph, kMinCornerDropShare * (*highest - *lowest), kNoiseDrops * NoiseLeft(*filled, smooth, h)});

    std::vector<Extremum> extrema = CircularExtrema(smooth);
    DropShallowDips(extrema, threshold);
    JoinCloseCorners(extrema, grid, length, kMinCornerSpacing * length);
    if (Lows(extrema) < 2)
        return whole;

    // Along the lap from the line: peaks and slowest points alternate. The turn holding the line
    // loses the peak on the side of the line without its slowest point: the line bounds it there.
    std::sort(extrema.begin(), extrema.end(), [](const Extremum& a, const Extremum& b) { return a.index < b.index; });
    std::vector<double> peaks;
    for (const Extremum& e : extrema) {
        if (!e.low)
            peaks.push_back(grid[e.index]);
    }
    if (extrema.front().low)
        peaks.pop_back();
    else
        peaks.erase(peaks.begin());
    std::vector<double> boundaries = {0.0};
    boundaries.insert(boundaries.end(), peaks.begin(), peaks.end());
    boundaries.push_back(length);
    return boundaries;
}

}  // namespace kestrion
