#include "analysis/AnalysisData.h"

#include <algorithm>

#include "analysis/Headline.h"
#include "charts/LapCsv.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

AnalysisData ComputeAnalysis(const TLapData& lapData, Real trackLength, const AnalysisSettings& settings)
{
    AnalysisData analysis;
    analysis.settings = settings;
    analysis.laps = CountedLapsOfRecord(lapData, trackLength);
    analysis.stats = ComputeRunStats(analysis.laps);
    analysis.verdict = ComputeVerdict(analysis.laps, settings);

    VerdictMarks& marks = analysis.marks;
    marks.window = settings.window;
    marks.reference = analysis.verdict.reference;
    for (const RunVerdict& run : analysis.verdict.runs) {
        const auto slot = static_cast<std::size_t>(run.run - 1);
        if (run.run == marks.reference && run.mean)
            marks.referenceMean = static_cast<Extended>(*run.mean);
        if (run.ci95)
            marks.interval[slot] = std::pair{static_cast<Extended>(run.ci95->lo), static_cast<Extended>(run.ci95->hi)};
        if (run.bestWindow)
            marks.bestWindowFirstLap[slot] = run.bestWindow->firstLap;
    }
    return analysis;
}

namespace {

std::string Signed(double value, char separator)
{
    std::string text = FormatFixed(static_cast<Extended>(value), 3, separator);
    return text.front() == '-' ? text : "+" + text;
}

// Each verdict has its word and a colour; the word alone says it all.
std::optional<Rgb> VerdictColour(VerdictWord word)
{
    switch (word) {
        case VerdictWord::Faster:
            return Rgb{0, 128, 0};
        case VerdictWord::Slower:
            return Rgb{192, 0, 0};
        case VerdictWord::Equivalent:
            return Rgb{0, 90, 200};
        case VerdictWord::Inconclusive:
            return Rgb{176, 112, 0};
        case VerdictWord::NotEnoughLaps:
            return Rgb{128, 128, 128};
        case VerdictWord::Reference:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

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
                    "To best (s)",
                    "To reference (s/lap) [95%]",
                    "Verdict",
                    "Laps needed",
                    "Fall-off (s/lap) [95%]",
                    "Best " + std::to_string(analysis.settings.window) + " laps"};
    constexpr std::size_t kStatsColumns = 12;
    table.statisticsColumns = kStatsColumns;
    table.verdictColumn = 13;
    for (const RunStats& run : stats.runs) {
        std::vector<std::string> row{"Run " + std::to_string(run.run), NameToUtf8(lapData.Driver(run.run).Str()),
                                     NameToUtf8(lapData.Setup(run.run).Str()),
                                     std::to_string(run.cleanLaps) + "/" + std::to_string(run.laps)};
        if (run.figures) {
            const LapFigures& f = *run.figures;
            row.insert(row.end(),
                       {std::to_string(f.bestLap), number(f.bestTime.Value()), number(f.bestSpeed.Value()),
                        number(f.averageTime), number(f.medianTime), number(f.stdevTime), number(f.averageSpeed),
                        stats.bestRun == run.run ? "best" : "+" + number(f.deltaToBest)});
        }
        row.resize(kStatsColumns, "-");

        const auto slot = static_cast<std::size_t>(run.run - 1);
        std::optional<Rgb> colour;
        if (slot < analysis.verdict.runs.size()) {
            const RunVerdict& v = analysis.verdict.runs[slot];
            std::string diff = "-";
            if (v.verdict == VerdictWord::Reference)
                diff = "reference";
            else if (v.diff && v.ci95)
                diff = Signed(*v.diff, decimalSeparator) + " [" + Signed(v.ci95->lo, decimalSeparator) + ", " +
                       Signed(v.ci95->hi, decimalSeparator) + "]";
            const std::string needed = v.lapsNeeded ? std::to_string(*v.lapsNeeded) : v.p ? "over 10000" : "-";
            const std::string fallOff = v.fallOff ? Signed(v.fallOff->slope, decimalSeparator) + " [" +
                                                        Signed(v.fallOff->ci95.lo, decimalSeparator) + ", " +
                                                        Signed(v.fallOff->ci95.hi, decimalSeparator) + "]"
                                                  : "-";
            const std::string best = v.bestWindow
                                         ? "laps " + std::to_string(v.bestWindow->firstLap) + "-" +
                                               std::to_string(v.bestWindow->firstLap + v.bestWindow->laps - 1) + ": " +
                                               number(static_cast<Extended>(v.bestWindow->meanTime)) + " s"
                                         : "-";
            // The verdict at equal tyre age leads where there is one.
            const VerdictWord word = v.adjusted ? v.adjusted->verdict : v.verdict;
            row.insert(row.end(), {diff, VerdictText(word), needed, fallOff, best});
            colour = VerdictColour(word);
        }
        row.resize(table.header.size(), "-");
        table.rows.push_back(std::move(row));
        table.runs.push_back(run.run);
        table.emphasised.push_back(stats.bestRun == run.run);
        table.verdictColours.push_back(colour);
    }
    return table;
}

std::vector<std::string> AnalysisNotes(const AnalysisData& analysis)
{
    const auto seconds = [](double value) { return FormatFixed(static_cast<Extended>(value), 2, '.'); };
    const std::string reference =
        analysis.verdict.reference ? "Run " + std::to_string(*analysis.verdict.reference) : "the reference run";
    std::vector<std::string> notes = {
        "Clean laps: laps from lap 2 on within 107% of the run's best lap. Every figure of the verdict is taken over "
        "them.",
        "How to read it: \"To reference\" is the run's clean average minus " + reference +
            "'s (positive: slower) with the range the true difference lies in at 95% confidence. \"faster\" or "
            "\"slower\": the difference is real; \"equivalent\": it is within " +
            seconds(analysis.settings.margin) +
            " s a lap either way; \"inconclusive\": not known yet, and \"Laps needed\" says how many clean laps "
            "per run would show a gap of " +
            seconds(analysis.settings.gap) +
            " s. Fall-off is the time a run loses per lap as it goes on (negative: it gets faster); the best "
            "laps are its fastest stretch of consecutive clean laps.",
    };
    const auto& runs = analysis.verdict.runs;
    if (std::none_of(runs.begin(), runs.end(), [](const RunVerdict& v) { return v.adjusted.has_value(); }))
        return notes;
    notes.push_back(
        "At equal tyre age: where a run and the reference each have 3 clean laps, the verdict compares them at the "
        "same lap number, taking out the time both lose a lap as the tyres wear (a fall-off common to both), so "
        "that a short run on fresh tyres is not called faster for its tyres alone. \"To reference\" stays the "
        "plain difference of the averages.");
    // The cautions in one note, so that ten runs do not push the report's notes off its page.
    std::string cautions;
    for (const RunVerdict& v : runs) {
        for (const std::string& caution : AdjustedCautions(v))
            cautions += (cautions.empty() ? "Run " : " Run ") + std::to_string(v.run) + ": " + caution;
    }
    if (!cautions.empty())
        notes.push_back(cautions);
    return notes;
}

AnalysisReport BuildAnalysisReport(const TLapData& lapData, const AnalysisData& analysis, const std::string& lapFile,
                                   const std::string& date, SpeedUnits units)
{
    AnalysisReport report;
    report.headline = VerdictHeadline(lapData, analysis.verdict, analysis.settings);
    report.track = NameToUtf8(lapData.TrackName.Str());
    report.lapFile = lapFile;
    report.date = date;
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
