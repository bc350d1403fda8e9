#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisModel.h"
#include "analysis/AnalysisSeries.h"
#include "analysis/RunSelection.h"
#include "analysis/RunStats.h"
#include "analysis/TraceAnalysis.h"
#include "analysis/Verdict.h"
#include "charts/Canvas.h"
#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Everything the analysis view shows of one selection of runs, computed once: the laps of every
// run, the run statistics, the verdict and what the verdict gives the charts, each in the
// selection's order.
struct AnalysisData {
    RunSelection selection;
    std::vector<RunLaps> laps;
    RecordStats stats;
    RecordVerdict verdict;
    VerdictMarks marks;
    AnalysisSettings settings;
};

// Computes the analysis of the selection on a track of trackLength feet, its laps counted once for
// every figure. Throws ArithmeticError when a lap time overflows, ArgumentError when the settings
// are not valid (ComputeVerdict).
AnalysisData ComputeAnalysis(RunSelection selection, Real trackLength, const AnalysisSettings& settings);
// The same for the runs of a lap data record.
AnalysisData ComputeAnalysis(const TLapData& lapData, Real trackLength, const AnalysisSettings& settings);

// The statistics table of the analysis window and the report: a header and one row of texts per
// run (UTF-8), numbers with three decimals and the given separator, speeds in `units`, "-" for a
// figure that does not exist. The first `compactColumns` columns answer which setup is faster and
// are shown by default: the run (RunLabel), its clean laps, best and mean clean lap, the difference
// to the reference with its 95% interval, the verdict and the clean laps still to drive (blank
// unless inconclusive). The details follow. Rows run from the lowest mean clean lap time up, runs
// without one last, equal ones in the selection's order: the best run comes first.
struct AnalysisTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> runs;                           // the run (its number) of each row
    std::vector<Rgb> runColours;                     // the colour of each row's run (by its place)
    std::vector<bool> emphasised;                    // the best run's row
    std::vector<bool> numeric;                       // per column: figures, set right-aligned
    std::size_t compactColumns = 0;                  // the columns shown by default
    int verdictColumn = -1;                          // the column of the verdict in words, if any
    std::vector<std::optional<Rgb>> verdictColours;  // per row: the verdict's colour
};
AnalysisTable BuildAnalysisTable(const AnalysisData& analysis, char decimalSeparator,
                                 SpeedUnits units = SpeedUnits::Mph);
// The same, the runs named from a lap data record (the lap file the analysis was computed from).
AnalysisTable BuildAnalysisTable(const TLapData& lapData, const AnalysisData& analysis, char decimalSeparator,
                                 SpeedUnits units = SpeedUnits::Mph);

// The colour of a verdict word in the tables (none for the reference); the word alone says it all.
std::optional<Rgb> VerdictColour(VerdictWord word);

// The shade of a text colour to write on `background` with at least `minimum` contrast (WCAG 2):
// the colour itself when it has that much, else the nearest shade of the same hue towards black on
// a light background or towards white on a dark one (black or white when even that falls short).
Rgb ReadableShade(Rgb colour, Rgb background, double minimum = 4.5);

// The lines under the table that say how to read it.
std::vector<std::string> AnalysisNotes(const AnalysisData& analysis);

// The segments of the runs in a table like the statistics table, a row per run in the selection's
// order: the run, then per segment its mean time and, for the runs other than the reference, the
// difference to the reference's with its 95% interval and the verdict (these are the compact
// columns); then its laps traced, best traced lap and theoretical best, and the segments where it
// gains and loses most ("S2 -0.120").
AnalysisTable BuildSegmentTable(const RunSelection& selection, const SegmentAnalysis& segments, char decimalSeparator);

// The report's page along the lap: the time gap chart, the segments table and how to read them.
struct ReportTracePage {
    AnalysisModel gap;
    AnalysisTable segments;
    std::vector<std::string> notes;
};
// missingNote: the runs without positions (MissingPositionsNote), empty when every run has them.
ReportTracePage BuildTracePage(const RunSelection& selection, const TraceAnalysis& trace,
                               const SegmentAnalysis& segments, SpeedUnits units, const std::string& missingNote);

// What the printed report holds: the heading, the table, the notes and the lap-speed, lap-time
// and distribution charts, and the page along the lap when a run has positions.
struct AnalysisReport {
    std::string headline;  // the verdict in words
    std::string track;
    std::string lapFile;
    std::string source;  // where the runs come from, as the heading says it: "Lap file: A.LAP"
    std::string date;
    AnalysisTable table;
    std::vector<std::string> notes;
    std::vector<AnalysisModel> charts;
    std::optional<ReportTracePage> along;
};
// lapFile: what the runs come from, as the heading names it (a lap file's name, or the library's
// runs).
AnalysisReport BuildAnalysisReport(const AnalysisData& analysis, const std::string& lapFile, const std::string& date,
                                   SpeedUnits units);
AnalysisReport BuildAnalysisReport(const TLapData& lapData, const AnalysisData& analysis, const std::string& lapFile,
                                   const std::string& date, SpeedUnits units);

}  // namespace kestrion
