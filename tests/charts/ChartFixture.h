#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LapRecordFixture.h"
#include "RecordingCanvas.h"
#include "charts/ChartFrame.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::testing {

// A lap data record (LapRecordFixture) and a recording canvas and view to redraw on.
class ChartFixture : public LapRecordFixture {
protected:
    ChartContext Context() { return ChartContext{data.get(), state, canvas, view}; }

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

    RecordingCanvas canvas;
    RecordingView view;
};

// The speed in mph whose lap on a track of `trackLength` feet takes `seconds`.
inline Extended SpeedForLapTime(Extended trackLength, Extended seconds)
{
    return trackLength / seconds * 3600.0L / 5280.0L;
}

}  // namespace kestrion::testing
