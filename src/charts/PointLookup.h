#pragma once

#include <array>
#include <optional>

#include "charts/Canvas.h"
#include "lapdata/LapData.h"

namespace kestrion {

struct ProgramState;

// How far from a lap point, in pixels, the pointer may rest and still read that point.
inline constexpr int kReadoutRadius = 6;

// A lap point of the chart as drawn.
struct LapPointHit {
    int run = 0;
    int lap = 0;
    Point at;
};

// Returns the lap point that the chart of state.PlotMode draws nearest to `pointer`, among the
// runs not marked in `hidden` (index run - 1), within kReadoutRadius pixels and inside the plot
// area. On equal distance the point drawn later wins: a later run, or a later lap of one run.
// Nothing without lap data, for an empty record (Status 0) or when no point is that near. Uses the
// charts' own placement and scale, so it names the point that a redraw puts under the pointer.
// Throws ArithmeticError where the lap-time chart would.
std::optional<LapPointHit> FindLapPoint(const TLapData* lapData, const ProgramState& state,
                                        const std::array<bool, kMaxRuns>& hidden, Point pointer);

}  // namespace kestrion
