/*
 * Builds a selection from a lap data record, looks runs up in it by number and makes the texts
 * that name a run. SelectionOfLapData adds the runs in rising order from 1, so run N lands at
 * place N - 1. The lookups search by number instead of counting on that.
 */
#include "analysis/RunSelection.h"

#include <algorithm>

#include "charts/ChartFrame.h"

namespace kestrion {

bool SelectedRun::IsExcluded(int lap) const
{
    return std::any_of(excluded.begin(), excluded.end(), [lap](const ExcludedLap& e) { return e.lap == lap; });
}

const SelectedRun* RunSelection::Find(int number) const
{
    // The pointer leads into runs and holds only until that vector is changed or destroyed.
    const int place = PlaceOf(number);
    return place < 0 ? nullptr : &runs[static_cast<std::size_t>(place)];
}

int RunSelection::PlaceOf(int number) const
{
    const auto found =
        std::find_if(runs.begin(), runs.end(), [number](const SelectedRun& run) { return run.number == number; });
    return found == runs.end() ? -1 : static_cast<int>(found - runs.begin());
}

RunSelection SelectionOfLapData(const TLapData& lapData)
{
    RunSelection selection;
    selection.source = RunSource::LapFile;
    selection.track = lapData.TrackName.Str();
    for (int run = 1; run <= RunsToDraw(lapData); ++run) {
        SelectedRun selected;
        selected.number = run;
        selected.driver = lapData.Driver(run).Str();
        selected.setup = lapData.Setup(run).Str();
        for (int lap = 1; lap <= LapsToDraw(lapData, run); ++lap)
            selected.lapSpeeds.push_back(lapData.Speed(lap, run));
        selection.runs.push_back(std::move(selected));
    }
    return selection;
}

std::string RunTag(RunSource source, int number)
{
    return (source == RunSource::Library ? "#" : "run ") + std::to_string(number);
}

std::string RunTagCapital(RunSource source, int number)
{
    return (source == RunSource::Library ? "#" : "Run ") + std::to_string(number);
}

std::string NameUpToZero(const std::string& bytes)
{
    // Without a zero byte find returns npos, and substr then takes the whole string.
    return bytes.substr(0, bytes.find('\0'));
}

}  // namespace kestrion
