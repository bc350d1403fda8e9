/*
 * Turns the computed verdicts into English sentences. The headline first deals with the cases that
 * allow no comparison, then names the reference and adds a sentence for every other run in the
 * verdict's order. A run that has a verdict at equal tyre age is worded from that one, otherwise
 * from its plain verdict. The number formatting and the rule for when drift explains a gap are
 * exported, so that other output can agree with the headline.
 */
#include "analysis/Headline.h"

#include <algorithm>
#include <cmath>

#include "analysis/RunStats.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

// Only exactly 1 takes the singular, so 0 reads "0 more clean laps".
std::string Laps(int count)
{
    return std::to_string(count) + (count == 1 ? " more clean lap" : " more clean laps");
}

// The pointer refers into verdict.runs and is valid only as long as that vector is unchanged; null
// means the run has no verdict there.
const RunVerdict* Find(const RecordVerdict& verdict, int run)
{
    const auto found =
        std::find_if(verdict.runs.begin(), verdict.runs.end(), [run](const RunVerdict& v) { return v.run == run; });
    return found == verdict.runs.end() ? nullptr : &*found;
}

// Laps with at most one decimal, the ".0" left out: "8 laps", "1 lap", "2.5 laps".
std::string LapCount(double laps, char separator)
{
    // Rounding comes before the choice of singular, so 1.04 becomes "1.0", then "1", and reads "1
    // lap".
    std::string text = FormatFixed(laps, 1, separator);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, std::string{separator, '0'}) == 0)
        text.resize(text.size() - 2);
    return text + (text == "1" ? " lap" : " laps");
}

// Requires v.adjusted to be set. The order of the cases matters: lines with different slopes have
// no single difference to report, so that case precedes the ones that quote fit.diff.
std::string AdjustedSentence(const RecordVerdict& verdict, const RunVerdict& v, const std::string& name,
                             const std::string& referenceName, const AnalysisSettings& settings, char separator)
{
    const auto Seconds = [separator](double value) { return FormatFixed(value, 3, separator) + " s"; };
    const AdjustedVerdict& adjusted = *v.adjusted;
    const DriftFit& fit = adjusted.fit;
    if (fit.firstSharedLap && fit.lastSharedLap) {
        const auto at = [separator](const LapDifference& d) {
            return Signed(d.diff, separator) + " s " + SignedInterval(d.ci95, separator) + " at lap " +
                   FormatFixed(d.lap, 0, separator);
        };
        return name + " and " + referenceName + " fade differently: the difference is " + at(*fit.firstSharedLap) +
               " and " + at(*fit.lastSharedLap) + ".";
    }
    // With rawDiff -0.2, lapGap -6 and diff +0.1 this says the run looks 0.200 s a lap faster, but
    // its laps were 6 laps fresher on average, and then gives +0.100 s with its interval and
    // verdict.
    if (DriftExplainsTheGap(v)) {
        return name + " looks " + Seconds(std::fabs(fit.rawDiff)) + " a lap " +
               (fit.rawDiff < 0 ? "faster" : "slower") + ", but its laps were " +
               LapCount(std::fabs(fit.lapGap), separator) + (fit.lapGap < 0 ? " fresher" : " older") +
               " on average; at equal tyre age the difference is " + Signed(fit.diff, separator) + " s " +
               SignedInterval(fit.ci95, separator) + ": " + VerdictText(adjusted.verdict) + ".";
    }
    // Differences are run minus reference, so a faster run has a negative diff and needs fabs,
    // while a slower one is already positive.
    switch (adjusted.verdict) {
        case VerdictWord::Faster:
            return name + " is faster by " + Seconds(std::fabs(fit.diff)) + " a lap at equal tyre age.";
        case VerdictWord::Slower:
            return name + " is slower by " + Seconds(fit.diff) + " a lap at equal tyre age.";
        case VerdictWord::Equivalent:
            return name + ": equivalent at equal tyre age, within " + Seconds(settings.margin) + " a lap.";
        default:
            break;
    }
    // Reached by the verdict words without a case of their own above, so the difference and its
    // interval are quoted instead of a conclusion.
    std::string sentence = name + ": inconclusive at equal tyre age, " + Signed(fit.diff, separator) + " s " +
                           SignedInterval(fit.ci95, separator);
    // The laps needed come from the spread about the mean: a guide where both verdicts are open.
    if (const auto laps = LapsToDrive(verdict, v))
        sentence += "; about " + Laps(*laps) + " in each run would tell a " + Seconds(settings.gap) + " gap";
    return sentence + ".";
}

// Expects a run other than the reference and a verdict that has a reference, because the adjusted
// branch dereferences it; VerdictHeadline ensures both. The Faster and Slower cases also rely on
// v.diff being set.
std::string RunSentence(const RunSelection& selection, const RecordVerdict& verdict, const RunVerdict& v,
                        const AnalysisSettings& settings, char separator)
{
    const auto Seconds = [separator](double value) { return FormatFixed(value, 3, separator) + " s"; };
    const std::string name = SetupRunName(selection, v.run);
    if (v.adjusted)
        return AdjustedSentence(verdict, v, name, SetupRunName(selection, *verdict.reference), settings, separator);
    switch (v.verdict) {
        case VerdictWord::Faster:
            return name + " is faster by " + Seconds(std::fabs(*v.diff)) + " a lap.";
        case VerdictWord::Slower:
            return name + " is slower by " + Seconds(*v.diff) + " a lap.";
        case VerdictWord::Equivalent:
            return name + ": equivalent, within " + Seconds(settings.margin) + " a lap.";
        case VerdictWord::Inconclusive:
            // The run is inconclusive and a reference exists by now, so LapsToDrive gives nothing
            // only when lapsNeeded is empty; that case gets the sentence about 10000 laps.
            if (const auto laps = LapsToDrive(verdict, v))
                return name + ": inconclusive; about " + Laps(*laps) + " in each run would tell a " +
                       Seconds(settings.gap) + " gap.";
            return name + ": inconclusive; over 10000 laps a run would be needed to tell a " + Seconds(settings.gap) +
                   " gap.";
        case VerdictWord::NotEnoughLaps:
            return name + ": not enough laps; a run needs 2 clean laps to be compared.";
        case VerdictWord::Reference:
            break;
    }
    return {};
}

}  // namespace

std::string SetupRunName(const RunSelection& selection, int run)
{
    // A run without a setup name is still named by its run.
    const SelectedRun* selected = selection.Find(run);
    // A run that the selection does not hold is treated like one with an empty setup name and
    // still gets its tag.
    const std::string setup = selected != nullptr ? NameForText(selected->setup) : std::string();
    return (setup.empty() ? std::string("unnamed setup") : setup) + " (" + RunTag(selection.source, run) + ")";
}

// The two checks are independent, so a run can get both cautions, inflation first. The limits
// themselves pass: an inflation of exactly 2 or a correlation of exactly 0.3 adds nothing.
std::vector<std::string> AdjustedCautions(const RunVerdict& run, char separator)
{
    std::vector<std::string> cautions;
    if (!run.adjusted)
        return cautions;
    const DriftFit& fit = run.adjusted->fit;
    if (fit.seInflation > kSeInflationLimit)
        cautions.push_back("its laps and the reference's cover different tyre ages (the uncertainty is " +
                           FormatFixed(fit.seInflation, 1, separator) +
                           " times what equal ages would give): wear cannot be told from the setup.");
    if (fit.r1 && *fit.r1 > kR1Limit)
        cautions.push_back("its laps look correlated (lag-one correlation " + FormatFixed(*fit.r1, 2, separator) +
                           "): the interval is optimistic.");
    return cautions;
}

bool DriftExplainsTheGap(const RunVerdict& run)
{
    if (!run.adjusted || (run.verdict != VerdictWord::Faster && run.verdict != VerdictWord::Slower))
        return false;
    const DriftFit& fit = run.adjusted->fit;
    // The product is positive only when both have the same sign, so drift that works against the
    // gap, or is 0, explains nothing. A driftPart of -0.3 with a rawDiff of -0.2 qualifies once
    // the adjusted verdict differs.
    return run.adjusted->verdict != run.verdict && fit.driftPart * fit.rawDiff > 0;
}

// With 20 laps needed, 8 clean laps in the run and 12 in the reference, the answer is 20 - 8 = 12.
// A reference absent from verdict.runs counts as 0 laps driven, and a surplus is cut to 0.
std::optional<int> LapsToDrive(const RecordVerdict& verdict, const RunVerdict& run)
{
    if (run.verdict != VerdictWord::Inconclusive || !run.lapsNeeded || !verdict.reference)
        return std::nullopt;
    const RunVerdict* reference = Find(verdict, *verdict.reference);
    const int driven = std::min(run.cleanLaps, reference != nullptr ? reference->cleanLaps : 0);
    return std::max(0, *run.lapsNeeded - driven);
}

std::string VerdictHeadline(const TLapData& lapData, const RecordVerdict& verdict, const AnalysisSettings& settings,
                            char separator)
{
    return VerdictHeadline(SelectionOfLapData(lapData), verdict, settings, separator);
}

std::string VerdictHeadline(const RunSelection& selection, const RecordVerdict& verdict,
                            const AnalysisSettings& settings, char separator)
{
    // These checks run from the least data upwards, and the reference must be known to exist
    // before it is dereferenced for its name.
    if (verdict.runs.empty())
        return "No run yet: import a replay of each setup to compare them.";
    if (!verdict.reference)
        return "No run has 2 clean laps yet: drive more laps to compare the setups.";
    const std::string reference = SetupRunName(selection, *verdict.reference);
    if (verdict.runs.size() == 1)
        return reference + " is the only run: import a replay of another setup to compare.";
    // A reference set in the settings need not be the quickest run, so it is called the fastest
    // only when none was set.
    std::string text = reference + (settings.reference ? " is the reference." : " is the fastest.");
    for (const RunVerdict& v : verdict.runs) {
        if (v.run != *verdict.reference)
            text += ' ' + RunSentence(selection, verdict, v, settings, separator);
    }
    return text;
}

std::string Signed(double value, char separator)
{
    const std::string text = FormatFixed(value, 3, separator);
    // The sign is read from the formatted text, so it agrees with the digits shown; zero written
    // without a minus gets a plus.
    return text.front() == '-' ? text : "+" + text;
}

std::string SignedInterval(const stats::Interval& interval, char separator)
{
    return "[" + Signed(interval.lo, separator) + ", " + Signed(interval.hi, separator) + "]";
}

}  // namespace kestrion
