/*
 * Records replays straight into the run library without a lap file. The arguments are expanded to
 * a list of replays, and each one is imported as run 1 of a freshly cleared record and recorded
 * from there, so that a failure is noted and the next replay still gets its turn. The library is
 * opened and the program directory locked once, before the loop, and both are kept to the end.
 * Progress and messages share stderr, where the progress line is cleared before a message is
 * written. The collected results go to stdout last, and the exit code sums them up.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LapCommands.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommands.h"
#include "cli/LibraryRecording.h"
#include "cli/StderrPrompts.h"
#include "import/ImportReplay.h"
#include "import/Refusal.h"
#include "import/WorkFiles.h"
#include "lapdata/Errors.h"
#include "lapdata/FileLocks.h"
#include "lapdata/FileNames.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion::cli {

namespace {

namespace fs = std::filesystem;

// The replays that the arguments name: a file as it is, a folder as its *.RPL files (any case),
// in name order, its subfolders not entered.
std::vector<std::string> ReplaysOf(const std::vector<std::string>& arguments, std::ostream& err, bool& allFound)
{
    std::vector<std::string> replays;
    for (const std::string& argument : arguments) {
        std::error_code error;
        // An error here is not reported: a path that does not exist counts as a file, and its
        // failure is then noted for that replay alone.
        if (!fs::is_directory(argument, error)) {
            replays.push_back(argument);
            continue;
        }
        std::vector<std::string> found;
        // With the error_code forms, a folder that cannot be opened or read ends the loop instead
        // of throwing, and becomes an IoError naming the folder below. That ends the command
        // before any replay is imported.
        for (fs::directory_iterator it(argument, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (HasExtension(name, ".rpl") && it->is_regular_file(error))
                found.push_back(name);
        }
        if (error)
            throw IoError(DescribeIoFailure("read the folder", argument, error.value()));
        // Folders are listed in no particular order, so sorting fixes the order in which runs are
        // recorded. It compares bytes, so RUN10.RPL comes before RUN2.RPL.
        std::sort(found.begin(), found.end());
        if (found.empty()) {
            err << "kestrion-cli: the folder " << Quoted(argument) << " holds no replay (*.RPL).\n";
            // An empty folder does not stop the other arguments, but it keeps the command from
            // returning kExitOk.
            allFound = false;
        }
        for (const std::string& name : found)
            replays.push_back((fs::path(argument) / name).string());
    }
    return replays;
}

// "3/40 RUN3.RPL" on the terminal, the line written over by the next and cleared before any
// message; nothing when stderr is no terminal.
class Progress {
public:
    explicit Progress(std::ostream& err) : m_err(err), m_shown(::isatty(STDERR_FILENO) == 1) {}
    void Show(std::size_t done, std::size_t all, const std::string& replay)
    {
        // The carriage return and the erase sequence remove the previous text, so a shorter name
        // leaves no remains. The flush is needed because no line end follows.
        if (m_shown)
            m_err << "\r\x1b[K" << done << '/' << all << ' ' << Escaped(FileNameOf(replay)) << std::flush;
    }
    void Clear()
    {
        if (m_shown)
            m_err << "\r\x1b[K" << std::flush;
    }

private:
    std::ostream& m_err;
    bool m_shown;
};

// The prompts of stderr that clear the progress line first and keep the last text shown, the
// reason for a replay that was not added.
class AddPrompts : public StderrPrompts {
public:
    AddPrompts(std::ostream& err, Progress& progress) : StderrPrompts(err), m_progress(progress) {}
    void ShowMessage(const std::string& title, const std::string& text) override
    {
        m_progress.Clear();
        lastText = text;
        StderrPrompts::ShowMessage(title, text);
    }
    void ReportError(const std::string& text) override
    {
        m_progress.Clear();
        lastText = text;
        StderrPrompts::ReportError(text);
    }
    // Public because the command empties it before each replay and reads it when no run was added.
    std::string lastText;

private:
    Progress& m_progress;
};

struct Added {
    std::int64_t id = 0;
    std::string replay;
    int laps = 0;
};

struct Failed {
    std::string replay;
    std::string reason;
};

}  // namespace

// Bad arguments, an unreadable folder, a library that cannot be opened or a lock that cannot be
// had end the command by an exception before the first import. Inside the loop, exceptions other
// than std::bad_alloc are turned into entries of the failed list.
int LibraryAddCommand(const CommandCall& call)
{
    const CommandArgs parsed = ParseCommandArgs(call, {"--json"});
    if (parsed.positional.empty())
        throw UsageError("expected at least one replay file or folder");
    std::string setup;
    if (const std::string* value = parsed.Value("--setup"))
        setup = StoredSetupName(call.err, *value);
    bool allFound = true;
    const std::vector<std::string> replays = ReplaysOf(parsed.positional, call.err, allFound);
    // Opened directly rather than through OpenExistingLibrary, because adding may make the library
    // when there is none yet.
    RunLibrary library(LibraryPath(call), RunLibrary::Access::ReadWrite);

    // The work files are used while no other Kestrion can.
    const FolderLocks locks({ProgramDirGuard(call.state)}, call.lockWait);
    Progress progress(call.err);
    // Keeps a reference to progress, which is therefore declared first and destroyed last.
    AddPrompts prompts(call.err, progress);
    std::vector<Added> added;
    std::vector<Failed> failed;
    // Stays true while replays are merely not added or refused; another exception clears it and so
    // changes the exit code.
    bool onlyRefused = true;
    for (std::size_t i = 0; i < replays.size(); ++i) {
        const std::string& replay = replays[i];
        progress.Show(i + 1, replays.size(), replay);
        // Otherwise a message about an earlier replay could be given as the reason for this one.
        prompts.lastText.clear();
        // The reason goes to stderr unless the import has shown it there already.
        const auto fail = [&](const std::string& reason, bool shown) {
            progress.Clear();
            call.err << "kestrion-cli: " << Quoted(replay) << " was not added"
                     << (shown ? "." : ": " + ForDisplay(reason)) << '\n';
            // The reason is kept even when stderr has shown it already, since the JSON output
            // lists it too.
            failed.push_back({replay, reason});
        };
        try {
            // The session lives for one pass of the try block, so it ends before the next replay
            // begins, also when the import throws.
            const WorkFileSession workFiles(call.state, {replay});
            // A fresh record for each replay, so that its run is number 1 and nothing of the
            // previous one carries over.
            auto data = std::make_unique<TLapData>();
            ClearLapData(*data);
            ImportWatch watch(replay);
            if (!ImportOneReplay(call.state, *data, replay, prompts, {}, watch.Capture()).runAdded) {
                fail(prompts.lastText.empty() ? "no run was added" : prompts.lastText, !prompts.lastText.empty());
                continue;
            }
            data->Setup(1).Assign(setup);
            // Record is called while the entry is being built, so if it throws, nothing is added
            // here and the replay ends up among the failed ones.
            added.push_back({library.Record(watch.Record(*data, 1, setup)), replay, data->Laps(1)});
        } catch (const std::bad_alloc&) {
            // Running out of memory is not the fault of one replay, so it ends the command. This
            // handler has to stand before the one for std::exception, which would catch it too.
            throw;
        } catch (const Refusal& e) {
            fail(e.what(), false);
        } catch (const std::exception& e) {
            onlyRefused = false;
            fail(TextOfFailure(e), false);
        }
    }
    // The last progress line is still standing, and stdout may be the same terminal.
    progress.Clear();

    if (parsed.Has("--json")) {
        // Made an array explicitly, because a default Json is null and would print as that when no
        // run was added.
        Json runs = Json::array();
        for (const Added& run : added)
            runs.push_back(Json{{"id", run.id}, {"replay", run.replay}, {"laps", run.laps}});
        Json failures = Json::array();
        for (const Failed& failure : failed)
            failures.push_back(Json{{"replay", failure.replay}, {"reason", failure.reason}});
        call.out << JsonText({{"library", library.Path()}, {"runs", std::move(runs)}, {"failed", std::move(failures)}})
                 << '\n';
    } else {
        for (const Added& run : added)
            call.out << "Run " << RunName(run.id) << ": " << run.laps << (run.laps == 1 ? " lap" : " laps") << " from "
                     << Escaped(run.replay) << '\n';
        call.out << "Recorded " << added.size() << " of " << replays.size()
                 << (replays.size() == 1 ? " replay in " : " replays in ") << Escaped(library.Path()) << '\n';
    }
    // With three replays added and one empty folder, failed is empty but allFound is false, so the
    // result is kExitRefused. A single failure of another kind outweighs any refusals and gives
    // kExitError.
    if (failed.empty() && allFound)
        return kExitOk;
    return onlyRefused ? kExitRefused : kExitError;
}

}  // namespace kestrion::cli
