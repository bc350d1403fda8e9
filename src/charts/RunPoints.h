#pragma once

#include "charts/Canvas.h"
#include "charts/ChartFrame.h"
#include "charts/ChartGeometry.h"
#include "lapdata/LapData.h"
#include "lapdata/LapTime.h"

namespace kestrion {

// One stop of a run's line: a lap point with its marker, or, in the speed chart, the drop to the
// bottom edge of a lap without a point.
struct RunVertex {
    int lap = 0;
    Point at;
    bool lapPoint = false;
};

// Calls visit(RunVertex) for laps 2 to the run's last lap, in order, where the speed chart puts
// them: every lap keeps its own column, a lap without a point drops to the bottom edge. The chart
// draws from these and the pointer readout looks them up, so both name the same places.
template <class Visit>
void ForEachSpeedVertex(const TLapData& lapData, int run, Real scaleLo, int step, Visit&& visit)
{
    int x = 0;
    for (int lap = 2; lap <= LapsToDraw(lapData, run); ++lap) {
        const Real speed = lapData.Speed(lap, run);
        if (HasSpeedPoint(speed, scaleLo))
            visit(RunVertex{lap, Point{x, SpeedPointY(speed, scaleLo)}, true});
        else
            visit(RunVertex{lap, Point{x, kPlotHeight}, false});
        x += step;
    }
}

// Calls visit(RunVertex) for the laps with a speed from lap 2 on, in order, where the lap-time
// chart puts them: a lap without a speed takes no column. Throws ArithmeticError when a lap time
// overflows.
template <class Visit>
void ForEachTimeVertex(const TLapData& lapData, int run, Real trackLength, Real scaleHi, int step, Visit&& visit)
{
    int x = 0;
    for (int lap = 2; lap <= LapsToDraw(lapData, run); ++lap) {
        const Real speed = lapData.Speed(lap, run);
        if (!(speed.Value() > 0.0L))
            continue;
        visit(RunVertex{lap, Point{x, TimePointY(LapTime(trackLength, speed), scaleHi)}, true});
        x += step;
    }
}

}  // namespace kestrion
