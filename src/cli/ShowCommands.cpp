/*
 * Prints what a replay or a lap file holds, as text or as JSON, and a lap file also as CSV. Both
 * commands parse their arguments first, then read the file and write the result to call.out. A lap
 * file has to be loaded before SpeedRangeOf runs, because the track name in the record decides
 * whether track constants can be found. That optional result then steers the output: with it the
 * printers add lap times and the speed range, without it they leave them out.
 */
#include "cli/ShowCommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "charts/LapCsv.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LapCommands.h"
#include "import/Refusal.h"
#include "import/ReplayFile.h"
#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"
#include "lapdata/LapFile.h"
#include "lapdata/LapTime.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

// The track constants and speed range of the record's track, or nothing when "TrackDat.Dat" is
// missing or does not list the track: lap times are an extra of show, not a condition of it.
// A table that exists but cannot be read, or whose entry is malformed, is an error.
std::optional<ProgramState> SpeedRangeOf(const TLapData& data, const std::string& path, const ProgramState& state)
{
    std::error_code ignored;
    // The overload with an error code does not throw: a path whose state cannot be determined
    // gives false and counts as a missing table.
    if (!std::filesystem::exists(InProgramDir(state, kTrackTableFile), ignored))
        return std::nullopt;
    // The constants are loaded into a copy, so the caller's state stays as it was even when
    // loading fails.
    ProgramState withTrack = state;
    try {
        LoadTrackData(data.TrackName, withTrack);
    } catch (const Refusal&) {
        return std::nullopt;
    }
    try {
        // FindSpeedRange works on the state that LoadTrackData has filled, so the order matters.
        // An arithmetic error is thrown again with the path added, so that the user can see which
        // lap file it came from.
        FindSpeedRange(data, withTrack);
    } catch (const ArithmeticError& e) {
        throw ArithmeticError(e.what() + ("\nIn the lap file " + Quoted(path) + "."));
    }
    return withTrack;
}

// The lap time of a lap with a speed; nothing for a lap without one.
std::optional<Real> TimeOfLap(const TLapData& data, int lap, int run, const ProgramState& track)
{
    const Real& speed = data.Speed(lap, run);
    // The negated comparison turns away a NaN along with zero and negative speeds before LapTime
    // gets to use the value.
    if (!(speed.Value() > 0.0L))
        return std::nullopt;
    return LapTime(track.TrackLength, speed);
}

void ShowJson(const TLapData& data, const std::optional<ProgramState>& track, std::ostream& out)
{
    Json doc = {{"status", data.Status}, {"track", JsonWindows1252(data.TrackName.Str())}};
    if (track) {
        doc["max_speed"] = track->MaxSpeed.ToDouble();
        doc["min_lap_time"] = track->MinLapTime.ToDouble();
    }
    // runs refers into doc, so no further key is added to doc while the reference is in use.
    Json& runs = doc["runs"] = Json::array();
    for (int run = 1; run <= data.RunCount; ++run) {
        Json speeds = Json::array();
        Json times = Json::array();
        for (int lap = 1; lap <= data.Laps(run); ++lap) {
            speeds.push_back(data.Speed(lap, run).ToDouble());
            // The null keeps times in step with speeds: speeds of 150 and 0 give a number and then
            // null, so one index means the same lap in both arrays.
            if (track) {
                const auto time = TimeOfLap(data, lap, run, *track);
                times.push_back(time ? Json(time->ToDouble()) : Json(nullptr));
            }
        }
        Json& entry = runs.emplace_back(Json{{"run", run},
                                             {"driver", JsonWindows1252(data.Driver(run).Str())},
                                             {"setup", JsonWindows1252(data.Setup(run).Str())},
                                             {"speeds", std::move(speeds)}});
        if (track)
            entry["times"] = std::move(times);
    }
    out << JsonText(doc) << '\n';
}

void ShowText(const TLapData& data, const std::optional<ProgramState>& track, std::ostream& out)
{
    out << "Status: " << data.Status << "\nTrack: " << NameForText(data.TrackName.View()) << "\nRuns: " << data.RunCount
        << '\n';
    if (track)
        out << "Fastest lap: " << ShortestText(track->MaxSpeed.ToDouble())
            << " mph\nShortest lap time: " << ShortestText(track->MinLapTime.ToDouble()) << " s\n";
    for (int run = 1; run <= data.RunCount; ++run) {
        out << "Run " << run << ": driver \"" << NameForText(data.Driver(run).View()) << "\", setup \""
            << NameForText(data.Setup(run).View()) << "\", " << int{data.Laps(run)} << " laps\n";
        for (int lap = 1; lap <= data.Laps(run); ++lap) {
            out << "  lap " << lap << ": " << ShortestText(data.Speed(lap, run).ToDouble()) << " mph";
            if (track) {
                if (const auto time = TimeOfLap(data, lap, run, *track))
                    out << ", " << ShortestText(time->ToDouble()) << " s";
            }
            out << '\n';
        }
    }
}

}  // namespace

int InfoCommand(const CommandCall& call)
{
    std::ostream& out = call.out;
    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    ReplayFile replay(OnePositional(parsed, "replay file"));
    const std::string driver = replay.DriverName();
    const std::string track = replay.TrackName().Str();
    std::vector<std::uint32_t> positions;
    replay.WalkRecords([&](std::uint32_t v) { positions.push_back(v); });
    // The lap count below depends on the direction, and WalkRecords delivers the reverse of it:
    // 10, 500, 900, 20, 400 has one drop, while the same values backwards have three.
    std::reverse(positions.begin(), positions.end());
    std::size_t laps = 0;
    // A position lower than the one before starts a new lap, so 900 followed by 20 adds one. Equal
    // positions add nothing, and the lap still under way at the end is not counted. An empty or
    // single-sample replay gives 0.
    for (std::size_t i = 1; i < positions.size(); ++i)
        laps += positions[i] < positions[i - 1] ? 1 : 0;

    if (parsed.Has("--json")) {
        out << JsonText({{"track", JsonWindows1252(track)},
                         {"driver", JsonWindows1252(driver)},
                         {"samples", positions.size()},
                         {"laps", laps},
                         {"positions", positions}})
            << '\n';
    } else {
        out << "Track: " << NameForText(track) << "\nDriver: " << NameForText(driver)
            << "\nSamples: " << positions.size() << "\nLaps: " << laps << '\n';
    }
    return kExitOk;
}

int ShowCommand(const CommandCall& call)
{
    std::ostream& out = call.out;
    const CommandArgs parsed = ParseCommandArgs(call, {"--json", "--csv"});
    if (parsed.Has("--json") && parsed.Has("--csv"))
        throw UsageError("options --json and --csv exclude each other");
    auto data = std::make_unique<TLapData>();
    const std::string& path = OnePositional(parsed, "lap file");
    // The load is an argument of this call, so data is filled before the note is written. The note
    // goes to call.err, which keeps it out of the JSON or CSV on call.out.
    NoteShortLapFile(call.err, path, LoadCheckedLapFile(path, *data));
    const std::optional<ProgramState> track = SpeedRangeOf(*data, path, call.state);
    if (parsed.Has("--csv"))
        out << LapCsv(*data, track ? std::optional<Real>(track->TrackLength) : std::nullopt);
    else if (parsed.Has("--json"))
        ShowJson(*data, track, out);
    else
        ShowText(*data, track, out);
    return kExitOk;
}

}  // namespace kestrion::cli
