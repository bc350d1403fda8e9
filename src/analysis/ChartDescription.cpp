#include "analysis/ChartDescription.h"

#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

std::string Seconds(Extended value)
{
    return FormatFixed(value, 3, '.') + " s";
}

bool HoldsRuns(const TLapData& lapData)
{
    return lapData.Status != kStatusEmpty && lapData.RunCount > 0;
}

}  // namespace

std::string DescribeChart(const TLapData& lapData, Real trackLength, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden)
{
    const RecordStats stats = HoldsRuns(lapData) ? ComputeRunStats(lapData, trackLength) : RecordStats{};
    return DescribeChart(lapData, stats, viewName, hidden);
}

std::string DescribeChart(const TLapData& lapData, const RecordStats& stats, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden)
{
    std::string text = viewName + " chart";
    if (!HoldsRuns(lapData))
        return text + ", no lap data.";
    text += " of the track " + NameToUtf8(lapData.TrackName.View()) + ", " + std::to_string(stats.runs.size()) +
            (stats.runs.size() == 1 ? " run." : " runs.");
    for (const RunStats& run : stats.runs) {
        text += " Run " + std::to_string(run.run);
        const std::string driver = NameToUtf8(lapData.Driver(run.run).View());
        const std::string setup = NameToUtf8(lapData.Setup(run.run).View());
        if (!driver.empty())
            text += ", " + driver;
        if (!setup.empty())
            text += ", " + setup;
        if (hidden[run.run - 1]) {
            text += ": hidden.";
            continue;
        }
        if (!run.figures) {
            text += ": no laps.";
            continue;
        }
        const LapFigures& f = *run.figures;
        text += ": best lap " + std::to_string(f.bestLap) + " in " + Seconds(f.bestTime.Value()) + ", average " +
                Seconds(f.averageTime) + " over " + std::to_string(run.cleanLaps) +
                (run.cleanLaps == 1 ? " clean lap." : " clean laps.");
    }
    return text;
}

}  // namespace kestrion
