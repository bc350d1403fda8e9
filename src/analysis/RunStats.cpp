#include "analysis/RunStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/Statistics.h"
#include "charts/ChartFrame.h"
#include "lapdata/LapTime.h"

namespace kestrion {

using stats::Mean;
using stats::Median;
using stats::SampleDeviation;

namespace {

// t <= 1.07 x best, decided exactly: both products of a 40-bit significand and a 7-bit integer
// fit the 64-bit significand of the extended format, where 1.07 itself has no exact value.
bool IsClean(Real time, Real best)
{
    return time.Value() * 100.0L <= best.Value() * 107.0L;
}

RunStats StatsOfRun(const TLapData& lapData, int run, Real trackLength)
{
    RunStats stats;
    stats.run = run;
    const std::vector<CountedLap> laps = CountedLaps(lapData, run, trackLength);
    stats.laps = static_cast<int>(laps.size());

    const CountedLap* best = nullptr;
    std::vector<Extended> times;
    std::vector<Extended> speeds;
    for (const CountedLap& lap : laps) {
        if (!lap.clean)
            continue;
        if (best == nullptr || lap.time.Value() < best->time.Value())
            best = &lap;
        times.push_back(lap.time.Value());
        speeds.push_back(lap.speed.Value());
    }
    stats.cleanLaps = static_cast<int>(times.size());
    if (times.empty())
        return stats;

    LapFigures figures;
    figures.bestLap = best->lap;
    figures.bestTime = best->time;
    figures.bestSpeed = best->speed;
    figures.averageTime = Mean(times);
    figures.medianTime = Median(times);
    figures.stdevTime = SampleDeviation(times, figures.averageTime);
    figures.averageSpeed = Mean(speeds);
    stats.figures = figures;
    return stats;
}

}  // namespace

std::vector<CountedLap> CountedLaps(const TLapData& lapData, int run, Real trackLength)
{
    std::vector<CountedLap> laps;
    for (int lap = 2; lap <= LapsToDraw(lapData, run); ++lap) {
        const Real speed = lapData.Speed(lap, run);
        if (speed.Value() > 0.0L)
            laps.push_back({lap, LapTime(trackLength, speed), speed, false});
    }
    if (laps.empty())
        return laps;
    // The first of equally short laps is the best one.
    Real best = laps.front().time;
    for (const CountedLap& lap : laps) {
        if (lap.time.Value() < best.Value())
            best = lap.time;
    }
    for (CountedLap& lap : laps)
        lap.clean = IsClean(lap.time, best);
    return laps;
}

RecordStats ComputeRunStats(const TLapData& lapData, Real trackLength)
{
    RecordStats record;
    for (int run = 1; run <= RunsToDraw(lapData); ++run)
        record.runs.push_back(StatsOfRun(lapData, run, trackLength));

    const RunStats* best = nullptr;
    for (const RunStats& stats : record.runs) {
        if (stats.figures && (best == nullptr || stats.figures->averageTime < best->figures->averageTime))
            best = &stats;
    }
    if (best == nullptr)
        return record;
    record.bestRun = best->run;
    const Extended bestAverage = best->figures->averageTime;
    for (RunStats& stats : record.runs) {
        if (stats.figures)
            stats.figures->deltaToBest = stats.figures->averageTime - bestAverage;
    }
    return record;
}

std::string FormatFixed(Extended value, int decimals, char separator)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);  // "-0.000" from a tiny negative difference
    if (const auto point = text.find('.'); point != std::string::npos)
        text[point] = separator;
    return text;
}

}  // namespace kestrion
