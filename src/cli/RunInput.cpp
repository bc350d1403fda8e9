/*
 * Turns a command's arguments into the runs it works on, either from the run library by id or from
 * a lap file. Both paths fill the same RunInput, so later steps need to look at the selection's
 * source only where numbering differs: library runs go by id, lap file runs by their number in the
 * file. Problems with the library stop a command that names library runs, but for a lap file they
 * only cost the left-out laps. The remaining functions check options against that selection and
 * list the files read.
 */
#include "cli/RunInput.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/LapCommands.h"
#include "cli/LibraryAccess.h"
#include "import/OpenLapData.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Windows1252.h"
#include "library/RunLibrary.h"

namespace kestrion::cli {

namespace {

// "#3", "#3 and #7", "#3, #7 and #9".
std::string Ids(const std::vector<int>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // With three ids, the second is preceded by a comma and the last by "and"; with two, only
        // "and" is used.
        if (i > 0)
            text += i + 1 == ids.size() ? " and " : ", ";
        text += RunTag(RunSource::Library, ids[i]);
    }
    return text;
}

RunInput ReadLibraryRuns(const CommandCall& call, const std::string& list)
{
    // ParseRunIds returns at least one id, and a missing run throws below, so runs.front() is
    // valid further down.
    const std::vector<int> ids = ParseRunIds(list, "--runs");
    const std::string path = LibraryPathOrNone(call);
    if (path.empty())
        throw UsageError("option --runs needs the run library: give it with --library FILE, or set HOME");
    const RunLibrary library(path, RunLibrary::Access::ReadOnly);

    std::vector<LibraryRun> runs;
    std::vector<int> missing;
    for (const int id : ids) {
        if (std::optional<LibraryRun> run = library.Run(id))
            runs.push_back(std::move(*run));
        else
            missing.push_back(id);
    }
    if (!missing.empty())
        throw UsageError("option --runs names " + Ids(missing) + ", but the run library " + Quoted(path) +
                         (missing.size() == 1 ? " holds no such run" : " holds no such runs"));

    const LibraryRun& first = runs.front();
    for (const LibraryRun& run : runs) {
        if (run.track != first.track)
            throw UsageError("option --runs names runs of different tracks: " +
                             RunTag(RunSource::Library, static_cast<int>(first.id)) + " is of " +
                             Quoted(NameForText(first.track)) + ", " +
                             RunTag(RunSource::Library, static_cast<int>(run.id)) + " of " +
                             Quoted(NameForText(run.track)) + "; an analysis compares runs of one track");
        // RunInput carries a single track length for all its runs, so runs with other constants
        // cannot share one selection.
        if (run.lapUnits != first.lapUnits || !(run.trackLength == first.trackLength))
            throw UsageError(
                "option --runs names runs of " + Quoted(NameForText(first.track)) +
                " imported with different track constants: " + RunTag(RunSource::Library, static_cast<int>(first.id)) +
                " with " + std::to_string(first.lapUnits) + " units and " + ShortestText(first.trackLength.ToDouble()) +
                " feet a lap, " + RunTag(RunSource::Library, static_cast<int>(run.id)) + " with " +
                std::to_string(run.lapUnits) + " units and " + ShortestText(run.trackLength.ToDouble()) +
                " feet; their lap times would not compare");
    }

    RunInput input;
    input.selection.source = RunSource::Library;
    input.selection.track = first.track;
    input.trackLength = first.trackLength;
    // The members are moved out only now, after the checks and the copies taken through first,
    // which refers into the same vector. The order of --runs is kept.
    for (LibraryRun& run : runs) {
        SelectedRun selected;
        selected.number = static_cast<int>(run.id);
        selected.driver = std::move(run.driver);
        selected.setup = std::move(run.setup);
        selected.lapSpeeds = std::move(run.lapSpeeds);
        selected.excluded = std::move(run.excluded);
        input.selection.runs.push_back(std::move(selected));
    }
    return input;
}

RunInput ReadLapFile(const CommandCall& call, const std::string& path)
{
    RunInput input;
    input.lapFile = path;
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    input.lapFileSize = OpenLapData(path, *data, call.state);
    // Read after OpenLapData, which works on this same state; the value from before the call may
    // belong to another track.
    input.trackLength = call.state.TrackLength;
    input.selection = SelectionOfLapData(*data);

    // The laps left out in the library apply to the same runs of a lap file; without a library,
    // or with one that cannot be read, the lap file's runs are taken whole.
    const std::string library = LibraryPathOrNone(call);
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing, so a library that does
    // not exist yet is passed over without a note.
    if (library.empty() || !std::filesystem::is_regular_file(library, error))
        return input;
    try {
        const RunLibrary runs(library, RunLibrary::Access::ReadOnly);
        // The exclusions go into a copy, so a library that fails halfway does not leave some runs
        // with laps left out and others whole.
        RunSelection selection = input.selection;  // all or nothing
        ApplyLibraryExclusions(selection, runs);
        input.selection = std::move(selection);
    } catch (const Error& e) {
        input.notes.push_back("The run library cannot be read, so no lap is left out: " + ForDisplay(e.what()));
    }
    return input;
}

}  // namespace

void ApplyLibraryExclusions(RunSelection& selection, const RunLibrary& library)
{
    // Runs are matched by content because a lap file's run numbers are unrelated to library ids. A
    // match replaces the run's whole exclusion list; a run without a match keeps what it had.
    for (SelectedRun& run : selection.runs) {
        if (const auto id = library.FindRun(selection.track, run.driver, run.setup, run.lapSpeeds)) {
            if (const std::optional<LibraryRun> found = library.Run(*id))
                run.excluded = found->excluded;
        }
    }
}

RunInput ReadRunInput(const CommandCall& call, const CommandArgs& parsed)
{
    // Value gives null when --runs is absent, so exactly one of the two sources must be present to
    // get past the checks below.
    const std::string* runs = parsed.Value("--runs");
    if (runs != nullptr && !parsed.positional.empty())
        throw UsageError("give either a lap file or --runs, not both");
    if (runs == nullptr && parsed.positional.empty())
        throw UsageError("expected one lap file, or --runs ID,ID... from the run library");
    if (runs != nullptr)
        return ReadLibraryRuns(call, *runs);
    return ReadLapFile(call, OnePositional(parsed, "lap file"));
}

std::vector<int> ParseRunIds(const std::string& list, const std::string& option)
{
    std::vector<int> ids;
    std::size_t start = 0;
    while (true) {
        // For "3,12,7" the items start at 0, 2 and 5; the last search finds no comma, so the rest
        // of the text is the final item. An empty list or a trailing comma still passes an empty
        // item to ParseNumberOption.
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const int id = ParseNumberOption(item, option, 1, INT_MAX);
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            throw UsageError("option " + option + " names run " + std::to_string(id) + " twice");
        ids.push_back(id);
        if (comma == std::string::npos)
            return ids;
        start = comma + 1;
    }
}

ByPlace<bool> ParseHiddenRuns(const std::string& list, const RunSelection& selection)
{
    // Lap file runs have their own parser; the code below translates library ids.
    if (selection.source == RunSource::LapFile)
        return ParseHidden(list);
    ByPlace<bool> hidden;
    for (const int id : ParseRunIds(list, "--hide")) {
        const int place = selection.PlaceOf(id);
        if (place < 0)
            throw UsageError("option --hide names " + RunTag(RunSource::Library, id) + ", which --runs does not name");
        // The flag is set by place, not id: with --runs 12,7 and --hide 7 it is the second run
        // that is marked. Ids can be far larger than the number of places.
        hidden[static_cast<std::size_t>(place)] = true;
    }
    return hidden;
}

int MaxRunNumber(const CommandArgs& parsed)
{
    // Depends on the arguments alone, so the limit is known before any run is read.
    return parsed.Value("--runs") != nullptr ? INT_MAX : kMaxRuns;
}

void CheckLibraryReference(const std::optional<int>& reference, const RunInput& input)
{
    // Does nothing without a reference or for a lap file.
    if (reference && input.selection.source == RunSource::Library && input.selection.Find(*reference) == nullptr)
        throw UsageError("option --reference names " + RunTag(RunSource::Library, *reference) +
                         ", which --runs does not name");
}

std::vector<std::string> InputFiles(const CommandCall& call, const CommandArgs& parsed)
{
    std::vector<std::string> files = parsed.positional;
    // The library is listed for a lap file too, because its exclusions are looked up there. The
    // path is added whether or not the file exists.
    if (std::string library = LibraryPathOrNone(call); !library.empty())
        files.push_back(std::move(library));
    return files;
}

void PrintInputNotes(const RunInput& input, std::ostream& err)
{
    // An empty lapFile means the runs came from the library, where there is no file size to remark
    // on.
    if (!input.lapFile.empty())
        NoteShortLapFile(err, input.lapFile, input.lapFileSize);
    for (const std::string& note : input.notes)
        err << "kestrion-cli: " << note << '\n';
}

}  // namespace kestrion::cli
