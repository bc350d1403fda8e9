/*
 * Prints statistics for each run of the input, as text or as JSON. ReadRunInput supplies the
 * selected runs and the track length, ComputeRunStats turns them into figures, and one of two
 * printers writes the result. The figures hold numbers only, so the text printer looks up driver
 * and setup in the selection by run number. A run may have no figures, and both printers have to
 * allow for that.
 */
#include "cli/StatsCommand.h"

#include <memory>
#include <ostream>
#include <utility>

#include "analysis/RunStats.h"
#include "charts/LapCsv.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/RunInput.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

void StatsJson(const RunSelection& selection, const RecordStats& stats, std::ostream& out)
{
    Json runs = Json::array();
    for (const RunStats& run : stats.runs) {
        Json& entry = runs.emplace_back(Json{{"run", run.run}, {"laps", run.laps}, {"clean_laps", run.cleanLaps}});
        // The arguments of field are evaluated before it decides on null, so f needs a value even
        // for a run without figures. The default one is read but not printed by field, which
        // writes null in its place; the key itself stays, so every run has the same keys.
        const LapFigures f = run.figures.value_or(LapFigures{});
        const auto field = [&](const char* name, Json value) {
            entry[name] = run.figures ? std::move(value) : Json(nullptr);
        };
        field("best_lap", f.bestLap);
        field("best_time", static_cast<double>(f.bestTime.Value()));
        field("best_speed", static_cast<double>(f.bestSpeed.Value()));
        field("average_time", static_cast<double>(f.averageTime));
        field("median_time", static_cast<double>(f.medianTime));
        // One clean lap has no spread to speak of: null, as compare gives for its sd.
        entry["stdev_time"] = run.cleanLaps >= 2 ? Json(static_cast<double>(f.stdevTime)) : Json(nullptr);
        field("average_speed", static_cast<double>(f.averageSpeed));
        field("delta_to_best", static_cast<double>(f.deltaToBest));
    }
    out << JsonText({{"track", JsonWindows1252(selection.track)},
                     {"best_run", JsonOptional(stats.bestRun)},
                     {"runs", std::move(runs)}})
        << '\n';
}

std::string Fixed(Extended value)
{
    return FormatFixed(value, 3, '.');
}

void StatsText(const RunSelection& selection, const RecordStats& stats, std::ostream& out)
{
    // Runs from the library are shown by ID with a # in front, those of a lap file by plain
    // number.
    const bool library = selection.source == RunSource::Library;
    out << "Track: " << NameForText(selection.track) << "\nRuns: " << stats.runs.size()
        << "\nBest run: " << (stats.bestRun ? (library ? "#" : "") + std::to_string(*stats.bestRun) : "none") << '\n';
    for (const RunStats& run : stats.runs) {
        // Find gives null for a run that is not in the selection; its names are then printed as
        // empty strings.
        const SelectedRun* selected = selection.Find(run.run);
        out << RunTagCapital(selection.source, run.run) << ": driver \""
            << NameForText(selected != nullptr ? selected->driver : std::string()) << "\", setup \""
            << NameForText(selected != nullptr ? selected->setup : std::string()) << "\", " << run.cleanLaps << " of "
            << run.laps << (run.laps == 1 ? " lap" : " laps") << " clean\n";
        // Everything below reads the figures, so a run without them ends here. The two texts tell
        // a run with no laps that count from one whose laps were all left out as not clean.
        if (!run.figures) {
            out << (run.laps == 0 ? "  no lap counts\n" : "  no clean lap\n");
            continue;
        }
        const LapFigures& f = *run.figures;
        out << "  best lap " << f.bestLap << ": " << Fixed(f.bestTime.Value()) << " s, " << Fixed(f.bestSpeed.Value())
            << " mph\n"
            << "  clean laps: average " << Fixed(f.averageTime) << " s, median " << Fixed(f.medianTime) << " s, ";
        if (run.cleanLaps >= 2)
            out << "standard deviation " << Fixed(f.stdevTime) << " s, ";
        out << "average speed " << Fixed(f.averageSpeed) << " mph\n";
        // An empty bestRun equals no run number. The else branch dereferences it, so it relies on
        // a best run being named whenever some run has figures.
        if (stats.bestRun == run.run)
            out << "  the best run\n";
        else
            out << "  " << Fixed(f.deltaToBest) << " s slower on average than "
                << RunTag(selection.source, *stats.bestRun) << '\n';
    }
}

}  // namespace

int StatsCommand(const CommandCall& call)
{
    std::ostream& out = call.out;

    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    const RunInput input = ReadRunInput(call, parsed);
    // Written before the statistics are computed, so the notes on the input still appear if that
    // step throws.
    PrintInputNotes(input, call.err);
    const RecordStats stats = ComputeRunStats(input.selection, input.trackLength);
    if (parsed.Has("--json"))
        StatsJson(input.selection, stats, out);
    else
        StatsText(input.selection, stats, out);
    return kExitOk;
}

}  // namespace kestrion::cli
