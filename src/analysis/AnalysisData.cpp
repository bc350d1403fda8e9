/*
 * Turns a selection of runs into one analysis record and renders that record as text: tables,
 * notes and the parts of a printed report. ComputeAnalysis counts the laps once and takes
 * statistics, verdict and chart marks from that count; the builders read the finished record and
 * compute no statistics themselves. A run is known by its number, which finds its names, and by
 * its slot, the index shared by the statistics, the verdict and the marks. Rows of the statistics
 * table are sorted, so the slot has to be carried along to reach the right verdict and colour.
 */
#include "analysis/AnalysisData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/Headline.h"
#include "analysis/TraceModel.h"
#include "charts/LapCsv.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

AnalysisData ComputeAnalysis(const TLapData& lapData, Real trackLength, const AnalysisSettings& settings)
{
    return ComputeAnalysis(SelectionOfLapData(lapData), trackLength, settings);
}

// The selection is taken by value and ends up in the result, so the names shown later come from
// the same selection the laps were counted from.
AnalysisData ComputeAnalysis(RunSelection selection, Real trackLength, const AnalysisSettings& settings)
{
    AnalysisData analysis;
    analysis.settings = settings;
    // The laps have to be counted before the selection is moved on the next line; in the other
    // order they would be counted from a moved-from object.
    analysis.laps = CountedLapsOfSelection(selection, trackLength);
    analysis.selection = std::move(selection);
    analysis.stats = ComputeRunStats(analysis.laps);
    analysis.verdict = ComputeVerdict(analysis.laps, settings);

    // The chart models receive these marks rather than the whole verdict, so whatever a chart
    // needs from the verdict has to be copied here.
    VerdictMarks& marks = analysis.marks;
    marks.window = settings.window;
    marks.reference = analysis.verdict.reference;
    // BuildAnalysisModel reads interval and bestWindowFirstLap by a run's index among the laps, so
    // they are filled by slot and not by run number.
    for (std::size_t slot = 0; slot < analysis.verdict.runs.size(); ++slot) {
        const RunVerdict& run = analysis.verdict.runs[slot];
        // Without a reference, or with one that has no mean, referenceMean stays unset and the
        // Delta view gets no points.
        if (run.run == marks.reference && run.mean)
            marks.referenceMean = static_cast<Extended>(*run.mean);
        // This is the interval of the plain difference of means, which suits a chart drawn against
        // the reference's plain mean. It can differ from the "To reference" column, which prefers
        // the difference at equal tyre age.
        if (run.ci95)
            marks.interval[slot] = std::pair{static_cast<Extended>(run.ci95->lo), static_cast<Extended>(run.ci95->hi)};
        if (run.bestWindow)
            marks.bestWindowFirstLap[slot] = run.bestWindow->firstLap;
    }
    return analysis;
}

// The switch names each word without a default, so a compiler that warns about unhandled
// enumerators points here when a word is added. The final return covers values outside the list.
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

namespace {

// Both BuildAnalysisTable overloads end here. The selection supplies only names and tags, while
// figures and verdicts come from the analysis, so the runs can be named from a different source
// than the one the analysis holds.
AnalysisTable TableOf(const RunSelection& selection, const AnalysisData& analysis, char decimalSeparator,
                      SpeedUnits units)
{
    const auto number = [&](Extended value) { return FormatFixed(value, 3, decimalSeparator); };
    const std::string unit = units == SpeedUnits::Kmh ? "km/h" : "mph";
    const auto speed = [&](Extended mph) { return number(SpeedInUnits(mph, units)); };
    const RecordStats& stats = analysis.stats;
    AnalysisTable table;
    table.header = {"Run",
                    "Clean laps",
                    "Best (s)",
                    "Mean (s)",
                    "To reference (s/lap) [95%]",
                    "Verdict",
                    "Laps to drive",
                    "Best lap",
                    "Best speed (" + unit + ")",
                    "Median (s)",
                    "Std dev (s)",
                    "Avg speed (" + unit + ")",
                    "To best (s)",
                    "Laps needed",
                    "Fall-off (s/lap) [95%]",
                    "Best " + std::to_string(analysis.settings.window) + " laps",
                    "Driver",
                    "Setup",
                    "Difference of means (s/lap) [95%]"};
    // These numbers are tied to the header by position. Moving a header entry means changing them,
    // the list of text columns below and the order in which a row is put together.
    table.compactColumns = 7;
    table.verdictColumn = 5;
    table.numeric.assign(table.header.size(), true);
    // Run, Verdict, Driver and Setup are words; the other columns count as figures even where a
    // cell holds "-" or "reference".
    for (const std::size_t text : {0, 5, 16, 17})
        table.numeric[text] = false;

    // The fastest mean first; runs without a clean lap last; the sort is stable, so equal ones
    // keep the order of their runs.
    std::vector<std::size_t> order;
    // Slots are sorted instead of the runs themselves, because the verdict and the colours are
    // looked up by slot afterwards.
    for (std::size_t place = 0; place < stats.runs.size(); ++place)
        order.push_back(place);
    std::stable_sort(order.begin(), order.end(), [&stats](std::size_t placeA, std::size_t placeB) {
        const RunStats& a = stats.runs[placeA];
        const RunStats& b = stats.runs[placeB];
        // A run with figures goes before one without. Two runs without figures compare as equal,
        // which keeps this the strict weak ordering that std::stable_sort requires.
        if (!a.figures || !b.figures)
            return a.figures.has_value() && !b.figures.has_value();
        return a.figures->averageTime < b.figures->averageTime;
    });

    for (const std::size_t slot : order) {
        const RunStats& run = stats.runs[slot];
        std::string best = "-";
        std::string mean = "-";
        std::vector<std::string> details;
        if (run.figures) {
            const LapFigures& f = *run.figures;
            best = number(f.bestTime.Value());
            mean = number(f.averageTime);
            // These six texts follow the order of header columns 7 to 12, counted from 0. The best
            // run shows a word in place of its difference to itself.
            details.insert(details.end(), {std::to_string(f.bestLap), speed(f.bestSpeed.Value()), number(f.medianTime),
                                           number(f.stdevTime), speed(f.averageSpeed),
                                           stats.bestRun == run.run ? "best" : "+" + number(f.deltaToBest)});
        }
        // Gives a run without figures six dashes, so that the verdict's details start at column 13
        // in its row too.
        details.resize(6, "-");

        std::string diff = "-";
        std::string meansDiff = "-";
        std::string verdict = "-";
        std::string toDrive;
        std::optional<Rgb> colour;
        // A run the verdict does not reach keeps its dashes, an empty "Laps to drive" cell and no
        // colour.
        if (slot < analysis.verdict.runs.size()) {
            const RunVerdict& v = analysis.verdict.runs[slot];
            const auto withInterval = [&](double value, const stats::Interval& ci95) {
                return Signed(value, decimalSeparator) + " " + SignedInterval(ci95, decimalSeparator);
            };
            // The difference beside the verdict is the one it was found from: at equal tyre age where
            // there is one; the plain difference of the means stays among the details.
            if (v.verdict == VerdictWord::Reference) {
                diff = meansDiff = "reference";
            } else if (v.diff && v.ci95) {
                meansDiff = withInterval(*v.diff, *v.ci95);
                // Without a comparison at equal tyre age, this column and the last one show the
                // same text. With one, both still need the plain difference and its interval to
                // exist, or they stay "-".
                diff = v.adjusted ? withInterval(v.adjusted->fit.diff, v.adjusted->fit.ci95) : meansDiff;
            }
            // The verdict at equal tyre age leads where there is one.
            const VerdictWord word = v.adjusted ? v.adjusted->verdict : v.verdict;
            verdict = VerdictText(word);
            // Beside a settled verdict the cell stays blank. When LapsToDrive gives no number,
            // "over 10000" is written only if the plain verdict is inconclusive too; if only the
            // one at equal tyre age is, the cell stays blank as well.
            if (word == VerdictWord::Inconclusive) {
                if (const auto laps = LapsToDrive(analysis.verdict, v))
                    toDrive = std::to_string(*laps);
                else if (v.verdict == VerdictWord::Inconclusive)
                    toDrive = "over 10000";
            }
            // A known count is shown as it is, a p without a count reads "over 10000", and with
            // neither there is nothing to say.
            const std::string needed = v.lapsNeeded ? std::to_string(*v.lapsNeeded) : v.p ? "over 10000" : "-";
            const std::string fallOff = v.fallOff ? withInterval(v.fallOff->slope, v.fallOff->ci95) : "-";
            // The last lap is counted inclusively, hence the minus 1: a window of 5 laps from lap
            // 8 reads "laps 8-12".
            const std::string bestWindow = v.bestWindow
                                               ? "laps " + std::to_string(v.bestWindow->firstLap) + "-" +
                                                     std::to_string(v.bestWindow->firstLap + v.bestWindow->laps - 1) +
                                                     ": " + number(static_cast<Extended>(v.bestWindow->meanTime)) + " s"
                                               : "-";
            details.insert(details.end(), {needed, fallOff, bestWindow});
            colour = VerdictColour(word);
        }
        // Nine is the six figures plus the three details of the verdict. Dashes are added here
        // only for a run the verdict does not reach.
        details.resize(9, "-");
        // A run that is not found in the selection gets empty driver and setup cells, not dashes.
        const SelectedRun* selected = selection.Find(run.run);
        details.insert(details.end(), {selected != nullptr ? NameToUtf8(selected->driver) : std::string(),
                                       selected != nullptr ? NameToUtf8(selected->setup) : std::string(), meansDiff});
        std::vector<std::string> row{RunLabel(selection, run.run),
                                     std::to_string(run.cleanLaps) + " of " + std::to_string(run.laps),
                                     best,
                                     mean,
                                     diff,
                                     verdict,
                                     toDrive};
        row.insert(row.end(), details.begin(), details.end());
        // Seven compact cells and twelve details already make the 19 columns of the header. The
        // resize keeps row and header equally wide should one of the lists change.
        row.resize(table.header.size(), "-");
        table.rows.push_back(std::move(row));
        table.runs.push_back(run.run);
        // The colour goes by slot and not by row, so a run keeps its chart colour wherever sorting
        // puts it. The vectors beside rows get one entry per pass, so one index means the same run
        // in each of them.
        table.runColours.push_back(RunColourOfPlace(static_cast<int>(slot)));
        table.emphasised.push_back(stats.bestRun == run.run);
        table.verdictColours.push_back(colour);
    }
    return table;
}

}  // namespace

AnalysisTable BuildAnalysisTable(const AnalysisData& analysis, char decimalSeparator, SpeedUnits units)
{
    return TableOf(analysis.selection, analysis, decimalSeparator, units);
}

AnalysisTable BuildAnalysisTable(const TLapData& lapData, const AnalysisData& analysis, char decimalSeparator,
                                 SpeedUnits units)
{
    return TableOf(SelectionOfLapData(lapData), analysis, decimalSeparator, units);
}

Rgb ReadableShade(Rgb colour, Rgb background, double minimum)
{
    if (ContrastRatio(colour, background) >= minimum)
        return colour;
    // Mixing with black or white keeps the hue; the mix goes one step of a channel at a time until
    // the contrast suffices.
    constexpr Rgb kBlack{0, 0, 0};
    constexpr Rgb kWhite{255, 255, 255};
    // Heads for the end that contrasts more with the background, as that leaves the most room to
    // reach the minimum. On a grey of 128 black gives about 5.3 and white about 3.9, so the shade
    // darkens.
    const Rgb towards = ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background) ? kBlack : kWhite;
    // Step 0 would give from and step 255 gives to. From 192 towards 0, step 51 is a fifth of the
    // way: 192 - 38.4 = 153.6, rounded to 154.
    const auto mix = [](std::uint8_t from, std::uint8_t to, int step) {
        return static_cast<std::uint8_t>(std::lround(from + (to - from) * (step / 255.0)));
    };
    // Step 0 was tested above as the colour itself, and step 255 is the end colour, returned after
    // the loop without a test. The first step that suffices wins, which keeps the shade as close
    // to the colour as possible.
    for (int step = 1; step < 255; ++step) {
        const Rgb shade{mix(colour.r, towards.r, step), mix(colour.g, towards.g, step), mix(colour.b, towards.b, step)};
        if (ContrastRatio(shade, background) >= minimum)
            return shade;
    }
    return towards;
}

std::vector<std::string> AnalysisNotes(const AnalysisData& analysis)
{
    // Notes use two decimals and a point, whatever separator the table beside them was built with.
    const auto seconds = [](double value) { return FormatFixed(static_cast<Extended>(value), 2, '.'); };
    const RunSource source = analysis.selection.source;
    const std::string reference =
        analysis.verdict.reference ? RunTagCapital(source, *analysis.verdict.reference) : "the reference run";
    std::vector<std::string> notes = {
        "Clean laps: laps from lap 2 on within 107% of the run's best lap. Every figure of the verdict is taken over "
        "them.",
        "How to read it: \"To reference\" is the run's clean average minus " + reference +
            "'s (positive: slower) with the range the true difference lies in at 95% confidence. \"faster\" or "
            "\"slower\": the difference is real; \"equivalent\": it is within " +
            seconds(analysis.settings.margin) +
            " s a lap either way; \"inconclusive\": not known yet, and \"Laps to drive\" says how many more clean "
            "laps each run needs (\"Laps needed\" among the details: how many in all) to show a gap of " +
            seconds(analysis.settings.gap) +
            " s. Fall-off is the time a run loses per lap as it goes on (negative: it gets faster); the best "
            "laps are its fastest stretch of consecutive clean laps.",
    };
    const auto& runs = analysis.verdict.runs;
    // The remaining notes concern only comparisons at equal tyre age, so without one the two
    // general notes are the whole result.
    if (std::none_of(runs.begin(), runs.end(), [](const RunVerdict& v) { return v.adjusted.has_value(); }))
        return notes;
    notes.push_back(
        "At equal tyre age: where a run and the reference each have 3 clean laps, the verdict compares them at the "
        "same lap number, taking out the time both lose a lap as the tyres wear (a fall-off common to both), so "
        "that a short run on fresh tyres is not called faster for its tyres alone. \"To reference\" is then that "
        "difference at equal tyre age; \"Difference of means\", among the details, the plain one.");
    // The cautions in one note, so that ten runs do not push the report's notes off its page.
    std::string cautions;
    for (const RunVerdict& v : runs) {
        // Each caution gets its run's tag in front, because after joining nothing else would tell
        // which run it belongs to.
        for (const std::string& caution : AdjustedCautions(v))
            cautions += (cautions.empty() ? "" : " ") + RunTagCapital(source, v.run) + ": " + caution;
    }
    if (!cautions.empty())
        notes.push_back(cautions);
    return notes;
}

AnalysisReport BuildAnalysisReport(const TLapData& lapData, const AnalysisData& analysis, const std::string& lapFile,
                                   const std::string& date, SpeedUnits units)
{
    // Changing the selection in a copy makes headline, table and charts all take their names from
    // lapData, while the caller's analysis stays as it was.
    AnalysisData named = analysis;
    named.selection = SelectionOfLapData(lapData);
    return BuildAnalysisReport(named, lapFile, date, units);
}

AnalysisReport BuildAnalysisReport(const AnalysisData& analysis, const std::string& lapFile, const std::string& date,
                                   SpeedUnits units)
{
    const RunSelection& selection = analysis.selection;
    // The field along stays empty here; BuildTracePage makes that page separately, since it needs
    // the trace and segment analyses.
    AnalysisReport report;
    report.headline = VerdictHeadline(selection, analysis.verdict, analysis.settings);
    report.track = NameToUtf8(selection.track);
    report.lapFile = lapFile;
    if (selection.source == RunSource::LapFile) {
        report.source = "Lap file: " + lapFile;
    } else {
        report.source = "Runs";
        // The first tag follows a space and the later ones a comma, giving one sentence of the
        // form "Runs a, b, c of the run library".
        for (std::size_t i = 0; i < selection.runs.size(); ++i)
            report.source += (i == 0 ? " " : ", ") + RunTag(RunSource::Library, selection.runs[i].number);
        report.source += " of the run library";
    }
    report.date = date;
    report.table = BuildAnalysisTable(analysis, '.', units);
    report.notes = AnalysisNotes(analysis);
    for (const AnalysisView view :
         {AnalysisView::Speed, AnalysisView::Time, AnalysisView::Delta, AnalysisView::Distribution}) {
        // Fresh options for each view carry only the view and the units, so runs hidden in a
        // window do not carry over to the report. The rolling average is not among the printed
        // views.
        AnalysisOptions options;
        options.view = view;
        options.units = units;
        report.charts.push_back(BuildAnalysisModel(selection, analysis.laps, options, analysis.marks));
    }
    return report;
}

AnalysisTable BuildSegmentTable(const RunSelection& selection, const SegmentAnalysis& segments, char decimalSeparator)
{
    const auto number = [decimalSeparator](const std::optional<double>& value) {
        return value ? FormatFixed(static_cast<Extended>(*value), 3, decimalSeparator) : std::string("-");
    };
    AnalysisTable table;
    table.header = {"Run"};
    for (const Segment& segment : segments.segments)
        table.header.push_back(SegmentName(segments.kind, segment.number) + " (s) [95%]");
    // Taken before the closing five columns are added, so it covers the run and its segments. With
    // three segments it is 4 and the full header has 9 columns.
    table.compactColumns = table.header.size();
    table.header.insert(table.header.end(),
                        {"Laps traced", "Best lap (s)", "Theoretical best (s)", "Gains most (s)", "Loses most (s)"});
    table.numeric.assign(table.header.size(), true);
    table.numeric[0] = false;
    // The last two columns hold a segment's name before the number, so they are text. They are
    // counted from the end because the number of segments varies.
    table.numeric[table.header.size() - 2] = table.numeric[table.header.size() - 1] = false;
    for (const RunSegments& run : segments.runs) {
        // Finds the segment by its number, not its position. Without a difference for it the cell
        // is the bare name, and without a segment it is "-".
        const auto most = [&](const std::optional<int>& segment) -> std::string {
            if (!segment)
                return "-";
            for (const SegmentStat& s : run.segments) {
                if (s.segment == *segment && s.diff)
                    return SegmentName(segments.kind, *segment) + " " + Signed(*s.diff, decimalSeparator);
            }
            return SegmentName(segments.kind, *segment);
        };
        std::vector<std::string> row{RunLabel(selection, run.run)};
        for (const SegmentStat& s : run.segments) {
            // The cell grows from left to right: the mean, then "reference" or the difference, its
            // interval if there is one and the verdict word. With no difference the mean stands
            // alone.
            std::string cell = number(s.mean);
            if (s.verdict == VerdictWord::Reference) {
                cell += " reference";
            } else if (s.diff) {
                cell += " / " + Signed(*s.diff, decimalSeparator);
                if (s.ci95)
                    cell += " " + SignedInterval(*s.ci95, decimalSeparator);
                cell += std::string(" ") + VerdictText(s.verdict);
            }
            row.push_back(std::move(cell));
        }
        // A run with fewer segments than the header is padded here, so that the five closing cells
        // land under their own titles.
        row.resize(table.compactColumns, "-");
        row.insert(row.end(), {std::to_string(run.laps.size()), number(run.tracedBestLap), number(run.theoreticalBest),
                               most(run.gainsMost), most(run.losesMost)});
        const int place = selection.PlaceOf(run.run);
        table.rows.push_back(std::move(row));
        table.runs.push_back(run.run);
        // A run the selection does not hold has a negative place and takes the colour of the first
        // place.
        table.runColours.push_back(RunColourOfPlace(place < 0 ? 0 : place));
        table.emphasised.push_back(segments.reference == run.run);
        // The empty entry keeps verdictColours as long as rows; the verdicts stand inside the
        // segment cells, so verdictColumn keeps its -1.
        table.verdictColours.emplace_back();
    }
    return table;
}

ReportTracePage BuildTracePage(const RunSelection& selection, const TraceAnalysis& trace,
                               const SegmentAnalysis& segments, SpeedUnits units, const std::string& missingNote)
{
    ReportTracePage page;
    AnalysisOptions options;
    options.view = AnalysisView::Gap;
    options.units = units;
    page.gap = BuildTraceModel(selection, trace, segments, options);
    page.segments = BuildSegmentTable(selection, segments, '.');
    const std::string reference =
        segments.reference ? RunTagCapital(selection.source, *segments.reference) : "the reference run";
    const std::string kind = segments.kind == SegmentKind::Turns ? "turn" : "sector";
    page.notes = {
        "The time gap: a run's mean time into the lap minus " + reference +
            "'s (rising: it loses time there), with its 95% range, over the run's laps traced from its positions "
            "(its clean laps within 107% of its best traced lap). Each " +
            kind + ": the mean time in it, then the difference to " + reference +
            "'s with its 95% interval and the verdict (the margin for \"equivalent\" is the lap's shared out by the " +
            kind + "'s part of the reference lap). The theoretical best adds up the best time in each " + kind + ".",
    };
    if (segments.theoreticalBest) {
        std::string best =
            "Theoretical best of all runs: " + FormatFixed(static_cast<Extended>(*segments.theoreticalBest), 3, '.') +
            " s (";
        // Pairs each segment with the run at the same index and stops at the end of the shorter
        // list, so neither is read past its end.
        for (std::size_t i = 0; i < segments.theoreticalBestRuns.size() && i < segments.segments.size(); ++i)
            best += (i > 0 ? ", " : "") + SegmentName(segments.kind, segments.segments[i].number) + " " +
                    RunTag(selection.source, segments.theoreticalBestRuns[i]);
        page.notes.push_back(best + ").");
    }
    if (!missingNote.empty())
        page.notes.push_back(missingNote);
    return page;
}

}  // namespace kestrion
