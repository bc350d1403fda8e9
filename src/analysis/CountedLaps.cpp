#include "analysis/CountedLaps.h"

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

std::vector<RunLaps> CountedLapsOfRecord(const TLapData& lapData, Real trackLength)
{
    std::vector<RunLaps> runs;
    for (int run = 1; run <= RunsToDraw(lapData); ++run)
        runs.push_back({run, CountedLaps(lapData, run, trackLength)});
    return runs;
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
