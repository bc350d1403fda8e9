#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "charts/ChartFrame.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::testing {

// A lap data record with track "Daytona" and Status 2, the program-wide values at their start
// values, and a recording canvas and view to redraw on.
class ChartFixture : public ::testing::Test {
protected:
    ChartFixture()
    {
        ClearLapData(*data);
        data->Status = kStatusChanged;
        data->TrackName.Assign("Daytona");
    }

    ChartContext Context() { return ChartContext{data.get(), state, canvas, view}; }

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

    // The canvas operations of the runs: everything after the chart's own "width 2", the first
    // one after the frame's rectangle.
    std::vector<std::string> RunOps() const
    {
        const auto& ops = canvas.Ops();
        const auto rect = std::find(ops.begin(), ops.end(), "rect 0 0 600 450");
        const auto width = std::find(rect, ops.end(), "width 2");
        if (width == ops.end()) {
            ADD_FAILURE() << "no chart after a frame in:\n" << canvas.Text();
            return {};
        }
        return {width + 1, ops.end()};
    }
    std::string RunText() const { return RecordingCanvas::Join(RunOps()); }

    std::unique_ptr<TLapData> data = std::make_unique<TLapData>();
    ProgramState state;
    RecordingCanvas canvas;
    RecordingView view;
};

// The speed in mph whose lap on a track of `trackLength` feet takes `seconds`.
inline Extended SpeedForLapTime(Extended trackLength, Extended seconds)
{
    return trackLength / seconds * 3600.0L / 5280.0L;
}

}  // namespace kestrion::testing
