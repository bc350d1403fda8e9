#include "analysis/Headline.h"

#include <algorithm>
#include <cmath>

#include "analysis/RunStats.h"
#include "lapdata/Windows1252.h"

namespace kestrion {

namespace {

// "LOOSE.STG (run 2)"; a run without a setup name is still named by its run.
std::string RunName(const TLapData& lapData, int run)
{
    const std::string setup = NameForText(lapData.Setup(run).View());
    return (setup.empty() ? std::string("unnamed setup") : setup) + " (run " + std::to_string(run) + ")";
}

std::string Laps(int count)
{
    return std::to_string(count) + (count == 1 ? " more clean lap" : " more clean laps");
}

const RunVerdict* Find(const RecordVerdict& verdict, int run)
{
    const auto found =
        std::find_if(verdict.runs.begin(), verdict.runs.end(), [run](const RunVerdict& v) { return v.run == run; });
    return found == verdict.runs.end() ? nullptr : &*found;
}

std::string RunSentence(const TLapData& lapData, const RecordVerdict& verdict, const RunVerdict& v,
                        const AnalysisSettings& settings, char separator)
{
    const auto Seconds = [separator](double value) { return FormatFixed(value, 3, separator) + " s"; };
    const std::string name = RunName(lapData, v.run);
    switch (v.verdict) {
        case VerdictWord::Faster:
            return name + " is faster by " + Seconds(std::fabs(*v.diff)) + " a lap.";
        case VerdictWord::Slower:
            return name + " is slower by " + Seconds(*v.diff) + " a lap.";
        case VerdictWord::Equivalent:
            return name + ": equivalent, within " + Seconds(settings.margin) + " a lap.";
        case VerdictWord::Inconclusive:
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
    if (verdict.runs.empty())
        return "No run yet: import a replay of each setup to compare them.";
    if (!verdict.reference)
        return "No run has 2 clean laps yet: drive more laps to compare the setups.";
    const std::string reference = RunName(lapData, *verdict.reference);
    if (verdict.runs.size() == 1)
        return reference + " is the only run: import a replay of another setup to compare.";
    std::string text = reference + (settings.reference ? " is the reference." : " is the fastest.");
    for (const RunVerdict& v : verdict.runs) {
        if (v.run != *verdict.reference)
            text += ' ' + RunSentence(lapData, verdict, v, settings, separator);
    }
    return text;
}

}  // namespace kestrion
