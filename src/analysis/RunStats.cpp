/*
 * Reduces each run's counted laps to figures over its clean laps, and formats numbers for display.
 * The overloads for a selection and for a record first make counted laps and hand them to the
 * first ComputeRunStats. That one works in two passes, because deltaToBest needs the lowest
 * average of all the runs before it can be filled in for one of them.
 */
#include "analysis/RunStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/Statistics.h"

namespace kestrion {

using stats::Mean;
using stats::Median;
using stats::SampleDeviation;

namespace {

RunStats StatsOfRun(const RunLaps& run)
{
    RunStats stats;
    stats.run = run.run;
    const std::vector<CountedLap>& laps = run.laps;
    stats.laps = static_cast<int>(laps.size());

    const CountedLap* best = nullptr;
    std::vector<Extended> speeds;
    for (const CountedLap& lap : laps) {
        if (!lap.clean)
            continue;
        // Strictly lower, so of equal times the lap that comes first stays the best.
        if (best == nullptr || lap.time.Value() < best->time.Value())
            best = &lap;
        speeds.push_back(lap.speed.Value());
    }
    const std::vector<Extended> times = CleanTimes(laps);
    stats.cleanLaps = static_cast<int>(times.size());
    // Mean and Median need at least one value and best is null without a clean lap, so figures
    // stays empty here.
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

RecordStats ComputeRunStats(const std::vector<RunLaps>& laps)
{
    RecordStats record;
    for (const RunLaps& run : laps)
        record.runs.push_back(StatsOfRun(run));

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
        // Averages of 45.2 and 45.5 s give 0 for the best run and 0.3 for the other.
        if (stats.figures)
            stats.figures->deltaToBest = stats.figures->averageTime - bestAverage;
    }
    return record;
}

RecordStats ComputeRunStats(const RunSelection& selection, Real trackLength)
{
    return ComputeRunStats(CountedLapsOfSelection(selection, trackLength));
}

RecordStats ComputeRunStats(const TLapData& lapData, Real trackLength)
{
    return ComputeRunStats(CountedLapsOfRecord(lapData, trackLength));
}

std::string FormatFixed(Extended value, int decimals, char separator)
{
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // This has to run before the separator is put in, because the test knows only '.': "-0,000"
    // would keep its sign. A text with another digit, such as "-0.001", is left alone.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);  // "-0.000" from a tiny negative difference
    if (const auto point = text.find('.'); point != std::string::npos)
        text[point] = separator;
    return text;
}

}  // namespace kestrion
