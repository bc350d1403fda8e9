#pragma once

#include <string>
#include <vector>

#include "analysis/AnalysisModel.h"
#include "analysis/RunSelection.h"
#include "analysis/TraceAnalysis.h"

namespace kestrion {

// The chart of a view along the lap (options.view one of kTraceViews) from the trace and segments
// of a selection, fitted (FitRanges):
// - Speed trace: each run's mean speed along the lap (or its best lap's, options.traceLaps), x the
//   distance from the line in feet or per cent of the lap (options.distance), the turns marked
//   when `segments` holds turns;
// - Time gap: each run's mean time into the lap minus the reference's, with its 95% band;
// - Segments: per segment a bar for each run, its mean segment time minus the reference's with the
//   95% interval, categories named "T1" or "S1".
// Runs without an analysed lap keep their legend entry and draw nothing. Hidden runs are left out.
AnalysisModel BuildTraceModel(const RunSelection& selection, const TraceAnalysis& trace,
                              const SegmentAnalysis& segments, const AnalysisOptions& options);

// FitRanges of a view along the lap: x the whole lap (the segments: half a category beyond the
// first and last), y the visible lines, bands, bars and intervals (and zero in the gap and segments
// views), widened by 5% of their span on each side.
void FitTraceRanges(AnalysisModel& model);

// ReadoutAt of a view along the lap: the distance at x and each visible run's value at the grid
// point nearest it (the gap with its interval); in the segments view the segment nearest x and each
// run's difference with its interval and verdict.
std::vector<std::string> TraceReadoutAt(const AnalysisModel& model, double x, char decimalSeparator);

// The text of a distance along the lap: "2,345 ft" or "28.8%" (decimal separator given).
std::string DistanceText(double x, TraceDistance distance, char decimalSeparator);

}  // namespace kestrion
