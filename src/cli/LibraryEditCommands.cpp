/*
 * Changes one library run per command: its note, its tags, the laps left out, or its presence in
 * the library. BeginEdit parses the arguments, opens the library for writing and reads the run, so
 * an unknown id is refused before any change. The command then checks its remaining arguments,
 * makes a single call that changes the library and, except for remove, ends in FinishEdit. The run
 * kept in RunEdit is the state before the change; whatever is printed of the new state must be
 * read again.
 */
#include <ostream>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommands.h"
#include "import/Refusal.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"

namespace kestrion::cli {

namespace {

// An edit of one run: the run's id (the first argument) checked against the library before the
// change, and the run printed after it, as list prints it with --json.
struct RunEdit {
    CommandArgs parsed;
    // Constness of a RunEdit stops at this pointer, so the commands can change the library through
    // a const edit.
    std::unique_ptr<RunLibrary> library;
    LibraryRun run;
};

// Guarantees at least one positional argument to the code that follows. The id is parsed before
// the library is opened, so a malformed one never touches it.
RunEdit BeginEdit(const CommandCall& call, const std::set<std::string>& flags)
{
    RunEdit edit{ParseCommandArgs(call, flags), nullptr, {}};
    if (edit.parsed.positional.empty())
        throw UsageError("expected a run id");
    const std::int64_t id = ParseRunId(edit.parsed.positional.front());
    edit.library = OpenExistingLibrary(call, RunLibrary::Access::ReadWrite);
    edit.run = RunOrRefuse(*edit.library, id);
    return edit;
}

// Prints the run as it is now: the JSON of list, or the text line said.
int FinishEdit(const CommandCall& call, const RunEdit& edit, const std::string& said)
{
    // Reads the run afresh, because edit.run still holds the values from before the change.
    if (edit.parsed.Has("--json"))
        call.out << JsonText(LibraryRunJson(RunOrRefuse(*edit.library, edit.run.id))) << '\n';
    else
        call.out << "Run " << RunName(edit.run.id) << ": " << said << '\n';
    return kExitOk;
}

// The lap of --lap, which the run must have.
int LapOfRun(const RunEdit& edit)
{
    // Two limits apply: the option must lie within 1 to kMaxLaps, then within this run. For a run
    // of 12 laps, 13 may parse but is refused here.
    const int lap = ParseNumberOption(RequiredValue(edit.parsed, "--lap"), "--lap", 1, kMaxLaps);
    const std::size_t laps = edit.run.lapSpeeds.size();
    if (static_cast<std::size_t>(lap) > laps)
        throw Refusal("The run " + RunName(edit.run.id) + " has " + std::to_string(laps) +
                      (laps == 1 ? " lap" : " laps") + ", so it has no lap " + std::to_string(lap) +
                      "; nothing was changed.");
    return lap;
}

// The tags of a tag or untag command: every argument after the id.
std::vector<std::string> TagsOf(const RunEdit& edit)
{
    // Skipping the first argument is valid because BeginEdit has thrown if there was none.
    std::vector<std::string> tags(edit.parsed.positional.begin() + 1, edit.parsed.positional.end());
    if (tags.empty())
        throw UsageError("expected at least one tag after the run id");
    // All tags are checked before the caller changes anything, so one bad tag among several leaves
    // the run as it was. CheckedText is called only for its check here.
    for (const std::string& tag : tags) {
        if (tag.empty())
            throw UsageError("a tag cannot be empty");
        CheckedText(tag, "tag", false);
    }
    return tags;
}

std::string TagsSaid(const LibraryRun& run)
{
    std::string said;
    for (const std::string& tag : run.tags)
        said += (said.empty() ? "" : ", ") + Escaped(tag);
    return said.empty() ? "no tags" : "tags " + said;
}

}  // namespace

int LibraryNoteCommand(const CommandCall& call)
{
    const RunEdit edit = BeginEdit(call, {"--json"});
    // The note must be one argument, so a note of several words without quotes is turned away
    // instead of being cut to its first word.
    if (edit.parsed.positional.size() != 2)
        throw UsageError("expected a run id and the note (one argument; \"\" removes the note)");
    const std::string& note = CheckedText(edit.parsed.positional[1], "note", true);
    edit.library->SetNote(edit.run.id, note);
    return FinishEdit(call, edit, note.empty() ? "note removed" : "note \"" + Escaped(note) + "\"");
}

int LibraryTagCommand(const CommandCall& call)
{
    const RunEdit edit = BeginEdit(call, {"--json"});
    edit.library->AddTags(edit.run.id, TagsOf(edit));
    // The tags are read again for the message, as edit.run has the old ones.
    return FinishEdit(call, edit, TagsSaid(RunOrRefuse(*edit.library, edit.run.id)));
}

int LibraryUntagCommand(const CommandCall& call)
{
    const RunEdit edit = BeginEdit(call, {"--json"});
    edit.library->RemoveTags(edit.run.id, TagsOf(edit));
    return FinishEdit(call, edit, TagsSaid(RunOrRefuse(*edit.library, edit.run.id)));
}

int LibraryExcludeCommand(const CommandCall& call)
{
    const RunEdit edit = BeginEdit(call, {"--json"});
    if (edit.parsed.positional.size() != 1)
        throw UsageError("expected one run id");
    const int lap = LapOfRun(edit);
    const std::string& reason = CheckedText(RequiredValue(edit.parsed, "--reason"), "reason", false);
    // An empty reason is refused because the reason is all that show prints to explain why a lap
    // is left out.
    if (reason.empty())
        throw UsageError("option --reason needs a reason, not an empty text");
    edit.library->Exclude(edit.run.id, lap, reason);
    return FinishEdit(call, edit, "lap " + std::to_string(lap) + " left out (" + Escaped(reason) + ")");
}

int LibraryIncludeCommand(const CommandCall& call)
{
    const RunEdit edit = BeginEdit(call, {"--json"});
    if (edit.parsed.positional.size() != 1)
        throw UsageError("expected one run id");
    const int lap = LapOfRun(edit);
    // Include returns false when the lap was not left out, and that is reported as a refusal
    // rather than as a change.
    if (!edit.library->Include(edit.run.id, lap))
        throw Refusal("Lap " + std::to_string(lap) + " of the run " + RunName(edit.run.id) +
                      " is not left out; nothing was changed.");
    return FinishEdit(call, edit, "lap " + std::to_string(lap) + " counts again");
}

int LibraryRemoveCommand(const CommandCall& call)
{
    const RunEdit edit = BeginEdit(call, {"--json"});
    if (edit.parsed.positional.size() != 1)
        throw UsageError("expected one run id");
    // FinishEdit cannot be used after this, since it looks the run up again and the run is gone;
    // the message uses the id read beforehand.
    edit.library->Remove(edit.run.id);
    if (edit.parsed.Has("--json"))
        call.out << JsonText({{"removed", edit.run.id}}) << '\n';
    else
        call.out << "Removed run " << RunName(edit.run.id) << " from " << Escaped(edit.library->Path()) << '\n';
    return kExitOk;
}

}  // namespace kestrion::cli
