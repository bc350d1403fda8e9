#pragma once

#include "analysis/AnalysisData.h"
#include "analysis/RunSelection.h"
#include "analysis/TraceAnalysis.h"

namespace kestrion {

// The segments table of the analysis window (and of the command line's text): for each segment
// (sector or turn) in lap order, one row per run in the selection's order with its segment times
// -- the run (RunLabel), the segment ("S1", "T2"), the laps analysed, mean, spread (standard
// deviation) and best time, the difference of the mean to the reference's with its 95% interval,
// Holm's p over the run's segments, the verdict in words (coloured as the statistics table
// colours it) and "gains most" or "loses most" where the run gains or loses the most. Then a
// "Lap" row per run: its lowest traced lap time beside its theoretical best (the sum of its best
// segment times), with the segments where it gains and loses most; last an "Every run" row with
// the theoretical best over every run and which run each segment's best comes from. Numbers have
// three decimals and the given separator, "-" where a figure does not exist. The runs column is
// in the run's colour; the "Every run" row is emphasised.
AnalysisTable BuildSegmentsTable(const RunSelection& selection, const SegmentAnalysis& segments, char decimalSeparator);

}  // namespace kestrion
