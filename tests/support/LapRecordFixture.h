#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::testing {

// A lap data record with track "Daytona" and Status 2 and the program-wide values at their start
// values, to which a test appends runs.
class LapRecordFixture : public ::testing::Test {
protected:
    LapRecordFixture()
    {
        ClearLapData(*data);
        data->Status = kStatusChanged;
        data->TrackName.Assign("Daytona");
    }

    // Appends a run with these lap speeds (lap 1 first, 0 for a lap without a speed).
    int AddRun(const std::vector<Extended>& speeds, const std::string& driver = "", const std::string& setup = "")
    {
        const int run = ++data->RunCount;
        data->Driver(run).Assign(driver);
        data->Setup(run).Assign(setup);
        data->Laps(run) = static_cast<std::uint8_t>(speeds.size());
        for (std::size_t i = 0; i < speeds.size(); ++i)
            data->Speed(static_cast<int>(i) + 1, run) = Real::FromExtended(speeds[i]);
        return run;
    }

    std::unique_ptr<TLapData> data = std::make_unique<TLapData>();
    ProgramState state;
};

}  // namespace kestrion::testing
