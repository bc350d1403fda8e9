/*
 * Turns each run's counted laps into a verdict against one reference run. The laps are first
 * reduced to clean samples, from which the reference is picked and each run's own figures are
 * filled in. Two comparisons follow, one at equal tyre age and one by Welch's test on the means.
 * Each gathers its raw p values over the runs it could test, adjusts them together with Holm and
 * only then words them, so no verdict can be settled run by run. The laps, samples and record.runs
 * share one order, so an index means the same run in all three.
 */
#include "analysis/Verdict.h"

#include <cmath>
#include <string>

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

constexpr double kLevel = 0.05;

// The mean and deviation stay 0 for a run without clean laps, so readers check the size of times
// before using them.
struct CleanSample {
    std::vector<Extended> times;
    std::vector<double> timesDouble;
    Extended mean = 0;
    Extended sd = 0;
};

CleanSample CleanSampleOf(const std::vector<CountedLap>& laps)
{
    CleanSample sample;
    sample.times = CleanTimes(laps);
    for (const Extended time : sample.times)
        sample.timesDouble.push_back(static_cast<double>(time));
    if (!sample.times.empty()) {
        sample.mean = stats::Mean(sample.times);
        sample.sd = stats::SampleDeviation(sample.times, sample.mean);
    }
    return sample;
}

// The fit runs over lap numbers, not positions in the list, so laps left out as not clean still
// leave their distance: clean laps 1, 2 and 5 sit at 1, 2 and 5.
std::optional<FallOff> FallOffOf(const std::vector<CountedLap>& laps)
{
    std::vector<std::pair<double, double>> points;
    for (const CountedLap& lap : laps) {
        if (lap.clean)
            points.emplace_back(lap.lap, lap.time.ToDouble());
    }
    if (points.size() < 3)
        return std::nullopt;
    const stats::TheilSenFit fit = stats::TheilSen(points);
    return FallOff{fit.slope, fit.ci95};
}

// The place of the reference among the runs: the one settings.reference names, else the lowest
// clean mean among the runs with 2 clean laps.
std::optional<std::size_t> ReferencePlace(const std::vector<RunLaps>& laps, const std::vector<CleanSample>& samples,
                                          const AnalysisSettings& settings)
{
    // A named reference is taken even with fewer than 2 clean laps; the Welch comparison then
    // leaves the other runs at "not enough laps".
    if (settings.reference) {
        const int run = *settings.reference;
        for (std::size_t i = 0; i < laps.size(); ++i) {
            if (laps[i].run == run)
                return i;
        }
        throw ArgumentError("There is no run " + std::to_string(run) + " to compare against.");
    }
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The strict comparison keeps the earlier run when two means are equal.
        if (samples[i].times.size() >= 2 && (!best || samples[i].mean < samples[*best].mean))
            best = i;
    }
    return best;
}

// Every run but the reference against it at equal tyre age, Holm's adjustment over the runs that
// have a fit.
void AddAdjustedVerdicts(const std::vector<RunLaps>& laps, const AnalysisSettings& settings,
                         std::optional<std::size_t> referencePlace, RecordVerdict& record)
{
    if (!referencePlace) {
        for (RunVerdict& v : record.runs)
            v.adjustedReason = "there is no reference (no run has 2 clean laps)";
        return;
    }
    const std::vector<LapPoint> reference = CleanLapPoints(laps[*referencePlace].laps);
    std::vector<double> rawP;
    std::vector<RunVerdict*> fitted;
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
        RunVerdict& v = record.runs[i];
        if (i == *referencePlace)
            continue;
        DriftOutcome outcome = FitAtEqualTyreAge(CleanLapPoints(laps[i].laps), reference, settings.margin);
        if (!outcome.fit) {
            v.adjustedReason = std::move(outcome.reason);
            continue;
        }
        v.adjusted = AdjustedVerdict{*outcome.fit};
        rawP.push_back(outcome.fit->p);
        // The pointers into record.runs hold only while that vector does not grow; its runs are
        // all added before this call.
        fitted.push_back(&v);
    }
    // The adjustment counts only runs with a fit, and holm[k] belongs to the run in fitted[k].
    const std::vector<double> holm = stats::Holm(rawP);
    for (std::size_t k = 0; k < fitted.size(); ++k) {
        AdjustedVerdict& adjusted = *fitted[k]->adjusted;
        adjusted.pHolm = holm[k];
        adjusted.verdict = WordOf(holm[k], adjusted.fit.pTost, adjusted.fit.diff);
    }
}

void CheckSettings(const AnalysisSettings& settings)
{
    // Written so that NaN fails too.
    if (!(settings.margin > 0 && std::isfinite(settings.margin)))
        throw ArgumentError("The equivalence margin must be a number of seconds above 0.");
    if (!(settings.gap > 0 && std::isfinite(settings.gap)))
        throw ArgumentError("The gap to resolve must be a number of seconds above 0.");
    if (settings.window < 1)
        throw ArgumentError("The best window needs at least 1 lap.");
}

}  // namespace

// A significant difference wins over equivalence: with pHolm 0.01, pTost 0.02 and diff -0.04 the
// word is Faster, though the run also lies within the margin. A p of exactly 0.05 counts for
// neither test.
VerdictWord WordOf(double pHolm, double pTost, double diff)
{
    if (pHolm < kLevel)
        return diff < 0 ? VerdictWord::Faster : VerdictWord::Slower;
    if (pTost < kLevel)
        return VerdictWord::Equivalent;
    return VerdictWord::Inconclusive;
}

const char* VerdictText(VerdictWord word)
{
    switch (word) {
        case VerdictWord::Reference:
            return "reference";
        case VerdictWord::NotEnoughLaps:
            return "not enough laps";
        case VerdictWord::Faster:
            return "faster";
        case VerdictWord::Slower:
            return "slower";
        case VerdictWord::Equivalent:
            return "equivalent";
        case VerdictWord::Inconclusive:
            return "inconclusive";
    }
    return "";
}

// Tries each starting lap and sums its window afresh. The window must be at least 1, which
// CheckSettings ensures for ComputeVerdict.
std::optional<BestWindow> FindBestWindow(const std::vector<CountedLap>& laps, int window)
{
    std::optional<BestWindow> best;
    Extended bestTotal = 0;
    // Adding on the left avoids an unsigned wrap below zero when there are fewer laps than the
    // window. Seven laps and a window of 5 give starts 0, 1 and 2.
    for (std::size_t first = 0; first + static_cast<std::size_t>(window) <= laps.size(); ++first) {
        Extended total = 0;
        Extended paces = 0;  // hours a mile, summed
        bool stretch = true;
        for (std::size_t k = first; k < first + static_cast<std::size_t>(window) && stretch; ++k) {
            const CountedLap& lap = laps[k];
            // A gap in the lap numbers ends the stretch as an unclean lap does: from lap 4, a
            // window of 3 needs laps 4, 5 and 6.
            stretch = lap.clean && lap.lap == laps[first].lap + static_cast<int>(k - first);
            total += lap.time.Value();
            paces += 1.0L / lap.speed.Value();
        }
        // An equal total is passed over, so the earliest window stays.
        if (!stretch || (best && total >= bestTotal))
            continue;
        bestTotal = total;
        // Dividing the laps by the summed paces weights speed by distance: laps at 100 and 50 mph
        // give 2 / 0.03, about 66.7 mph, not 75.
        best = BestWindow{laps[first].lap, window, static_cast<double>(total), static_cast<double>(total / window),
                          static_cast<double>(window / paces)};
    }
    return best;
}

RecordVerdict ComputeVerdict(const std::vector<RunLaps>& laps, const AnalysisSettings& settings)
{
    CheckSettings(settings);
    std::vector<CleanSample> samples;
    samples.reserve(laps.size());
    for (const RunLaps& run : laps)
        samples.push_back(CleanSampleOf(run.laps));

    RecordVerdict record;
    const std::optional<std::size_t> referencePlace = ReferencePlace(laps, samples, settings);
    if (referencePlace)
        record.reference = laps[*referencePlace].run;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const CleanSample& sample = samples[i];
        RunVerdict v;
        v.run = laps[i].run;
        v.cleanLaps = static_cast<int>(sample.times.size());
        if (!sample.times.empty())
            v.mean = static_cast<double>(sample.mean);
        if (sample.times.size() >= 2)
            v.sd = static_cast<double>(sample.sd);
        v.fallOff = FallOffOf(laps[i].laps);
        v.bestWindow = FindBestWindow(laps[i].laps, settings.window);
        record.runs.push_back(v);
    }
    // Comes before the early return so that, without a reference, each run still gets its reason.
    AddAdjustedVerdicts(laps, settings, referencePlace, record);
    if (!referencePlace)
        return record;

    const CleanSample& ref = samples[*referencePlace];
    std::vector<double> rawP;
    std::vector<RunVerdict*> tested;
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
        RunVerdict& v = record.runs[i];
        if (i == *referencePlace) {
            v.verdict = VerdictWord::Reference;
            continue;
        }
        const CleanSample& sample = samples[i];
        // The run keeps its default verdict, NotEnoughLaps, and stays out of Holm's count.
        if (sample.times.size() < 2 || ref.times.size() < 2)
            continue;
        const stats::WelchTest test = stats::Welch(
            {v.cleanLaps, *v.mean, *v.sd},
            {static_cast<int>(ref.times.size()), static_cast<double>(ref.mean), static_cast<double>(ref.sd)});
        v.diff = test.d;
        v.ci95 = test.ci95;
        v.df = test.df;
        v.p = test.p;
        v.pTost = stats::TostP(test, settings.margin);
        v.hlShift = stats::HodgesLehmann(sample.timesDouble, ref.timesDouble);
        const double refSd = static_cast<double>(ref.sd);
        // Both variances weigh the same whatever the lap counts: deviations of 0.3 and 0.4 give
        // the root of 0.125, about 0.354.
        const double pooled = std::sqrt((*v.sd * *v.sd + refSd * refSd) / 2);
        v.lapsNeeded = stats::SampleSizeForPower(settings.gap, pooled);
        rawP.push_back(test.p);
        tested.push_back(&v);
    }
    const std::vector<double> holm = stats::Holm(rawP);
    for (std::size_t k = 0; k < tested.size(); ++k) {
        RunVerdict& v = *tested[k];
        v.pHolm = holm[k];
        v.verdict = WordOf(holm[k], *v.pTost, *v.diff);
    }
    return record;
}

RecordVerdict ComputeVerdict(const RunSelection& selection, Real trackLength, const AnalysisSettings& settings)
{
    return ComputeVerdict(CountedLapsOfSelection(selection, trackLength), settings);
}

RecordVerdict ComputeVerdict(const TLapData& lapData, Real trackLength, const AnalysisSettings& settings)
{
    return ComputeVerdict(CountedLapsOfRecord(lapData, trackLength), settings);
}

}  // namespace kestrion
