/*
 * Draws the speed chart from the stored maximum speed and the lap speeds. StartChart decides
 * whether there is anything to draw and gives the lap count that sets the column width; the scale
 * is then stored in the state and captioned before DrawRuns calls back for the runs.
 */
#include "charts/SpeedChart.h"

#include "charts/ChartGeometry.h"
#include "charts/RunPoints.h"
#include "charts/ScaleLabels.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

namespace {

// The run's line starts at the bottom-left corner; every lap keeps its own column.
void DrawSpeedRun(Canvas& canvas, const TLapData& lapData, int run, Real scaleLo, int step)
{
    canvas.MoveTo(0, kPlotHeight);
    ForEachSpeedVertex(lapData, run, scaleLo, step, [&canvas](const RunVertex& vertex) {
        canvas.LineTo(vertex.at.x, vertex.at.y);
        if (vertex.lapPoint)
            DrawLapMarker(canvas, vertex.at.x, vertex.at.y);
        // Puts the pen back on the vertex after the marker, so the next segment starts there
        // wherever DrawLapMarker left the pen.
        canvas.MoveTo(vertex.at.x, vertex.at.y);
    });
}

}  // namespace

void PlotMilesPerHour(const ChartContext& context)
{
    const auto maxLaps = StartChart(context, kPlotModeSpeed);
    if (!maxLaps)
        return;

    const SpeedScale scale = ComputeSpeedScale(context.state.MaxSpeed);
    context.state.SpeedScaleHi = scale.hi;
    context.state.SpeedScaleLo = scale.lo;
    for (const LabelValue& label : SpeedScaleLabels(scale.hi, scale.lo))
        context.view.SetScaleCaption(label.label, FormatScaleLabel(label.value, context.decimalSeparator));

    DrawRuns(context,
             [&](int run) { DrawSpeedRun(context.canvas, *context.lapData, run, scale.lo, LapStep(*maxLaps)); });
}

}  // namespace kestrion
