#pragma once

#include <memory>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::testing {

// The fullest chart there is: ten runs of 200 laps between about 170 and 180 mph, every tenth lap
// without a speed, with a speed range to match.
inline std::unique_ptr<TLapData> FullChartRecord(ProgramState& state)
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Status = kStatusSaved;
    data->TrackName.Assign("Daytona");
    data->RunCount = kMaxRuns;
    for (int run = 1; run <= kMaxRuns; ++run) {
        data->Driver(run).Assign("Driver");
        data->Setup(run).Assign("setup.stg");
        data->Laps(run) = kMaxLaps;
        for (int lap = 1; lap <= kMaxLaps; ++lap) {
            const Extended speed =
                lap % 10 == 0 ? 0.0L : 170.0L + static_cast<Extended>((lap * 7 + run * 13) % 100) / 10.0L;
            data->Speed(lap, run) = Real::FromExtended(speed);
        }
    }
    state.MaxSpeed = Real::FromExtended(179.9L);
    state.MinLapTime = Real::FromExtended(30.84L);
    return data;
}

}  // namespace kestrion::testing
