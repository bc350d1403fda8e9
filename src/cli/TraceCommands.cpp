/*
 * Compares runs along the lap, either point by point on a grid or by sector or turn. Both commands
 * take the same path: the options become TraceSettings, ReadRunInput selects the runs, and
 * AnalyseAlongTheLap fetches their positions from the run library, traces the laps and cuts them
 * into segments. The resulting AlongTheLap is then printed as text or JSON. Runs without positions
 * or without traced laps stay in the output with a short remark or empty values, and gaps are
 * measured against one reference run, which may be absent. Notes go to call.err, apart from the
 * result.
 */
#include "cli/TraceCommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

#include "analysis/AnalysisModel.h"
#include "analysis/Headline.h"
#include "analysis/RunStats.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LibraryAccess.h"
#include "import/Refusal.h"
#include "lapdata/Errors.h"
#include "lapdata/Windows1252.h"
#include "library/RunLibrary.h"
#include "library/SelectionPositions.h"

namespace kestrion::cli {

namespace {

// The positions of the input's runs. --runs has read the library already, so it opens; a lap
// file's library may be missing or unreadable (ReadRunInput has said so), and then no run has
// positions.
TraceInput PositionsOf(const CommandCall& call, const RunInput& input)
{
    const std::string path = LibraryPathOrNone(call);
    // A library that fails to open here is an error, because the runs themselves came from it. For
    // a lap file the library is just an extra source, so the same failure is caught further down.
    if (input.selection.source == RunSource::Library) {
        const RunLibrary library(path, RunLibrary::Access::ReadOnly);
        return TraceInputOf(input.selection, input.trackLength, &library);
    }
    std::error_code error;
    // The test on path and the overload that does not throw let a missing library fall through to
    // the last return, which passes a null library.
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        try {
            const RunLibrary library(path, RunLibrary::Access::ReadOnly);
            return TraceInputOf(input.selection, input.trackLength, &library);
        } catch (const LibraryError&) {
            // The lap file's runs stay without positions, as they stay without left-out laps.
        }
    }
    return TraceInputOf(input.selection, input.trackLength, nullptr);
}

bool HasPositions(const std::optional<RunPositions>& positions)
{
    // A run with an entry but no samples counts the same as one without an entry.
    return positions.has_value() && !positions->samples.empty();
}

double InUnits(double mph, SpeedUnits units)
{
    // Speeds are held in mph throughout the analysis and converted only here, on the way out.
    return units == SpeedUnits::Kmh ? mph * static_cast<double>(kKmhPerMph) : mph;
}

// Each point of the grid, a number or null; a vector shorter than the grid reads as null beyond.
template <class T, class Convert>
Json AlongGrid(const std::vector<std::optional<T>>& values, std::size_t points, Convert convert)
{
    Json array = Json::array();
    // The size is tested before the element is read. On a grid of 3 points the values 1.5 and
    // nothing become 1.5, null, null, so the arrays of all runs line up with positions.
    for (std::size_t g = 0; g < points; ++g)
        array.push_back(g < values.size() && values[g] ? convert(*values[g]) : Json(nullptr));
    return array;
}

void TraceJson(const RunSelection& selection, const TraceAnalysis& trace, SpeedUnits units, std::ostream& out)
{
    const std::size_t points = trace.positions.size();
    const auto number = [](double value) { return Json(value); };
    Json runs = Json::array();
    for (const RunTrace& run : trace.runs) {
        // Without a reference this is false for every run. The reference run gets a single null
        // for gap_ci95 instead of an array, as it has no difference from itself to give an
        // interval for.
        const bool reference = trace.reference == run.run;
        runs.push_back(
            Json{{"run", run.run},
                 {"laps", run.laps},
                 {"speed", AlongGrid(run.speed, points, [units](double mph) { return Json(InUnits(mph, units)); })},
                 {"time", AlongGrid(run.time, points, number)},
                 {"gap", AlongGrid(run.gap, points, number)},
                 {"gap_ci95", reference ? Json(nullptr) : AlongGrid(run.gapCi95, points, [](const stats::Interval& ci) {
                      return Json{ci.lo, ci.hi};
                  })}});
    }
    // Seventeen significant digits are enough to read back the same double, so no precision is
    // lost in the JSON.
    out << JsonText({{"track", JsonWindows1252(selection.track)},
                     {"lap_units", trace.lapUnits},
                     {"track_length_ft", trace.trackLengthFt},
                     {"reference", JsonOptional(trace.reference)},
                     {"positions", trace.positions},
                     {"runs", std::move(runs)}},
                    JsonDigits::Seventeen)
        << '\n';
}

std::string Fixed(double value)
{
    return FormatFixed(static_cast<Extended>(value), 3, '.');
}

std::string Percent(double fraction)
{
    // The argument is a fraction, not a percentage: 0.25 becomes "25%".
    return FormatFixed(static_cast<Extended>(fraction * 100), 0, '.') + "%";
}

// The tenth of the lap where the gap to the reference grows the most, and the one where it
// shrinks the most: the gap's change over each tenth, from 0 at the line.
struct GapChange {
    // Counted from 0 to 9, so 3 stands for the stretch from 30% to 40% of the lap.
    int tenth = 0;
    // In seconds: above zero the run loses time to the reference over this tenth, below zero it
    // gains.
    double change = 0;
};
std::pair<std::optional<GapChange>, std::optional<GapChange>> LossAndGain(const RunTrace& run, std::size_t points)
{
    std::optional<GapChange> loss;
    std::optional<GapChange> gain;
    // The gap is 0 at the line, so the first tenth is measured from there and not from the first
    // grid point.
    std::optional<double> before = 0.0;
    for (int tenth = 0; tenth < 10; ++tenth) {
        // Multiplying before dividing makes the last tenth end on the last point for any grid
        // size: 25 points give the indexes 1, 4, 6 and so on up to 24. With fewer than 10 points
        // the first result wraps round to a huge index, which the bounds test below turns into no
        // gap.
        const std::size_t last = (static_cast<std::size_t>(tenth) + 1) * points / 10 - 1;
        const std::optional<double> after = last < run.gap.size() ? run.gap[last] : std::nullopt;
        if (before && after) {
            const double change = *after - *before;
            // Gaps of 0.10, 0.30 and 0.25 at the ends of the first three tenths are changes of
            // +0.10, +0.20 and -0.05, so loss becomes tenth 1 and gain tenth 2. The strict
            // comparisons keep the earlier tenth on a tie, and a run that only loses has no gain.
            if (change > 0 && (!loss || change > loss->change))
                loss = GapChange{tenth, change};
            if (change < 0 && (!gain || change < gain->change))
                gain = GapChange{tenth, change};
        }
        // A missing gap is carried over as missing, so the tenth after it is skipped too.
        // Otherwise a change over two tenths would be reported as that of one.
        before = after;
    }
    return {loss, gain};
}

std::string TenthText(int tenth)
{
    return "from " + Percent(tenth / 10.0) + " to " + Percent((tenth + 1) / 10.0) + " of the lap";
}

void TraceText(const RunSelection& selection, const TraceAnalysis& trace, std::ostream& out)
{
    const RunSource source = selection.source;
    out << "Track: " << NameForText(selection.track) << "\nReference: "
        << (trace.reference ? RunLabel(selection, *trace.reference) : "none (no run has 2 laps to trace)") << '\n';
    const std::size_t points = trace.positions.size();
    for (const RunTrace& run : trace.runs) {
        out << RunLabel(selection, run.run) << ": ";
        // The order of these tests picks the remark: a run without positions has no traced laps
        // either, and would otherwise be reported as having no lap to trace.
        if (!run.hasPositions) {
            out << "no positions\n";
            continue;
        }
        if (run.laps.empty()) {
            out << "no lap to trace\n";
            continue;
        }
        out << run.laps.size() << (run.laps.size() == 1 ? " lap" : " laps") << " traced";
        if (run.meanTracedLap)
            out << ", mean " << Fixed(*run.meanTracedLap) << " s";
        out << '\n';
        if (trace.reference == run.run) {
            out << "  the reference\n";
            continue;
        }
        // The last grid point holds the gap over the whole lap. The line dereferences
        // trace.reference, so gap must hold no value there when no reference exists.
        if (!run.gap.empty() && run.gap.back())
            out << "  " << Signed(*run.gap.back(), '.') << " s against " << RunTag(source, *trace.reference)
                << " at the end of the lap\n";
        const auto [loss, gain] = LossAndGain(run, points);
        if (loss)
            out << "  loses most " << TenthText(loss->tenth) << ": " << Signed(loss->change, '.') << " s\n";
        if (gain)
            out << "  gains most " << TenthText(gain->tenth) << ": " << Signed(gain->change, '.') << " s\n";
    }
}

std::string SegmentStretch(const Segment& segment, double lapUnits)
{
    // Guards the divisions below and also catches a NaN. With 1000 units to the lap, a segment
    // from 250 to 500 reads "25%-50%".
    if (!(lapUnits > 0))
        return "-";
    return Percent(segment.from / lapUnits) + "-" + Percent(segment.to / lapUnits);
}

void SegmentsJson(const SegmentAnalysis& segments, std::ostream& out)
{
    Json list = Json::array();
    for (const Segment& segment : segments.segments)
        list.push_back(Json{{"segment", segment.number}, {"from", segment.from}, {"to", segment.to}});
    Json runs = Json::array();
    for (const RunSegments& run : segments.runs) {
        Json stats = Json::array();
        // Statistics that could not be computed are written as null under their usual key, so each
        // segment has the same keys in every run.
        for (const SegmentStat& s : run.segments) {
            stats.push_back(Json{{"segment", s.segment},
                                 {"mean", JsonOptional(s.mean)},
                                 {"sd", JsonOptional(s.sd)},
                                 {"best", JsonOptional(s.best)},
                                 {"diff", JsonOptional(s.diff)},
                                 {"ci95", s.ci95 ? Json{s.ci95->lo, s.ci95->hi} : Json(nullptr)},
                                 {"p", JsonOptional(s.p)},
                                 {"p_holm", JsonOptional(s.pHolm)},
                                 {"verdict", VerdictText(s.verdict)}});
        }
        runs.push_back(Json{{"run", run.run},
                            {"laps", run.laps},
                            {"traced_best_lap", JsonOptional(run.tracedBestLap)},
                            {"theoretical_best", JsonOptional(run.theoreticalBest)},
                            {"segments", std::move(stats)}});
    }
    // theoretical_best is an object even when there is no such time; its time is null then.
    out << JsonText({{"kind", SegmentKindKey(segments.kind)},
                     {"segments", std::move(list)},
                     {"reference", JsonOptional(segments.reference)},
                     {"theoretical_best",
                      Json{{"time", JsonOptional(segments.theoreticalBest)}, {"runs", segments.theoreticalBestRuns}}},
                     {"runs", std::move(runs)}},
                    JsonDigits::Seventeen)
        << '\n';
}

// The characters of UTF-8 text: its bytes other than continuation bytes.
std::size_t Utf8Length(const std::string& text)
{
    // Continuation bytes have 10 as their top two bits. The two bytes C3 A9 of one accented letter
    // count as 1, since C3 masks to C0 and A9 to 80. A combining mark still counts as a character
    // of its own.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Rows of cells printed in columns, each as wide as its widest cell, two spaces apart.
void PrintColumns(const std::vector<std::vector<std::string>>& rows, std::ostream& out)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; taking the larger size keeps the widths already found.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Utf8Length(row[c]));
    }
    for (const auto& row : rows) {
        std::string line = "  ";
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The subtraction cannot go below zero, because the first pass made widths[c] at least
            // as large as each cell in the column. In a column 6 wide, a cell of 2 characters gets
            // 6 spaces. Padding by bytes would shift the columns after an accented letter.
            if (c + 1 < row.size())
                line.append(widths[c] - Utf8Length(row[c]) + 2, ' ');
        }
        // An empty last cell, such as the verdict of the reference, leaves the padding of the cell
        // before it at the end. If the line holds nothing but spaces, npos + 1 is 0 and the whole
        // line is cleared.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

void SegmentsText(const RunSelection& selection, const TraceAnalysis& trace, const SegmentAnalysis& segments,
                  std::ostream& out)
{
    const RunSource source = selection.source;
    const auto name = [&segments](int number) { return SegmentName(segments.kind, number); };
    out << "Track: " << NameForText(selection.track) << '\n'
        << (segments.kind == SegmentKind::Turns ? "Turns: " : "Sectors: ");
    for (std::size_t i = 0; i < segments.segments.size(); ++i) {
        const Segment& segment = segments.segments[i];
        out << (i > 0 ? ", " : "") << name(segment.number) << " " << SegmentStretch(segment, trace.lapUnits);
    }
    if (segments.segments.empty())
        out << "none found";
    out << "\nReference: "
        << (segments.reference ? RunLabel(selection, *segments.reference) : "none (no run has 2 laps to trace)")
        << '\n';
    if (segments.theoreticalBest) {
        out << "Theoretical best of all runs: " << Fixed(*segments.theoreticalBest) << " s (";
        // Entry i of theoreticalBestRuns belongs to segment i, so the loop stops at the shorter of
        // the two lists.
        for (std::size_t i = 0; i < segments.theoreticalBestRuns.size() && i < segments.segments.size(); ++i)
            out << (i > 0 ? ", " : "") << name(segments.segments[i].number) << " "
                << RunTag(source, segments.theoreticalBestRuns[i]);
        out << ")\n";
    }
    for (const RunSegments& run : segments.runs) {
        out << '\n' << RunLabel(selection, run.run) << ": ";
        // RunSegments does not say whether a run had positions, so that is looked up in the trace.
        // It has to be asked before the laps, which are empty in both cases.
        const RunTrace* traced = trace.Find(run.run);
        if (traced == nullptr || !traced->hasPositions) {
            out << "no positions\n";
            continue;
        }
        if (run.laps.empty()) {
            out << "no lap to trace\n";
            continue;
        }
        out << run.laps.size() << (run.laps.size() == 1 ? " lap" : " laps");
        if (run.tracedBestLap)
            out << ", best lap " << Fixed(*run.tracedBestLap) << " s";
        if (run.theoreticalBest)
            out << ", theoretical best " << Fixed(*run.theoreticalBest) << " s";
        out << '\n';
        std::vector<std::vector<std::string>> rows{{segments.kind == SegmentKind::Turns ? "Turn" : "Sector", "Mean (s)",
                                                    "Best (s)", "To reference (s) [95%]", "Verdict"}};
        for (const SegmentStat& s : run.segments) {
            const auto value = [](const std::optional<double>& v) { return v ? Fixed(*v) : std::string("-"); };
            std::string diff = "-";
            // The verdict is tested first so that the reference shows a word and not a difference
            // from itself. Other runs show the difference, followed by its interval if there is
            // one, and a dash if there is no difference.
            if (s.verdict == VerdictWord::Reference)
                diff = "reference";
            else if (s.diff)
                diff = Signed(*s.diff, '.') + (s.ci95 ? " " + SignedInterval(*s.ci95, '.') : std::string());
            rows.push_back({name(s.segment), value(s.mean), value(s.best), diff,
                            s.verdict == VerdictWord::Reference ? "" : VerdictText(s.verdict)});
        }
        PrintColumns(rows, out);
        // gainsMost and losesMost hold segment numbers, not indexes, so the difference is found by
        // number. A segment without a difference gives 0.
        const auto diffOf = [&run](int segment) -> double {
            for (const SegmentStat& s : run.segments) {
                if (s.segment == segment && s.diff)
                    return *s.diff;
            }
            return 0;
        };
        if (run.gainsMost)
            out << "  gains most in " << name(*run.gainsMost) << ": " << Signed(diffOf(*run.gainsMost), '.') << " s\n";
        if (run.losesMost)
            out << "  loses most in " << name(*run.losesMost) << ": " << Signed(diffOf(*run.losesMost), '.') << " s\n";
    }
}

// Computes the trace and segments of runs some of which have positions.
AlongTheLap Analyse(TraceInput input, const TraceSettings& settings, TraceDetail detail)
{
    AlongTheLap along;
    // The note is taken from input before input is moved away at the end, and the segments are
    // computed from the finished trace, so these steps keep their order.
    along.note = MissingPositionsNote(input);
    try {
        along.trace = ComputeTrace(input, settings, detail);
    } catch (const ArgumentError&) {
        // Reached only for a reference without 2 laps traced: the other faults are usage errors,
        // found beforehand.
        throw Refusal(RunTagCapital(input.selection.source, settings.reference.value_or(0)) +
                      " has fewer than 2 laps traced from its positions, so it cannot be the reference. Choose "
                      "another with --reference, or leave the option out to take the run with the lowest mean "
                      "traced lap.");
    }
    along.segments = ComputeSegments(along.trace, settings);
    along.input = std::move(input);
    return along;
}

}  // namespace

TraceSettings ParseTraceSettings(const CommandArgs& parsed)
{
    TraceSettings settings;
    if (const std::string* points = parsed.Value("--points"))
        settings.points = ParseNumberOption(*points, "--points", kMinTracePoints, kMaxTracePoints);
    if (const std::string* sectors = parsed.Value("--sectors")) {
        // Tested before the number is parsed, so the clash is reported even if the value of
        // --sectors is also wrong.
        if (parsed.Has("--turns"))
            throw UsageError("give either --sectors or --turns, not both");
        settings.sectors = ParseNumberOption(*sectors, "--sectors", 1, kMaxSectors);
    }
    if (parsed.Has("--turns"))
        settings.kind = SegmentKind::Turns;
    // Only the range is checked here, as the runs have not been read yet. AnalyseAlongTheLap
    // checks that the number names one of them.
    if (const std::string* reference = parsed.Value("--reference"))
        settings.reference = ParseNumberOption(*reference, "--reference", 1, MaxRunNumber(parsed));
    return settings;
}

std::optional<AlongTheLap> AnalyseAlongTheLap(const CommandCall& call, const RunInput& input,
                                              const TraceSettings& settings, bool requirePositions, TraceDetail detail)
{
    // Comes first because the message below speaks of a lap file, which would be wrong for runs
    // taken from the library. With 3 runs in a lap file, --reference 5 is turned away there.
    CheckLibraryReference(settings.reference, input);
    const int held = static_cast<int>(input.selection.runs.size());
    if (settings.reference && input.selection.Find(*settings.reference) == nullptr)
        throw UsageError("option --reference names run " + std::to_string(*settings.reference) +
                         ", but the lap file holds " + std::to_string(held) + (held == 1 ? " run" : " runs"));
    TraceInput positions = PositionsOf(call, input);
    const bool any = std::any_of(positions.positions.begin(), positions.positions.end(), HasPositions);
    // With 3 runs and no positions the caller gets a Refusal or nothing, depending on
    // requirePositions. With no runs at all and requirePositions set, the analysis goes ahead and
    // yields a result without runs, so an empty lap file is not refused.
    if (!any && (held > 0 || !requirePositions)) {
        if (requirePositions)
            throw Refusal("None of the runs has positions along the lap, so there is nothing to trace. " +
                          MissingPositionsNote(positions));
        return std::nullopt;
    }
    return Analyse(std::move(positions), settings, detail);
}

int TraceCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    // Called on the spot, so units can be const and a wrong value ends the command before any file
    // is read. The match is exact: "KMH" is refused.
    const SpeedUnits units = [&parsed] {
        const std::string* text = parsed.Value("--units");
        if (text == nullptr || *text == "mph")
            return SpeedUnits::Mph;
        if (*text == "kmh")
            return SpeedUnits::Kmh;
        throw UsageError("option --units takes mph or kmh, not \"" + *text + "\"");
    }();
    const TraceSettings settings = ParseTraceSettings(parsed);
    const RunInput input = ReadRunInput(call, parsed);
    PrintInputNotes(input, call.err);
    const std::optional<AlongTheLap> along = AnalyseAlongTheLap(call, input, settings, true);
    // The dereference needs no test: with requirePositions set, AnalyseAlongTheLap either returns
    // a value or throws.
    if (!along->note.empty())
        call.err << "kestrion-cli: " << along->note << '\n';
    if (parsed.Has("--json"))
        TraceJson(input.selection, along->trace, units, call.out);
    else
        TraceText(input.selection, along->trace, call.out);
    return kExitOk;
}

int SegmentsCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json", "--turns"});
    const TraceSettings settings = ParseTraceSettings(parsed);
    const RunInput input = ReadRunInput(call, parsed);
    PrintInputNotes(input, call.err);
    // Segments need the laps traced, not the values along the grid.
    const std::optional<AlongTheLap> along = AnalyseAlongTheLap(call, input, settings, true, TraceDetail::LapsOnly);
    if (!along->note.empty())
        call.err << "kestrion-cli: " << along->note << '\n';
    // The text needs the trace too, for the lap length behind the percentages and to tell a run
    // without positions from one without laps. The JSON gives segment bounds in lap units and
    // shows both kinds of run with an empty laps list.
    if (parsed.Has("--json"))
        SegmentsJson(along->segments, call.out);
    else
        SegmentsText(input.selection, along->trace, along->segments, call.out);
    return kExitOk;
}

}  // namespace kestrion::cli
