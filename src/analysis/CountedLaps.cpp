#include "analysis/CountedLaps.h"

#include <algorithm>

#include "charts/ChartFrame.h"
#include "lapdata/LapTime.h"

namespace kestrion {

namespace {

// t <= 1.07 x best, decided exactly: both products of a 40-bit significand and a 7-bit integer
// fit the 64-bit significand of the extended format, where 1.07 itself has no exact value.
bool IsClean(Real time, Real best)
{
    return time.Value() * 100.0L <= best.Value() * 107.0L;
}

}  // namespace

std::vector<CountedLap> CountedLaps(const SelectedRun& run, Real trackLength)
{
    std::vector<CountedLap> laps;
    const int lapCount = std::min<int>(static_cast<int>(run.lapSpeeds.size()), kMaxLaps);
    for (int lap = 2; lap <= lapCount; ++lap) {
        const Real speed = run.lapSpeeds[static_cast<std::size_t>(lap - 1)];
        if (speed.Value() > 0.0L)
            laps.push_back({lap, LapTime(trackLength, speed), speed, false, run.IsExcluded(lap)});
    }
    // The best lap is found among the laps not left out; the first of equally short laps is the
    // best one.
    const CountedLap* best = nullptr;
    for (const CountedLap& lap : laps) {
        if (!lap.excluded && (best == nullptr || lap.time.Value() < best->time.Value()))
            best = &lap;
    }
    if (best == nullptr)
        return laps;
    const Real bestTime = best->time;
    for (CountedLap& lap : laps)
        lap.clean = !lap.excluded && IsClean(lap.time, bestTime);
    return laps;
}

std::vector<CountedLap> CountedLaps(const TLapData& lapData, int run, Real trackLength)
{
    SelectedRun selected;
    selected.number = run;
    for (int lap = 1; lap <= LapsToDraw(lapData, run); ++lap)
        selected.lapSpeeds.push_back(lapData.Speed(lap, run));
    return CountedLaps(selected, trackLength);
}

std::vector<RunLaps> CountedLapsOfSelection(const RunSelection& selection, Real trackLength)
{
    std::vector<RunLaps> runs;
    runs.reserve(selection.runs.size());
    for (const SelectedRun& run : selection.runs)
        runs.push_back({run.number, CountedLaps(run, trackLength)});
    return runs;
}

std::vector<RunLaps> CountedLapsOfRecord(const TLapData& lapData, Real trackLength)
{
    return CountedLapsOfSelection(SelectionOfLapData(lapData), trackLength);
}

std::vector<Extended> CleanTimes(const std::vector<CountedLap>& laps)
{
    std::vector<Extended> times;
    for (const CountedLap& lap : laps) {
        if (lap.clean)
            times.push_back(lap.time.Value());
    }
    return times;
}

}  // namespace kestrion
