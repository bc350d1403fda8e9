#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "charts/Canvas.h"
#include "charts/ChartView.h"

namespace kestrion {

struct ProgramState;
struct TLapData;

inline constexpr Rgb kFrameColor{0, 0, 0};
inline constexpr Rgb kGridColor{128, 128, 128};

// Values of ProgramState::PlotMode.
inline constexpr std::uint8_t kPlotModeSpeed = 1;
inline constexpr std::uint8_t kPlotModeTime = 0;

// What one redraw works on. The lap data may be absent (the window released it): then nothing is
// drawn and no caption changes.
struct ChartContext {
    const TLapData* lapData;
    ProgramState& state;
    Canvas& canvas;
    ChartView& view;
    char decimalSeparator = '.';  // of the user's locale, for the scale labels
};

// Returns the largest LapCount of all ten run slots, also slots beyond RunCount.
int GetMaxLaps(const TLapData& lapData);

// Draws the empty chart: the black frame filled with the background, and the gray grid when any
// run slot has laps. Leaves the pen black with width 2.
void DrawFrame(const TLapData& lapData, Canvas& canvas);

// Returns the fixed colour of run slot 1..10; nothing for another number.
std::optional<Rgb> RunColor(int run);

// Sets the pen colour to the run's colour; a number outside 1..10 leaves the pen unchanged.
void ColorLine(int run, Canvas& canvas);

// Sets `hidden` to true when the "Hide" box of run 1..10 is checked; otherwise leaves it as it
// was (callers clear it first).
void CheckForHide(int run, bool& hidden, const ChartView& view);

// Sets the caption of driver label N to DriverName[N] for all ten slots, whatever RunCount is.
void SetDriver(const TLapData& lapData, ChartView& view);

// Sets the caption of setup label N to SetupName[N] for all ten slots, whatever RunCount is.
void SetSetupName(const TLapData& lapData, ChartView& view);

// The common start of both charts. Returns true when the chart of mode `plotMode` is to be drawn:
// lap data present, Status not 0 (then the track caption is set) and PlotMode equal to
// `plotMode`. With Status 0 it draws the empty frame and the legend names and shows the track as
// "None"; without lap data it does nothing.
bool BeginRedraw(const ChartContext& context, std::uint8_t plotMode);

// Draws the lap marker at (x, y) with the current pen.
void DrawLapMarker(Canvas& canvas, int x, int y);

// Returns how many run slots a chart loops over: RunCount limited to 0..10.
int RunsToDraw(const TLapData& lapData);

// The common start of both charts after BeginRedraw: the frame is drawn and the pen set to width
// 2. Returns GetMaxLaps of the record, or nothing when the chart of `plotMode` is not to be drawn.
std::optional<int> StartChart(const ChartContext& context, std::uint8_t plotMode);

// The common end of both charts: the legend names, then each run slot to draw in its colour
// (the pen takes it also for a hidden run), drawn by drawRun unless its "Hide" box is checked.
void DrawRuns(const ChartContext& context, const std::function<void(int run)>& drawRun);

// Returns the last lap of `run` that a chart reads: its LapCount limited to 200.
int LapsToDraw(const TLapData& lapData, int run);

}  // namespace kestrion
