/*
 * Carries out the commands that change a lap file, adding replays as runs and deleting a run. Both
 * take their folder locks before they read the file, change a TLapData in memory and write the
 * file only once every change has succeeded, so a refusal or an exception before that leaves it as
 * it was. Import reports its runs and passes them on to the run library only after the save. The
 * helpers for setup names and short files are shared with other commands and write their notes to
 * the stream they are given.
 */
#include "cli/LapCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/LibraryRecording.h"
#include "cli/StderrPrompts.h"
#include "import/ImportReplay.h"
#include "import/OpenLapData.h"
#include "import/Refusal.h"
#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "import/WorkFiles.h"
#include "lapdata/Errors.h"
#include "lapdata/FileLocks.h"
#include "lapdata/FileNames.h"
#include "lapdata/LapData.h"
#include "lapdata/LapFile.h"
#include "lapdata/ProgramState.h"
#include "lapdata/RunDeletion.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

// A lap file that does not exist yet starts as a cleared record; any other failure to look at
// it is an error, so that an unreadable file is never replaced by a new one.
bool LapFileExists(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return true;
    // Only ENOENT counts as "not there yet"; a folder that may not be searched, for instance,
    // gives another errno and ends in the IoError below.
    if (errno == ENOENT)
        return false;
    throw IoError(DescribeIoFailure("open the lap file", path, errno));
}

}  // namespace

std::string StoredSetupName(std::ostream& err, const std::string& name)
{
    const std::string given = FileNameOf(name);
    std::string stored = Utf8ToWindows1252(given, 12);
    // Converted again without the limit, to see whether the limit dropped anything:
    // "qualifying-setup" has 16 characters and is stored as the 12 of "qualifying-s", so it counts
    // as cut.
    const bool cut = Utf8ToWindows1252(given).size() > stored.size();
    // Converted back, the stored bytes must be the beginning of the given name. A mere cut passes
    // this test, but a replaced character fails it: "Ωmega" is stored as "?mega". A "?" that the
    // user typed passes, and a character lost in the cut part is not reported as replaced.
    const bool replaced = !given.starts_with(Windows1252ToUtf8(stored));
    if (!cut && !replaced)
        return stored;
    err << "kestrion-cli: the setup name is stored as \"" << NameForText(stored) << "\" ("
        << (cut ? "cut to " + std::to_string(stored.size()) + " characters" : "") << (cut && replaced ? "; " : "")
        << (replaced ? "\"?\" for characters that Windows-1252 lacks" : "") << ").\n";
    return stored;
}

void NoteShortLapFile(std::ostream& err, const std::string& path, std::size_t size)
{
    if (size >= kLapDataSize)
        return;
    // The subtraction further down cannot wrap round, because sizes from kLapDataSize up have
    // returned above.
    err << "kestrion-cli: the lap file " << Quoted(path) << " is " << size << (size == 1 ? " byte" : " bytes")
        << " long, shorter than a whole record of " << kLapDataSize << " bytes; the missing " << kLapDataSize - size
        << " bytes are read as zeros.\n";
}

int ImportCommand(const CommandCall& call)
{
    ProgramState& state = call.state;
    const std::chrono::milliseconds lockWait = call.lockWait;
    std::ostream& out = call.out;
    std::ostream& err = call.err;

    const CommandArgs parsed = ParseCommandArgs(call, {});
    // The lap file is not optional: importing without saving would do nothing lasting.
    const std::string& into = RequiredValue(parsed, "--into");
    if (parsed.positional.empty())
        throw UsageError("expected at least one replay file");
    std::optional<std::string> setup;
    if (const std::string* value = parsed.Value("--setup"))
        setup = StoredSetupName(err, *value);

    // The lap file is read, added to and replaced, and the work files used, while no other Kestrion
    // can do the same.
    const FolderLocks locks({LapFileGuard(into), ProgramDirGuard(state)}, lockWait);
    // Declared after the locks, so it is destroyed before they are released and the work files are
    // never handled unlocked.
    const WorkFileSession workFiles(state, parsed.positional, into);

    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    if (LapFileExists(into))
        NoteShortLapFile(err, into, OpenLapData(into, *data, state));

    StderrPrompts prompts(err);
    std::ostringstream added;  // reported only once the runs are saved
    // Taken before the loop, because RunCount grows with each import: with 3 runs in the file, the
    // first new one is 4.
    const int firstRun = data->RunCount + 1;
    std::vector<std::unique_ptr<ImportWatch>> watches;  // for the run library, one a run
    for (const std::string& replay : parsed.positional) {
        std::unique_ptr<ImportWatch> watch = WatchOfImport(replay);
        if (!ImportOneReplay(state, *data, replay, prompts, {}, watch != nullptr ? watch->Capture() : nullptr)
                 .runAdded) {
            // The reason (track mismatch, full record) has just been shown through the prompts.
            err << "kestrion-cli: " << Quoted(replay) << " was not added, so " << Quoted(into) << " is unchanged.\n";
            // Returning here skips the write, so the runs added from earlier replays on the same
            // command line are dropped as well.
            return kExitRefused;
        }
        // A new run goes behind the others, so the count after the import is also its number.
        const int run = data->RunCount;
        if (setup)
            data->Setup(run).Assign(*setup);
        added << "Run " << run << ": " << int{data->Laps(run)} << " laps from " << Escaped(replay) << '\n';
        // Pushed even when it is null, so that the positions stay in step: watches[0] belongs to
        // firstRun, watches[1] to the run after it.
        watches.push_back(std::move(watch));
    }
    // The only write to the lap file, reached when every replay has been added. If it throws,
    // nothing is printed as saved and the run library hears nothing of the runs.
    WriteLapFileAtomically(into, *data);
    out << added.str() << "Saved " << Escaped(into) << " with " << data->RunCount
        << (data->RunCount == 1 ? " run\n" : " runs\n");
    RecordImportedRuns(call, *data, firstRun, watches);
    return kExitOk;
}

int DeleteCommand(const CommandCall& call)
{
    const std::chrono::milliseconds lockWait = call.lockWait;
    std::ostream& out = call.out;

    const CommandArgs parsed = ParseCommandArgs(call, {});
    const std::string& path = OnePositional(parsed, "lap file");
    // This only checks the number against the most runs a record can have; whether the file holds
    // that run is left to DeleteRun.
    const int run = ParseNumberOption(RequiredValue(parsed, "--run"), "--run", 1, kMaxRuns);

    // The program directory is not locked as it is for an import, since no work files are used
    // here.
    const FolderLocks lock({LapFileGuard(path)}, lockWait);
    auto data = std::make_unique<TLapData>();
    NoteShortLapFile(call.err, path, LoadCheckedLapFile(path, *data));
    // Read before the deletion, so that the refusal names the number of runs in the file itself.
    const int held = data->RunCount;
    if (!DeleteRun(*data, run))
        throw Refusal("Run " + std::to_string(run) + " is not held in the lap file " + Quoted(path) + ", which holds " +
                      std::to_string(held) + (held == 1 ? " run" : " runs") + "; nothing was deleted.");
    WriteLapFileAtomically(path, *data);
    out << "Deleted run " << run << " of " << Escaped(path) << "; " << data->RunCount
        << (data->RunCount == 1 ? " run remains\n" : " runs remain\n");
    return kExitOk;
}

}  // namespace kestrion::cli
