/*
 * Holds the steps that the speed and lap-time charts share: frame, grid, run colours, captions and
 * the loop over the runs. A chart calls StartChart, which lets BeginRedraw decide whether to draw
 * at all, and goes on to DrawRuns only if it got a lap count back. DrawRuns sets the pen for each
 * run and hands the visible ones to the chart's own callback. The pen is state kept by the canvas,
 * so the order of these calls decides colour and width.
 */
#include "charts/ChartFrame.h"

#include <algorithm>
#include <array>

#include "charts/ChartGeometry.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

namespace {
constexpr int kFramePenWidth = 2;
constexpr int kGridSpacing = 10;
constexpr int kGridInset = 3;

// Indexed by run - 1. If kMaxRuns grew without new entries here, the added slots would be
// value-initialised and come out black.
constexpr std::array<Rgb, kMaxRuns> kRunColors{{
    {0, 0, 0},        // black
    {128, 0, 0},      // maroon
    {0, 128, 0},      // green
    {255, 255, 255},  // white
    {0, 0, 128},      // navy
    {128, 0, 128},    // purple
    {255, 0, 255},    // fuchsia
    {255, 0, 0},      // red
    {255, 255, 0},    // yellow
    {0, 0, 255},      // blue
}};

bool IsRunSlot(int run)
{
    return run >= 1 && run <= kMaxRuns;
}

void DrawGrid(Canvas& canvas, int maxLaps)
{
    for (int d = kGridSpacing; d <= kPlotHeight - kGridSpacing; d += kGridSpacing) {
        canvas.MoveTo(kGridInset, kPlotHeight - d);
        canvas.LineTo(kPlotWidth - kGridInset, kPlotHeight - d);
    }
    const int step = LapStep(maxLaps);
    for (int k = 1; k <= maxLaps; ++k) {
        canvas.MoveTo(k * step, kPlotHeight - kGridInset);
        canvas.LineTo(k * step, kGridInset);
    }
}
}  // namespace

int GetMaxLaps(const TLapData& lapData)
{
    int maxLaps = lapData.Laps(1);
    for (int run = 1; run <= kMaxRuns; ++run)
        maxLaps = std::max<int>(maxLaps, lapData.Laps(run));
    return maxLaps;
}

void DrawFrame(const TLapData& lapData, Canvas& canvas)
{
    canvas.SetPenColor(kFrameColor);
    canvas.SetPenWidth(kFramePenWidth);
    // The fill covers what was drawn before, so the rectangle has to come ahead of the grid.
    canvas.Rectangle(0, 0, kPlotWidth, kPlotHeight);
    const int maxLaps = GetMaxLaps(lapData);
    canvas.SetPenColor(kGridColor);
    if (maxLaps > 0)
        DrawGrid(canvas, maxLaps);
    canvas.SetPenColor(kFrameColor);
}

std::optional<Rgb> RunColor(int run)
{
    if (!IsRunSlot(run))
        return std::nullopt;
    return kRunColors[static_cast<std::size_t>(run - 1)];
}

void ColorLine(int run, Canvas& canvas)
{
    if (const auto color = RunColor(run))
        canvas.SetPenColor(*color);
}

void CheckForHide(int run, bool& hidden, const ChartView& view)
{
    // The range test stands first so that the view is asked only about slots 1 to 10;
    // FixedHideView uses the number as an array index.
    if (IsRunSlot(run) && view.IsHideChecked(run))
        hidden = true;
}

void SetDriver(const TLapData& lapData, ChartView& view)
{
    for (int run = 1; run <= kMaxRuns; ++run)
        view.SetDriverCaption(run, lapData.Driver(run).Str());
}

void SetSetupName(const TLapData& lapData, ChartView& view)
{
    for (int run = 1; run <= kMaxRuns; ++run)
        view.SetSetupCaption(run, lapData.Setup(run).Str());
}

bool BeginRedraw(const ChartContext& context, std::uint8_t plotMode)
{
    if (context.lapData == nullptr)
        return false;
    const TLapData& lapData = *context.lapData;
    // Decided before the plot mode is compared, so an empty record gives the empty frame whichever
    // chart asks.
    if (lapData.Status == kStatusEmpty) {
        DrawFrame(lapData, context.canvas);
        SetDriver(lapData, context.view);
        SetSetupName(lapData, context.view);
        context.view.SetTrackCaption("None");
        return false;
    }
    // Set before the mode test, so the track caption is updated even when the other chart is the
    // one to draw.
    context.view.SetTrackCaption(lapData.TrackName.Str());
    return context.state.PlotMode == plotMode;
}

void DrawLapMarker(Canvas& canvas, int x, int y)
{
    const auto corners = LapMarker(x, y);
    canvas.Polyline(corners);
}

std::optional<int> StartChart(const ChartContext& context, std::uint8_t plotMode)
{
    if (!BeginRedraw(context, plotMode))
        return std::nullopt;
    DrawFrame(*context.lapData, context.canvas);
    const int maxLaps = GetMaxLaps(*context.lapData);
    context.canvas.SetPenWidth(2);
    return maxLaps;
}

// Dereferences the lap data without a test, so call it only after StartChart has returned a value.
void DrawRuns(const ChartContext& context, const std::function<void(int run)>& drawRun)
{
    const TLapData& lapData = *context.lapData;
    SetDriver(lapData, context.view);
    SetSetupName(lapData, context.view);
    for (int run = 1; run <= RunsToDraw(lapData); ++run) {
        ColorLine(run, context.canvas);  // before the hide test: a hidden run still changes the pen
        // Cleared for each run because CheckForHide only ever sets it; otherwise one hidden run
        // would hide those after it.
        bool hidden = false;
        CheckForHide(run, hidden, context.view);
        if (!hidden)
            drawRun(run);
    }
}

int RunsToDraw(const TLapData& lapData)
{
    // Opening a lap file checks the counts; the limits keep a record from elsewhere in bounds.
    return std::clamp<int>(lapData.RunCount, 0, kMaxRuns);
}

int LapsToDraw(const TLapData& lapData, int run)
{
    // Only the upper end is limited: a count of zero or less simply gives no pass in a loop that
    // starts at lap 1.
    return std::min<int>(lapData.Laps(run), kMaxLaps);
}

}  // namespace kestrion
