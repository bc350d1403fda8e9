/*
 * Prints, exports, checks and backs up the runs of a run library, which the commands here open
 * read only. Each command parses its arguments, opens the library, gathers what it needs and then
 * writes JSON or text to call.out; refusals and usage errors leave as exceptions. The table of
 * list and both forms of show take their figures from SummariseRun, which passes a run through the
 * analysis code, so clean count, best and mean agree between them. Export and backup also write a
 * file, and check its path before they open the library.
 */
#include "cli/LibraryCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>

#include "analysis/CountedLaps.h"
#include "analysis/RunSelection.h"
#include "analysis/RunStats.h"
#include "analysis/Statistics.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LibraryAccess.h"
#include "cli/RunInput.h"
#include "import/Refusal.h"
#include "import/WorkFiles.h"
#include "lapdata/Errors.h"
#include "lapdata/FileLocks.h"
#include "lapdata/LapData.h"
#include "lapdata/LapFile.h"
#include "lapdata/LapTime.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Windows1252.h"
#include "library/ReplayFingerprint.h"
#include "library/RunLibrary.h"

namespace kestrion::cli {

namespace {

// Times in the table and in the summary lines of show get three decimals. The single laps of show
// go through ShortestText instead, so the same time can appear with a different number of digits
// there.
std::string Fixed(Extended value)
{
    return FormatFixed(value, 3, '.');
}

// The characters of UTF-8 text as a terminal lines them up: every byte but the continuation bytes.
std::size_t Width(std::string_view text)
{
    // A continuation byte has the top bits 10, so the mask 0xC0 leaves 0x80 of it. The letter é is
    // the bytes C3 A9: C3 gives C0 and is counted, A9 gives 80 and is not, so its width is 1 where
    // size() would say 2.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An empty list gives an empty text, so callers need no case of their own for a run without tags.
std::string Joined(const std::vector<std::string>& items, const std::string& separator)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

// "#3, #12".
std::string RunNames(const std::vector<std::int64_t>& ids)
{
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const std::int64_t id : ids)
        names.push_back(RunName(id));
    return Joined(names, ", ");
}

// The lines of a table with its columns padded to their widest cell; the columns in rightAligned
// (numbers) to the right, the last column never padded.
std::string AlignedTable(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& rightAligned)
{
    // The widths take a pass of their own, since no row can be padded before the widest cell of
    // each column is known. The length of rightAligned sets the number of columns: a row may hold
    // fewer cells but never more, or it would index past widths.
    std::vector<std::size_t> widths(rightAligned.size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The subtraction cannot go below zero, because the first pass took this same cell
            // into the maximum. Under the heading "Laps", 4 wide, the cell "12" gets two spaces in
            // front.
            const std::string padding(widths[c] - Width(row[c]), ' ');
            const bool last = c + 1 == row.size();
            line += c == 0 ? "" : "  ";
            line += rightAligned[c] ? padding + row[c] : row[c] + (last ? "" : padding);
        }
        // Rows that end in empty cells would otherwise end in blanks: a run with neither tags nor
        // note leaves the padding under Tags and the separator after it, and both are cut here.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + '\n';
    }
    return out;
}

// Escapes each tag on its own before joining, so the separators stay outside the escaped text.
std::string TagsForText(const std::vector<std::string>& tags)
{
    std::vector<std::string> shown;
    shown.reserve(tags.size());
    for (const std::string& tag : tags)
        shown.push_back(Escaped(tag));
    return Joined(shown, ", ");
}

// The heading is the first row and counts towards the column widths like any run. Heading, run
// cells and alignment flags must keep the same twelve columns in the same order, so a new column
// has to be added in all three places. A run without a best lap or a mean shows a dash there.
void ListText(const std::vector<LibraryRun>& runs, std::ostream& out)
{
    std::vector<std::vector<std::string>> rows = {{"ID", "Date", "Track", "Driver", "Setup", "Laps", "Clean",
                                                   "Best (s)", "Mean (s)", "Positions", "Tags", "Note"}};
    for (const LibraryRun& run : runs) {
        const RunSummary summary = SummariseRun(run);
        rows.push_back({std::to_string(run.id), run.importedAt, NameForText(run.track), NameForText(run.driver),
                        NameForText(run.setup), std::to_string(run.lapSpeeds.size()), std::to_string(summary.cleanLaps),
                        summary.best ? Fixed(summary.best->time.Value()) : "-",
                        summary.meanTime ? Fixed(*summary.meanTime) : "-", run.hasPositions ? "yes" : "no",
                        TagsForText(run.tags), Escaped(run.note)});
    }
    out << AlignedTable(rows, {true, false, false, false, false, true, true, true, true, false, false, false});
}

// What show says of each lap: its speed and time, and whether it is clean or left out.
struct LapLine {
    int lap = 0;
    Real speed;
    std::optional<Real> time;
    std::optional<bool> clean;  // only for laps that count
    // Points into the excluded list of the run and owns nothing; null when the lap is not left
    // out. The run must outlive the line.
    const ExcludedLap* excluded = nullptr;
};

// Makes one line for each lap speed, in lap order, and looks the lap up by number in the counted
// laps of the summary and in the run's exclusions. A lap found in neither keeps clean and excluded
// unset.
std::vector<LapLine> LapLines(const LibraryRun& run, const RunSummary& summary)
{
    std::vector<LapLine> lines;
    for (std::size_t i = 0; i < run.lapSpeeds.size(); ++i) {
        LapLine line;
        // Laps are numbered from 1 but stored from 0, so lapSpeeds[0] is lap 1.
        line.lap = static_cast<int>(i) + 1;
        line.speed = run.lapSpeeds[i];
        // Without a speed above zero the time stays empty; show then prints null in the JSON and
        // leaves the time out of the text.
        if (line.speed.Value() > 0.0L)
            line.time = LapTime(run.trackLength, line.speed);
        for (const CountedLap& counted : summary.counted) {
            if (counted.lap == line.lap)
                line.clean = counted.clean;
        }
        for (const ExcludedLap& excluded : run.excluded) {
            if (excluded.lap == line.lap)
                line.excluded = &excluded;
        }
        lines.push_back(line);
    }
    return lines;
}

// Extends the JSON that list prints for a run with lap_list, excluded_laps and replay, so a reader
// of list's output finds the same keys here.
void ShowJson(const LibraryRun& run, const std::optional<LibraryReplay>& replay, std::ostream& out)
{
    const RunSummary summary = SummariseRun(run);
    Json doc = LibraryRunJson(run);
    // This reference into doc is used up before the next key is added, so it does not matter
    // whether adding a key moves the values already stored.
    Json& laps = doc["lap_list"] = Json::array();
    for (const LapLine& line : LapLines(run, summary)) {
        // A false in clean stands both for a lap that missed the 107% limit and for one that does
        // not count at all; the reason in excluded tells the left-out laps apart.
        laps.push_back(Json{{"lap", line.lap},
                            {"speed", line.speed.ToDouble()},
                            {"time", line.time ? Json(line.time->ToDouble()) : Json(nullptr)},
                            {"clean", line.clean.value_or(false)},
                            {"excluded", line.excluded != nullptr ? Json(line.excluded->reason) : Json(nullptr)}});
    }
    Json& excluded = doc["excluded_laps"] = Json::array();
    for (const ExcludedLap& lap : run.excluded)
        excluded.push_back(Json{{"lap", lap.lap}, {"reason", lap.reason}});
    // Set to null first, so the key is present for a run without a replay too. The samples entry
    // is the number of position samples, not the samples themselves.
    doc["replay"] = nullptr;
    if (replay) {
        doc["replay"] = Json{{"file", replay->fileName},
                             {"size", replay->size},
                             {"fingerprint", FingerprintText(replay->fingerprint)},
                             {"lap_units", replay->lapUnits},
                             {"track_length", replay->trackLength.ToDouble()},
                             {"samples", replay->positions.size()}};
    }
    out << JsonText(doc) << '\n';
}

void ShowText(const LibraryRun& run, const std::optional<LibraryReplay>& replay, std::ostream& out)
{
    const RunSummary summary = SummariseRun(run);
    out << "Run " << RunName(run.id) << "\nDate: " << run.importedAt << "\nTrack: " << NameForText(run.track)
        << "\nDriver: \"" << NameForText(run.driver) << "\"\nSetup: \"" << NameForText(run.setup)
        << "\"\nLaps: " << run.lapSpeeds.size() << ", " << summary.cleanLaps << " clean\n";
    // Best lap and mean are both optional: a run in which no lap counts has neither, and its lines
    // are dropped rather than printed with a zero.
    if (summary.best)
        out << "Best lap: " << summary.best->lap << ", " << Fixed(summary.best->time.Value()) << " s\n";
    if (summary.meanTime)
        out << "Mean of the clean laps: " << Fixed(*summary.meanTime) << " s\n";
    if (!run.tags.empty())
        out << "Tags: " << TagsForText(run.tags) << '\n';
    if (!run.note.empty())
        out << "Note: " << Escaped(run.note) << '\n';
    if (replay) {
        out << "Replay: " << Quoted(replay->fileName) << ", " << replay->size << " bytes, fingerprint "
            << FingerprintText(replay->fingerprint) << ", " << replay->lapUnits << " position units and "
            << ShortestText(replay->trackLength.ToDouble()) << " feet a lap, " << replay->positions.size()
            << " position samples\n";
    } else {
        out << "Replay: none\n";
    }
    for (const LapLine& line : LapLines(run, summary)) {
        out << "  lap " << line.lap << ": " << ShortestText(line.speed.ToDouble()) << " mph";
        if (line.time)
            out << ", " << ShortestText(line.time->ToDouble()) << " s";
        // The exclusion is tested first, so a left-out lap shows its reason whatever clean holds.
        // A lap that is neither left out nor counted gets no remark.
        if (line.excluded != nullptr)
            out << ", left out: " << Escaped(line.excluded->reason);
        else if (line.clean)
            out << (*line.clean ? ", clean" : ", not clean");
        out << '\n';
    }
}

// Refuses runs that one lap file cannot hold together: another track, or other track constants.
void RefuseMixedRuns(const std::vector<LibraryRun>& runs)
{
    // Needs at least one run for front(). Comparing each run with the first is enough to prove
    // them all alike, and the first always matches itself, so a single run passes.
    const LibraryRun& first = runs.front();
    for (const LibraryRun& run : runs) {
        if (run.track != first.track)
            throw Refusal("The runs " + RunName(first.id) + " (track " + Quoted(NameForText(first.track)) + ") and " +
                          RunName(run.id) + " (track " + Quoted(NameForText(run.track)) +
                          ") are of different tracks, and a lap file holds the runs of one track; nothing was "
                          "written.");
        // The speeds are what goes into the lap file, and a speed stands for a time only with its
        // track length: at 150 mph, or 220 feet a second, a lap of 13200 feet takes 60 s and one
        // of 11000 feet 50 s.
        if (run.lapUnits != first.lapUnits || !(run.trackLength == first.trackLength))
            throw Refusal("The runs " + RunName(first.id) + " and " + RunName(run.id) +
                          " were imported with different track constants (" + std::to_string(first.lapUnits) + " and " +
                          std::to_string(run.lapUnits) + " position units, " +
                          ShortestText(first.trackLength.ToDouble()) + " and " +
                          ShortestText(run.trackLength.ToDouble()) +
                          " feet a lap), so their lap speeds do not compare in one lap file; nothing was written.");
    }
}

// Refuses an output file that exists, unless the command was told to replace it.
void RefuseExistingOutput(const std::string& path, const CommandArgs& parsed)
{
    struct stat info {};
    // With --overwrite the path is not looked at. Otherwise a successful stat means the name is
    // taken, be it by a file or a folder.
    if (parsed.Has("--overwrite") || ::stat(path.c_str(), &info) != 0)
        return;
    throw Refusal("The file " + Quoted(path) + " exists already; nothing was written. Choose another name, or give " +
                  "--overwrite to replace it.");
}

}  // namespace

RunSummary SummariseRun(const LibraryRun& run)
{
    // Puts the run, with its exclusions, in the form the analysis takes, so the rules for which
    // laps count live in CountedLaps alone and are not repeated here.
    SelectedRun selected;
    selected.number = static_cast<int>(run.id);
    selected.driver = run.driver;
    selected.setup = run.setup;
    selected.lapSpeeds = run.lapSpeeds;
    selected.excluded = run.excluded;

    RunSummary summary;
    summary.counted = CountedLaps(selected, run.trackLength);
    // The best of the laps not left out, the first of equally short ones, as the 107% rule takes it.
    for (const CountedLap& lap : summary.counted) {
        // An unset best is tested first, so the first lap that qualifies is taken without a
        // comparison; after that only a strictly shorter time replaces it. With no qualifying lap,
        // best stays empty.
        if (!lap.excluded && (!summary.best || lap.time.Value() < summary.best->time.Value()))
            summary.best = lap;
    }
    // Counted laps of 60, 63 and 66 s give a limit of 60 × 1.07 = 64.2 s, so two laps are clean
    // and their mean is 61.5 s.
    const std::vector<Extended> clean = CleanTimes(summary.counted);
    summary.cleanLaps = static_cast<int>(clean.size());
    // With no clean laps there is nothing to average, and meanTime stays unset instead of becoming
    // zero.
    if (!clean.empty())
        summary.meanTime = stats::Mean(clean);
    return summary;
}

int LibraryListCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    if (!parsed.positional.empty())
        throw UsageError("unexpected argument " + Quoted(parsed.positional.front()));
    // The option arrives as UTF-8 and is converted to Windows-1252 before the library is asked for
    // the track. Left empty without --track, it also decides the wording when no run is found.
    std::optional<std::string> track;
    if (const std::string* value = parsed.Value("--track"))
        track = Utf8ToWindows1252(*value);
    const auto library = OpenExistingLibrary(call, RunLibrary::Access::ReadOnly);
    const std::vector<LibraryRun> runs = library->Runs(track);
    // JSON is tested before the empty case, so a script gets an empty runs array and never the
    // sentence meant for people. Finding no run is still kExitOk.
    if (parsed.Has("--json")) {
        Json list = Json::array();
        for (const LibraryRun& run : runs)
            list.push_back(LibraryRunJson(run));
        call.out << JsonText({{"library", library->Path()}, {"runs", std::move(list)}}) << '\n';
    } else if (runs.empty()) {
        call.out << (track ? "No run of the track " + Quoted(NameForText(*track)) + " is" : std::string("No run is"))
                 << " in the library " << Quoted(library->Path()) << ".\n";
    } else {
        ListText(runs, call.out);
    }
    return kExitOk;
}

int LibraryShowCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    const std::int64_t id = ParseRunId(OnePositional(parsed, "run id"));
    const auto library = OpenExistingLibrary(call, RunLibrary::Access::ReadOnly);
    const LibraryRun run = RunOrRefuse(*library, id);
    // A run can be in the library without a replay; the optional is then empty and both printers
    // say so.
    const std::optional<LibraryReplay> replay = library->ReplayOfRun(id);
    if (parsed.Has("--json"))
        ShowJson(run, replay, call.out);
    else
        ShowText(run, replay, call.out);
    return kExitOk;
}

// Builds the lap file in memory, in the order of --runs, and writes it only when each refusal has
// had its turn, so a refused export leaves an existing file as it was. Only the names, lap counts
// and speeds go in: tags, notes and exclusion marks stay behind, and a left-out lap is written as
// an ordinary speed.
int LibraryExportCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json", "--overwrite"});
    if (!parsed.positional.empty())
        throw UsageError("unexpected argument " + Quoted(parsed.positional.front()));
    const std::vector<int> given = ParseRunIds(RequiredValue(parsed, "--runs"), "--runs");
    const std::vector<std::int64_t> ids(given.begin(), given.end());
    const std::string& into = RequiredValue(parsed, "--into");
    // Also bounds the slots handed out below, as each id takes one.
    if (ids.size() > static_cast<std::size_t>(kMaxRuns))
        throw Refusal("A lap file holds at most " + std::to_string(kMaxRuns) + " runs, and --runs names " +
                      std::to_string(ids.size()) + "; nothing was written.");

    const std::string libraryPath = LibraryPath(call);
    RefuseOutputOverInputs(into, {libraryPath}, call.state);
    RefuseExistingOutput(into, parsed);
    const auto library = OpenExistingLibrary(call, RunLibrary::Access::ReadOnly);
    std::vector<LibraryRun> runs;
    runs.reserve(ids.size());
    for (const std::int64_t id : ids)
        runs.push_back(RunOrRefuse(*library, id));
    RefuseMixedRuns(runs);

    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->TrackName.Assign(runs.front().track);
    for (const LibraryRun& run : runs) {
        // Must come before the count is cast to a byte below, where a count over 255 would wrap:
        // 300 laps would be stored as 44.
        if (run.lapSpeeds.size() > static_cast<std::size_t>(kMaxLaps))
            throw Refusal("The run " + RunName(run.id) + " has " + std::to_string(run.lapSpeeds.size()) +
                          " laps, more than the " + std::to_string(kMaxLaps) +
                          " a lap file holds; nothing was written.");
        // Slots count from 1. The increment relies on ClearLapData having left RunCount at 0, so
        // the first run named gets slot 1.
        const int slot = ++data->RunCount;
        data->Driver(slot).Assign(run.driver);
        data->Setup(slot).Assign(run.setup);
        data->Laps(slot) = static_cast<std::uint8_t>(run.lapSpeeds.size());
        // Speed takes a lap number from 1, hence the step back by one into lapSpeeds.
        for (std::size_t lap = 1; lap <= run.lapSpeeds.size(); ++lap)
            data->Speed(static_cast<int>(lap), slot) = run.lapSpeeds[lap - 1];
    }
    // The lock needs its name: it lives to the end of the function and so covers the write, while
    // an unnamed temporary would be released before it.
    const FolderLocks lock({LapFileGuard(into)}, call.lockWait);
    WriteLapFileAtomically(into, *data);

    if (parsed.Has("--json")) {
        call.out << JsonText({{"lap_file", into}, {"runs", ids}}) << '\n';
    } else {
        call.out << "Saved " << Escaped(into) << " with " << ids.size() << (ids.size() == 1 ? " run: " : " runs: ")
                 << RunNames(ids) << '\n';
    }
    return kExitOk;
}

int LibraryCheckCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    if (!parsed.positional.empty())
        throw UsageError("unexpected argument " + Quoted(parsed.positional.front()));
    const auto library = OpenExistingLibrary(call, RunLibrary::Access::ReadOnly);
    const LibraryCheck check = library->Check();
    if (parsed.Has("--json")) {
        call.out << JsonText({{"library", library->Path()},
                              {"runs", check.runs},
                              {"replays", check.replays},
                              {"problems", check.problems},
                              {"clashes", check.clashes}})
                 << '\n';
    } else {
        call.out << "Library " << Quoted(library->Path()) << ": " << check.runs
                 << (check.runs == 1 ? " run, " : " runs, ") << check.replays
                 << (check.replays == 1 ? " replay\n" : " replays\n");
        call.out << (check.problems.empty() ? "Sound: no damage found\n" : "Damaged:\n");
        for (const std::string& problem : check.problems)
            call.out << "  " << ForDisplay(problem) << '\n';
        // Each group must hold at least one id for front(). For a group of 3 and 12 the line names
        // #3, #12 and says that #3 is taken.
        for (const std::vector<std::int64_t>& clash : check.clashes) {
            call.out << "Runs " << RunNames(clash)
                     << " have the same track, driver, setup and lap speeds: a lap file's run is taken as "
                     << RunName(clash.front()) << '\n';
        }
    }
    // Damage outranks clashes: a library with both returns kExitError, one with clashes alone
    // kExitRefused. The code is the same with and without --json, so scripts can rely on it.
    if (!check.problems.empty())
        return kExitError;
    return check.clashes.empty() ? kExitOk : kExitRefused;
}

int LibraryBackupCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json", "--overwrite"});
    const std::string& path = OnePositional(parsed, "backup file");
    const std::string libraryPath = LibraryPath(call);
    // The library's own path is passed as an input here, so that a backup aimed at it can be
    // refused before anything is opened.
    RefuseOutputOverInputs(path, {libraryPath}, call.state);
    RefuseExistingOutput(path, parsed);
    const auto library = OpenExistingLibrary(call, RunLibrary::Access::ReadOnly);
    library->Backup(path);
    if (parsed.Has("--json"))
        call.out << JsonText({{"library", library->Path()}, {"backup", path}}) << '\n';
    else
        call.out << "Backed up " << Escaped(library->Path()) << " to " << Escaped(path) << '\n';
    return kExitOk;
}

}  // namespace kestrion::cli
