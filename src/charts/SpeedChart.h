#pragma once

#include "charts/ChartFrame.h"

namespace kestrion {

// Draws the speed chart when PlotMode is 1: frame and grid, every run not hidden as a line through
// its lap speeds from lap 2 on (a lap without a point drops to the bottom edge), and sets
// SpeedScaleHi/SpeedScaleLo, the five scale labels, the legend names and the track caption.
// Nothing in it can fail: no division, and the scale cannot overflow.
void PlotMilesPerHour(const ChartContext& context);

}  // namespace kestrion
