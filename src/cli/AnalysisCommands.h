#pragma once

#include <string>

#include "cli/CommandTable.h"

namespace kestrion {
struct AnalysisModel;
}  // namespace kestrion

namespace kestrion::cli {

// plot LAPFILE --view speed|time|delta|rolling|distribution [--units mph|kmh] [--reference N]
// [--window W] [--hide N,N...] --out FILE.png|FILE.svg|FILE.pdf [--size WxH] [--json]: the
// analysis chart of the lap file as the analysis window draws it; --json prints what was drawn.
// Returns the exit code; throws UsageError, Refusal and the core's errors.
int PlotCommand(const CommandCall& call);

// report LAPFILE --out FILE.pdf [--reference N] [--window W] [--units mph|kmh]: the analysis
// report as the window's Save Report writes it.
int ReportCommand(const CommandCall& call);

// The chart's content as one line of JSON: view, units, axis titles, reference, and the series
// (lap views) or the boxes (distribution); numbers with 17 significant digits.
std::string AnalysisModelJson(const AnalysisModel& model);

}  // namespace kestrion::cli
