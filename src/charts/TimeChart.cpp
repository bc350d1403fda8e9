#include "charts/TimeChart.h"

#include "charts/ChartGeometry.h"
#include "charts/RunPoints.h"
#include "charts/ScaleLabels.h"
#include "charts/SpeedChart.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

namespace {

// Laps without a speed are skipped and take no column. The line comes from the point given by
// lap 1's time; a lap 1 without a speed has no such point, so the line begins at the first lap
// point instead of dividing by zero.
void DrawTimeRun(Canvas& canvas, const TLapData& lapData, int run, Real trackLength, Real scaleHi, int step)
{
    const Real firstSpeed = lapData.Speed(1, run);
    bool lineStarted = !firstSpeed.IsZero();
    if (lineStarted)
        canvas.MoveTo(0, TimeStartY(LapTime(trackLength, firstSpeed), scaleHi));
    ForEachTimeVertex(lapData, run, trackLength, scaleHi, step, [&](const RunVertex& vertex) {
        if (lineStarted)
            canvas.LineTo(vertex.at.x, vertex.at.y);
        DrawLapMarker(canvas, vertex.at.x, vertex.at.y);
        canvas.MoveTo(vertex.at.x, vertex.at.y);
        lineStarted = true;
    });
}

}  // namespace

void PlotTime(const ChartContext& context)
{
    const auto maxLaps = StartChart(context, kPlotModeTime);
    if (!maxLaps)
        return;

    context.state.TimeScaleHi = TimeScaleHiOf(context.state.MinLapTime);
    const Real scaleHi = context.state.TimeScaleHi;
    for (const LabelValue& label : TimeScaleLabels(scaleHi))
        context.view.SetScaleCaption(label.label, FormatScaleLabel(label.value, context.decimalSeparator));

    DrawRuns(context, [&](int run) {
        DrawTimeRun(context.canvas, *context.lapData, run, context.state.TrackLength, scaleHi, LapStep(*maxLaps));
    });
}

void PlotButtonClick(const ChartContext& context)
{
    if (context.lapData == nullptr)
        return;
    if (context.state.PlotMode == kPlotModeSpeed)
        PlotMilesPerHour(context);
    else
        PlotTime(context);
}

}  // namespace kestrion
