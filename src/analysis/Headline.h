#pragma once

#include <optional>
#include <string>

#include "analysis/Verdict.h"
#include "lapdata/LapData.h"

namespace kestrion {

// The verdict said in words, for a driver to read at a glance: one sentence for the reference and
// one for every other run, each naming the run by its setup ("LOOSE.STG (run 2)"), for example
// "LOOSE.STG (run 2) is the fastest. TIGHT.STG (run 3) is slower by 0.245 s a lap."
// Times have three decimals and the given decimal separator.
std::string VerdictHeadline(const TLapData& lapData, const RecordVerdict& verdict, const AnalysisSettings& settings,
                            char separator = '.');

// The clean laps still to drive in each run before an inconclusive run could tell the settings'
// gap: the laps needed less the smaller clean-lap count of the run and the reference, at least 0.
// Nothing unless the run is inconclusive and the laps needed are known.
std::optional<int> LapsToDrive(const RecordVerdict& verdict, const RunVerdict& run);

}  // namespace kestrion
