#pragma once

#include "charts/ChartFrame.h"

namespace kestrion {

// Draws the lap-time chart when PlotMode is 0: frame and grid, every run not hidden as a line
// through the lap times of its laps with a speed from lap 2 on (laps without a speed take no
// column), and sets TimeScaleHi, the five scale labels, the legend names and the track caption.
// A run whose lap 1 has no speed starts its line at its first lap point. Throws ArithmeticError
// when a lap time or the scale overflows.
void PlotTime(const ChartContext& context);

// The one redraw entry: nothing without lap data; the speed chart when PlotMode is 1, the
// lap-time chart for any other value.
void PlotButtonClick(const ChartContext& context);

}  // namespace kestrion
