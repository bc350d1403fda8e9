/*
 * Compares the runs of a selection with a reference run and prints the result as text or, with
 * --json, as one JSON document. CompareCommand turns the options into AnalysisSettings, reads the
 * runs, reduces them to their counted laps and passes these to ComputeVerdict. The two printers
 * format the resulting RecordVerdict and fetch driver and setup names from the selection by run
 * number. A figure that is absent becomes null or a missing key in the JSON, while the text leaves
 * its part out or says that there is none. The text rounds most figures to three decimals, so
 * exact values come from the JSON.
 */
#include "cli/CompareCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string_view>

#include "analysis/Headline.h"
#include "analysis/RunStats.h"
#include "analysis/Verdict.h"
#include "charts/LapCsv.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/RunInput.h"
#include "lapdata/LapData.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

// Seconds given on the command line: a plain decimal number above 0 (no sign, no NaN, no infinity).
double ParseSeconds(const std::string& text, const std::string& option)
{
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips no leading space or plus sign. The fixed format
    // takes no exponent: "1e3" stops at the "e", so stop is not end and the text is refused.
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // The empty test must come before front(). "inf" and "nan" are words that from_chars accepts,
    // so they are refused by value: NaN fails value > 0, and infinity fails isfinite.
    if (text.empty() || text.front() == '-' || ec != std::errc{} || stop != end || !(value > 0) ||
        !std::isfinite(value))
        throw UsageError("option " + option + " takes a number of seconds above 0, not \"" + text + "\"");
    return value;
}

// Gives an empty run for a number that the selection does not hold, so callers can read names and
// excluded laps without a null check. kNone is static because the returned reference must outlive
// the call.
const SelectedRun& RunOf(const RunSelection& selection, int run)
{
    static const SelectedRun kNone;
    const SelectedRun* selected = selection.Find(run);
    return selected != nullptr ? *selected : kNone;
}

// The laps the user left out of a run, with the reasons given.
Json ExcludedJson(const SelectedRun& run)
{
    // Starts as an array, so a run without excluded laps gives [] and not null.
    Json laps = Json::array();
    for (const ExcludedLap& lap : run.excluded)
        laps.push_back(Json{{"lap", lap.lap}, {"reason", lap.reason}});
    return laps;
}

// Writes an interval as the array [lo, hi], or null when there is none. A plain Interval converts
// to the optional parameter, so callers whose interval is not optional use it too.
Json Pair(const std::optional<stats::Interval>& interval)
{
    return interval ? Json{interval->lo, interval->hi} : Json(nullptr);
}

Json LapDifferenceJson(const LapDifference& d)
{
    return {{"lap", d.lap}, {"diff", d.diff}, {"ci95", Pair(d.ci95)}};
}

// The verdict at equal tyre age; the differences at the shared laps only when the runs fade
// differently.
Json AdjustedJson(const AdjustedVerdict& adjusted)
{
    const DriftFit& fit = adjusted.fit;
    Json json = {{"slope", fit.slope},
                 {"diff", fit.diff},
                 {"drift_part", fit.driftPart},
                 {"se", fit.se},
                 {"ci95", Pair(fit.ci95)},
                 {"df", fit.df},
                 {"p", fit.p},
                 {"p_holm", adjusted.pHolm},
                 {"p_tost", fit.pTost},
                 {"verdict", VerdictText(adjusted.verdict)},
                 {"se_inflation", fit.seInflation},
                 {"r1", JsonOptional(fit.r1)},
                 {"slopes_differ_p", JsonOptional(fit.slopesDifferP)}};
    // These two keys are added together or not at all, unlike the optional figures above, which
    // stay in place as null. A reader of the JSON has to test for the keys.
    if (fit.firstSharedLap && fit.lastSharedLap) {
        json["diff_first_shared_lap"] = LapDifferenceJson(*fit.firstSharedLap);
        json["diff_last_shared_lap"] = LapDifferenceJson(*fit.lastSharedLap);
    }
    return json;
}

// Numbers with 17 significant digits, so that they read back exactly.
void CompareJson(const RunSelection& selection, const RecordVerdict& verdict, const AnalysisSettings& options,
                 std::ostream& out)
{
    Json runs = Json::array();
    for (const RunVerdict& v : verdict.runs) {
        // Stays null when the run has no fall-off, so the key "falloff" is present for each run.
        // bestWindow below works the same way.
        Json fallOff = nullptr;
        if (v.fallOff)
            fallOff = {{"slope", v.fallOff->slope}, {"ci95", Pair(v.fallOff->ci95)}};
        Json bestWindow = nullptr;
        if (v.bestWindow) {
            const BestWindow& w = *v.bestWindow;
            bestWindow = {{"first_lap", w.firstLap},
                          {"laps", w.laps},
                          {"total_time", w.totalTime},
                          {"mean_time", w.meanTime},
                          {"avg_speed_mph", w.avgSpeed}};
        }
        // The verdict knows a run by its number only; names and excluded laps come from the
        // selection.
        const SelectedRun& selected = RunOf(selection, v.run);
        runs.push_back(Json{{"run", v.run},
                            {"driver", JsonWindows1252(NameUpToZero(selected.driver))},
                            {"setup", JsonWindows1252(NameUpToZero(selected.setup))},
                            {"clean_laps", v.cleanLaps},
                            {"mean", JsonOptional(v.mean)},
                            {"sd", JsonOptional(v.sd)},
                            {"diff", JsonOptional(v.diff)},
                            {"ci95", Pair(v.ci95)},
                            {"df", JsonOptional(v.df)},
                            {"p", JsonOptional(v.p)},
                            {"p_holm", JsonOptional(v.pHolm)},
                            {"p_tost", JsonOptional(v.pTost)},
                            {"hl_shift", JsonOptional(v.hlShift)},
                            {"verdict", VerdictText(v.verdict)},
                            {"laps_needed", JsonOptional(v.lapsNeeded)},
                            {"laps_to_drive", JsonOptional(LapsToDrive(verdict, v))},
                            {"falloff", std::move(fallOff)},
                            {"best_window", std::move(bestWindow)}});
        // Refers to the element just added. Adding another one to runs may move the elements, so
        // run must not be used after the next push_back.
        Json& run = runs.back();
        // The reference run gets neither key, as it is not compared with itself. Without a
        // reference each run gets "adjusted", with "adjusted_reason" beside it when that is null.
        if (!verdict.reference || v.run != *verdict.reference) {
            if (v.adjusted) {
                run["adjusted"] = AdjustedJson(*v.adjusted);
            } else {
                run["adjusted"] = nullptr;
                run["adjusted_reason"] = v.adjustedReason;
            }
        }
        run["excluded_laps"] = ExcludedJson(selected);
    }
    const Json doc = {{"track", JsonWindows1252(selection.track)},
                      {"reference", JsonOptional(verdict.reference)},
                      {"margin", options.margin},
                      {"gap", options.gap},
                      {"window", options.window},
                      {"headline", VerdictHeadline(selection, verdict, options)},
                      {"runs", std::move(runs)}};
    out << JsonText(doc, JsonDigits::Seventeen) << '\n';
}

std::string Fixed(double value)
{
    // The decimal point is passed explicitly, so this call asks for a dot.
    return FormatFixed(value, 3, '.');
}

// A difference with its sign always shown: "+0.094", "-0.031", "0.000".
std::string Signed(double value)
{
    // The sign is decided on the rounded text, not on the value: 0.0004 becomes "0.000", which
    // holds nothing but zeros and the point, and gets no plus. 0.094 holds other digits and
    // becomes "+0.094".
    const std::string text = Fixed(value);
    return text.front() == '-' || text.find_first_not_of("0.") == std::string::npos ? text : "+" + text;
}

std::string PValue(double p)
{
    // Three decimals would show 0.0004 as "0.000", which reads as a probability of zero. Exactly
    // 0.001 is still printed as a number.
    return p < 0.001 ? "< 0.001" : Fixed(p);
}

// The column width and the printed lines both take the setup from here, so the placeholder is
// measured just as it is printed.
std::string SetupOrNone(const RunSelection& selection, int run)
{
    const std::string setup = NameForText(RunOf(selection, run).setup);
    return setup.empty() ? "(no setup)" : setup;
}

// The characters of UTF-8 text, which is what a terminal's column counts.
std::size_t Utf8Length(std::string_view text)
{
    // Counts the bytes that do not continue a character. Continuation bytes have the top bits 10,
    // which the mask leaves as 0x80: "é" is the two bytes C3 A9 and counts as 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// The verdict at equal tyre age in a run's details, or why there is none.
void AdjustedText(const RunVerdict& v, const RecordVerdict& verdict, const AnalysisSettings& options, std::ostream& out)
{
    // Without a reference the text prints nothing here, while the JSON still gives the reason for
    // each run.
    if (!verdict.reference || v.run == *verdict.reference)
        return;
    if (!v.adjusted) {
        out << "  at equal tyre age: none, " << v.adjustedReason << '\n';
        return;
    }
    const AdjustedVerdict& adjusted = *v.adjusted;
    const DriftFit& fit = adjusted.fit;
    out << "  at equal tyre age: " << Signed(fit.diff) << " s/lap [" << Signed(fit.ci95.lo) << ", "
        << Signed(fit.ci95.hi) << "]  " << VerdictText(adjusted.verdict) << "; p " << PValue(fit.p) << ", after Holm "
        << PValue(adjusted.pHolm) << "; the same within " << Fixed(options.margin) << " s: p " << PValue(fit.pTost)
        << '\n';
    out << "  tyre age: ";
    // The word carries the direction and fabs drops the sign: a lapGap of -2.5 prints as "2.5 laps
    // fresher".
    if (fit.lapGap == 0)
        out << "its laps were as old as the reference's on average";
    else
        out << "its laps were " << FormatFixed(std::fabs(fit.lapGap), 1, '.') << " laps "
            << (fit.lapGap < 0 ? "fresher" : "older") << " on average";
    out << ", worth " << Signed(fit.driftPart) << " s/lap at a common fall-off of " << Signed(fit.slope) << " s/lap\n";
    // A p-value below kSlopesDifferLevel counts as "differs", one equal to it as "alike". The line
    // is missing when the fit has no such test.
    if (fit.slopesDifferP) {
        out << "  fall-off against the reference's: " << (*fit.slopesDifferP < kSlopesDifferLevel ? "differs" : "alike")
            << ", p " << PValue(*fit.slopesDifferP) << '\n';
    }
    // An absent lap difference becomes a null pointer and is skipped, so either one can be printed
    // without the other. The pointers lead into v, which outlives the loop.
    for (const LapDifference* d :
         {fit.firstSharedLap ? &*fit.firstSharedLap : nullptr, fit.lastSharedLap ? &*fit.lastSharedLap : nullptr}) {
        if (d != nullptr)
            out << "  difference at lap " << FormatFixed(d->lap, 0, '.') << ": " << Signed(d->diff) << " s ["
                << Signed(d->ci95.lo) << ", " << Signed(d->ci95.hi) << "]\n";
    }
    for (const std::string& caution : AdjustedCautions(v))
        out << "  caution: " << caution << '\n';
}

// Writes the report from the short to the detailed: the headline, the track and the reference, a
// table with one line a run, then a block of details for each run.
void CompareText(const RunSelection& selection, const RecordVerdict& verdict, const AnalysisSettings& options,
                 std::ostream& out)
{
    const RunSource source = selection.source;
    out << VerdictHeadline(selection, verdict, options) << "\n\n";
    out << "Track: " << NameForText(selection.track) << '\n';
    if (verdict.reference) {
        // "(chosen)" depends on whether --reference was given, not on which run it named: naming
        // the run that would have been picked anyway still prints "(chosen)".
        out << "Reference: " << RunTag(source, *verdict.reference) << ' ' << SetupOrNone(selection, *verdict.reference)
            << (options.reference ? " (chosen)" : " (the lowest mean of clean laps)") << '\n';
    } else {
        out << "Reference: none (no run has 2 clean laps)\n";
    }

    // At a glance: one line a run, the names and the setups in columns (a lap file's as wide as
    // "Run 10").
    std::size_t width = 0;
    std::size_t tagWidth = source == RunSource::LapFile ? RunTagCapital(source, 10).size() : 0;
    // Both widths must be known before the first line is printed, hence a pass of its own over the
    // runs.
    for (const RunVerdict& v : verdict.runs) {
        width = std::max(width, Utf8Length(SetupOrNone(selection, v.run)));
        tagWidth = std::max(tagWidth, RunTagCapital(source, v.run).size());
    }
    out << '\n';
    for (const RunVerdict& v : verdict.runs) {
        std::string setup = SetupOrNone(selection, v.run);
        // Padded by characters, since counting bytes would shift the columns after a name with
        // accents. width is the largest length over these same strings, so the unsigned
        // subtraction cannot wrap below zero.
        setup.append(width - Utf8Length(setup), ' ');
        std::string tag = RunTagCapital(source, v.run);
        tag.append(tagWidth - tag.size(), ' ');
        out << tag << ' ' << setup << "  ";
        // The verdict at equal tyre age takes precedence over the plain difference of means. A run
        // with neither, such as one that was not compared, shows its verdict text alone.
        if (v.adjusted) {
            const DriftFit& fit = v.adjusted->fit;
            out << Signed(fit.diff) << " s/lap [" << Signed(fit.ci95.lo) << ", " << Signed(fit.ci95.hi) << "]  "
                << VerdictText(v.adjusted->verdict) << " at equal tyre age"
                << (fit.firstSharedLap ? ", fades differently\n" : "\n");
        } else if (v.diff) {
            // Reads ci95 without a test, so ComputeVerdict has to set it whenever it sets diff.
            out << Signed(*v.diff) << " s/lap [" << Signed(v.ci95->lo) << ", " << Signed(v.ci95->hi) << "]  "
                << VerdictText(v.verdict) << '\n';
        } else {
            out << VerdictText(v.verdict) << '\n';
        }
    }

    for (const RunVerdict& v : verdict.runs) {
        out << '\n'
            << RunTagCapital(source, v.run) << ' ' << SetupOrNone(selection, v.run) << ": " << v.cleanLaps
            << (v.cleanLaps == 1 ? " clean lap" : " clean laps");
        if (v.mean)
            out << ", mean " << Fixed(*v.mean) << " s";
        if (v.sd)
            out << ", sd " << Fixed(*v.sd) << " s";
        out << '\n';
        // Prints nothing for the reference run, so its block goes straight on to the figures of
        // its own laps.
        AdjustedText(v, verdict, options, out);
        // p stands for the whole comparison of means: diff, ci95, pHolm, pTost and hlShift are
        // read below without a test and must be set whenever p is.
        if (v.p) {
            // Printed only when the table above showed the adjusted verdict in its place;
            // otherwise this line would repeat the table.
            if (v.adjusted)
                out << "  mean against mean: " << Signed(*v.diff) << " s/lap [" << Signed(v.ci95->lo) << ", "
                    << Signed(v.ci95->hi) << "]  " << VerdictText(v.verdict) << '\n';
            out << "  p " << PValue(*v.p) << ", after Holm " << PValue(*v.pHolm) << "; the same within "
                << Fixed(options.margin) << " s: p " << PValue(*v.pTost) << "; shift " << Signed(*v.hlShift) << " s\n";
            // An absent lapsNeeded is reported as more than 10000 laps. That number is written out
            // in the text below, so it has to agree with the limit that ComputeVerdict uses.
            if (v.lapsNeeded)
                out << "  " << *v.lapsNeeded << " laps a run in all would show a gap of " << Fixed(options.gap)
                    << " s (80% power)\n";
            else
                out << "  over 10000 laps a run would be needed to show a gap of " << Fixed(options.gap) << " s\n";
        }
        if (v.fallOff) {
            out << "  fall-off " << Signed(v.fallOff->slope) << " s/lap [" << Signed(v.fallOff->ci95.lo) << ", "
                << Signed(v.fallOff->ci95.hi) << "]\n";
        }
        if (v.bestWindow) {
            const BestWindow& w = *v.bestWindow;
            out << "  best " << w.laps << (w.laps == 1 ? " lap" : " laps") << " from lap " << w.firstLap << ": "
                << Fixed(w.totalTime) << " s, mean " << Fixed(w.meanTime) << " s, " << Fixed(w.avgSpeed) << " mph\n";
        }
    }
}

}  // namespace

// Runs the command and returns kExitOk whatever the verdict says, so a script has to read the
// verdict from the output. Failures leave as exceptions, which Run turns into exit codes.
int CompareCommand(const CommandCall& call)
{
    std::ostream& out = call.out;

    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    // Options that are not given keep the defaults of AnalysisSettings. An unset reference leaves
    // the choice to ComputeVerdict.
    AnalysisSettings options;
    if (const std::string* text = parsed.Value("--reference"))
        options.reference = ParseNumberOption(*text, "--reference", 1, MaxRunNumber(parsed));
    if (const std::string* text = parsed.Value("--margin"))
        options.margin = ParseSeconds(*text, "--margin");
    if (const std::string* text = parsed.Value("--gap"))
        options.gap = ParseSeconds(*text, "--gap");
    if (const std::string* text = parsed.Value("--window"))
        options.window = ParseNumberOption(*text, "--window", 1, 200);

    // Comes after the options above are parsed, so a malformed number is reported before any run
    // is read.
    const RunInput input = ReadRunInput(call, parsed);
    // The notes go to err, which keeps the output of --json a single document that can be parsed.
    PrintInputNotes(input, call.err);
    CheckLibraryReference(options.reference, input);
    const std::vector<RunLaps> laps = CountedLapsOfSelection(input.selection, input.trackLength);
    // A lap file's runs are numbered from 1 without gaps, so the number of runs is also the
    // highest valid number: with 3 runs, --reference 4 is refused. This can be checked only now
    // that the file has been read, and it has to happen before ComputeVerdict gets the number.
    if (input.selection.source == RunSource::LapFile && options.reference &&
        *options.reference > static_cast<int>(laps.size())) {
        throw UsageError("option --reference names run " + std::to_string(*options.reference) + ", but the lap file " +
                         (laps.empty() ? std::string("has no run") : "has runs 1 to " + std::to_string(laps.size())));
    }
    const RecordVerdict verdict = ComputeVerdict(laps, options);
    if (parsed.Has("--json"))
        CompareJson(input.selection, verdict, options, out);
    else
        CompareText(input.selection, verdict, options, out);
    return kExitOk;
}

}  // namespace kestrion::cli
