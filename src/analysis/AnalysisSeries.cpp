/*
 * Turns lap times into the figures behind the lap views: converted speeds, rolling means and box
 * summaries. BoxOf sorts its own copy of the values before it calls QuantileType7, which relies on
 * ascending order. The functions keep no state between calls.
 */
#include "analysis/AnalysisSeries.h"

#include <algorithm>
#include <cmath>

namespace kestrion {

Extended SpeedInUnits(Extended mph, SpeedUnits units)
{
    return units == SpeedUnits::Kmh ? mph * kKmhPerMph : mph;
}

std::vector<RollingMean> RollingMeans(const std::vector<CountedLap>& laps, int window)
{
    std::vector<RollingMean> means;
    if (window < 1)
        return means;
    const auto w = static_cast<std::size_t>(window);
    std::size_t runStart = 0;  // first index of the current stretch of consecutive clean laps
    for (std::size_t i = 0; i < laps.size(); ++i) {
        if (!laps[i].clean) {
            runStart = i + 1;
            continue;
        }
        // A gap in the lap numbers starts a new stretch at this lap. With a window of 2, clean
        // laps 3, 4, 5, 7, 8 give means at 4, 5 and 8. Testing i > runStart first keeps laps[i -
        // 1] inside the stretch, and inside the vector when i is 0.
        if (i > runStart && laps[i].lap != laps[i - 1].lap + 1)
            runStart = i;
        if (i + 1 - runStart < w)
            continue;
        Extended sum = 0;
        for (std::size_t k = i + 1 - w; k <= i; ++k)
            sum += laps[k].time.Value();
        means.push_back({laps[i].lap, sum / static_cast<Extended>(w)});
    }
    return means;
}

Extended QuantileType7(const std::vector<Extended>& sorted, Extended p)
{
    const Extended h = static_cast<Extended>(sorted.size() - 1) * p;
    const auto low = static_cast<std::size_t>(std::floor(h));
    // At p = 1, or with a single value, there is no upper neighbour to interpolate towards.
    if (low + 1 >= sorted.size())
        return sorted.back();
    // For 10, 20, 30, 40 and p = 0.25, h is 0.75 and the result 17.5.
    return sorted[low] + (h - static_cast<Extended>(low)) * (sorted[low + 1] - sorted[low]);
}

std::optional<BoxSummary> BoxOf(std::vector<Extended> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    BoxSummary box;
    box.q1 = QuantileType7(values, 0.25L);
    box.median = QuantileType7(values, 0.5L);
    box.q3 = QuantileType7(values, 0.75L);
    const Extended reach = 1.5L * (box.q3 - box.q1);
    const Extended lowFence = box.q1 - reach;
    const Extended highFence = box.q3 + reach;
    bool anyInside = false;
    for (const Extended v : values) {
        if (v < lowFence || v > highFence) {
            box.outliers.push_back(v);
            continue;
        }
        // Values come in ascending order, so the first one inside the fences is the low whisker
        // and the last one the high.
        if (!anyInside)
            box.whiskerLow = v;
        box.whiskerHigh = v;
        anyInside = true;
    }
    return box;
}

}  // namespace kestrion
