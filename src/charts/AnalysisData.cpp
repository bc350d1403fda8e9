/*
 * Turns a lap data record into the analysis behind the table, the notes and the charts.
 * ComputeAnalysis runs first: it gathers the counted laps and the run statistics and settles which
 * run the verdict marks refer to. Its result then goes, together with the same record, to
 * BuildAnalysisTable or BuildAnalysisReport, since names are read from the record while the
 * figures come from the analysis. The report joins the table, the notes and one chart model for
 * each view.
 */
#include "charts/AnalysisData.h"

#include <stdexcept>

#include "charts/LapCsv.h"

namespace kestrion {

namespace {

// Cuts the name at its first zero byte before converting it. Without a zero byte, find returns
// npos and substr keeps the whole string.
std::string Name(const std::string& bytes)
{
    return Latin1ToUtf8(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

AnalysisData ComputeAnalysis(const TLapData& lapData, Real trackLength, const AnalysisSettings& settings)
{
    AnalysisData analysis;
    analysis.laps = CountedLapsOfRecord(lapData, trackLength);
    analysis.stats = ComputeRunStats(lapData, trackLength);
    // Runs are numbered from 1, so with three entries in laps a reference of 0 or 4 throws. The
    // check comes before the number is used as an index, less 1, further down.
    if (settings.reference && (*settings.reference < 1 || *settings.reference > static_cast<int>(analysis.laps.size())))
        throw std::out_of_range("there is no run " + std::to_string(*settings.reference));
    VerdictMarks& marks = analysis.marks;
    marks.window = settings.window;
    // A run chosen in the settings goes before the best run. If there is neither, the reference
    // stays empty and no mean is looked up.
    marks.reference = settings.reference ? settings.reference : analysis.stats.bestRun;
    if (marks.reference) {
        const auto& figures = analysis.stats.runs[static_cast<std::size_t>(*marks.reference - 1)].figures;
        // The reference run may have no figures; referenceMean then keeps its initial value.
        if (figures)
            marks.referenceMean = figures->averageTime;
    }
    return analysis;
}

AnalysisTable BuildAnalysisTable(const TLapData& lapData, const AnalysisData& analysis, char decimalSeparator)
{
    const auto number = [&](Extended value) { return FormatFixed(value, 3, decimalSeparator); };
    const RecordStats& stats = analysis.stats;
    AnalysisTable table;
    table.header = {"Run",
                    "Driver",
                    "Setup",
                    "Clean/total laps",
                    "Best lap",
                    "Best time (s)",
                    "Best speed (mph)",
                    "Average (s)",
                    "Median (s)",
                    "Std dev (s)",
                    "Avg speed (mph)",
                    "To best (s)"};
    for (const RunStats& run : stats.runs) {
        std::vector<std::string> row{"Run " + std::to_string(run.run), Name(lapData.Driver(run.run).Str()),
                                     Name(lapData.Setup(run.run).Str()),
                                     std::to_string(run.cleanLaps) + "/" + std::to_string(run.laps)};
        if (run.figures) {
            const LapFigures& f = *run.figures;
            row.insert(row.end(),
                       {std::to_string(f.bestLap), number(f.bestTime.Value()), number(f.bestSpeed.Value()),
                        number(f.averageTime), number(f.medianTime), number(f.stdevTime), number(f.averageSpeed),
                        stats.bestRun == run.run ? "best" : "+" + number(f.deltaToBest)});
        }
        // Pads a run without figures: its 4 leading cells are followed by 8 dashes to match the 12
        // headings. A run with figures already has 12 cells, so nothing is added.
        row.resize(table.header.size(), "-");
        table.rows.push_back(std::move(row));
        // The vectors runs, emphasised and verdictColours grow in step with rows, so one index
        // finds the same run in each of them.
        table.runs.push_back(run.run);
        table.emphasised.push_back(stats.bestRun == run.run);
        table.verdictColours.push_back(std::nullopt);
    }
    return table;
}

std::vector<std::string> AnalysisNotes(const AnalysisData&)
{
    return {"Clean laps: laps from lap 2 on within 107% of the run's best lap."};
}

AnalysisReport BuildAnalysisReport(const TLapData& lapData, const AnalysisData& analysis, const std::string& lapFile,
                                   const std::string& date, SpeedUnits units)
{
    AnalysisReport report;
    report.track = Name(lapData.TrackName.Str());
    report.lapFile = lapFile;
    report.date = date;
    // The report takes a point as decimal separator whatever the locale.
    report.table = BuildAnalysisTable(lapData, analysis, '.');
    report.notes = AnalysisNotes(analysis);
    for (const AnalysisView view : {AnalysisView::Speed, AnalysisView::Time, AnalysisView::Distribution}) {
        AnalysisOptions options;
        options.view = view;
        options.units = units;
        report.charts.push_back(BuildAnalysisModel(lapData, analysis.laps, options, analysis.marks));
    }
    return report;
}

}  // namespace kestrion
