/*
 * Puts the chart into words as one line of text: view, track, number of runs, then a sentence for
 * each run. The overloads form a chain: a lap data record first gets its statistics, then becomes
 * a selection, and the last overload writes the text from both.
 */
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
    // A record without runs skips the computation; its empty selection then ends the text at "no
    // lap data".
    const RecordStats stats = HoldsRuns(lapData) ? ComputeRunStats(lapData, trackLength) : RecordStats{};
    return DescribeChart(lapData, stats, viewName, hidden);
}

std::string DescribeChart(const TLapData& lapData, const RecordStats& stats, const std::string& viewName,
                          const std::array<bool, kMaxRuns>& hidden)
{
    return DescribeChart(HoldsRuns(lapData) ? SelectionOfLapData(lapData) : RunSelection{}, stats, viewName, hidden);
}

std::string DescribeChart(const RunSelection& selection, const RecordStats& stats, const std::string& viewName,
                          const ByPlace<bool>& hidden)
{
    std::string text = viewName + " chart";
    if (selection.runs.empty())
        return text + ", no lap data.";
    text += " of the track " + NameToUtf8(selection.track) + ", " + std::to_string(stats.runs.size()) +
            (stats.runs.size() == 1 ? " run." : " runs.");
    // The statistics drive the loop, and the selection is only looked up for names and place. A
    // run it does not contain still gets its tag and figures, without driver or setup.
    for (const RunStats& run : stats.runs) {
        text += " " + RunTagCapital(selection.source, run.run);
        const int place = selection.PlaceOf(run.run);
        const SelectedRun* selected = selection.Find(run.run);
        const std::string driver = selected != nullptr ? NameToUtf8(selected->driver) : std::string();
        const std::string setup = selected != nullptr ? NameToUtf8(selected->setup) : std::string();
        if (!driver.empty())
            text += ", " + driver;
        if (!setup.empty())
            text += ", " + setup;
        // The flags go by place, not run number, and a negative place must be ruled out before the
        // cast makes it a huge index. This test precedes the one for figures, so a hidden run
        // without laps reads "hidden".
        if (place >= 0 && hidden[static_cast<std::size_t>(place)]) {
            text += ": hidden.";
            continue;
        }
        if (!run.figures) {
            text += ": no laps.";
            continue;
        }
        const LapFigures& f = *run.figures;
        // Gives, for example, ": best lap 7 in 30.125 s, average 30.480 s over 12 clean laps."
        text += ": best lap " + std::to_string(f.bestLap) + " in " + Seconds(f.bestTime.Value()) + ", average " +
                Seconds(f.averageTime) + " over " + std::to_string(run.cleanLaps) +
                (run.cleanLaps == 1 ? " clean lap." : " clean laps.");
    }
    return text;
}

}  // namespace kestrion
