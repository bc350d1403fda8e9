#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/RunSelection.h"
#include "analysis/Verdict.h"
#include "lapdata/LapData.h"

namespace kestrion {

// The verdict said in words, for a driver to read at a glance: one sentence for the reference and
// one for every other run, each naming the run by its setup ("LOOSE.STG (run 2)", a library run
// by its id: "LOOSE.STG (#12)"), for example
// "LOOSE.STG (run 2) is the fastest. TIGHT.STG (run 3) is slower by 0.245 s a lap."
// Times have three decimals and the given decimal separator.
std::string VerdictHeadline(const RunSelection& selection, const RecordVerdict& verdict,
                            const AnalysisSettings& settings, char separator = '.');
// The same for the runs of a lap data record.
std::string VerdictHeadline(const TLapData& lapData, const RecordVerdict& verdict, const AnalysisSettings& settings,
                            char separator = '.');

// A run named by its setup for the headline: "LOOSE.STG (run 2)", "LOOSE.STG (#12)",
// "unnamed setup (run 2)".
std::string SetupRunName(const RunSelection& selection, int run);

// Where a run has a verdict at equal tyre age (RunVerdict::adjusted), its sentence says that one:
// the two runs' difference at their first and last shared laps when they fade differently; what
// the mean difference looked like and how much fresher or older the run's laps were when the drift
// explains the gap; else the adjusted verdict, "at equal tyre age".

// Whether the drift explains the gap: the Welch verdict calls the run faster or slower, the verdict
// at equal tyre age does not say the same, and the drift part has the sign of the mean difference.
bool DriftExplainsTheGap(const RunVerdict& run);

// The honesty checks of the verdict at equal tyre age, each a sentence about the run ("its laps
// ..."): the runs cover different tyre ages (the standard error inflation above 2), the laps look
// correlated (the lag-one correlation above 0.3). Empty without an adjusted verdict.
std::vector<std::string> AdjustedCautions(const RunVerdict& run, char separator = '.');

// A difference with its sign and three decimals ("+0.040", "-0.061") and an interval of two
// ("[-0.060, +0.130]"), as the headline and the analysis table write them.
std::string Signed(double value, char separator);
std::string SignedInterval(const stats::Interval& interval, char separator);

// The clean laps still to drive in each run before an inconclusive run could tell the settings'
// gap: the laps needed less the smaller clean-lap count of the run and the reference, at least 0.
// Nothing unless the run is inconclusive and the laps needed are known.
std::optional<int> LapsToDrive(const RecordVerdict& verdict, const RunVerdict& run);

}  // namespace kestrion
