#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/CountedLaps.h"
#include "cli/CommandTable.h"
#include "lapdata/Real.h"

namespace kestrion {
struct LibraryRun;
}  // namespace kestrion

namespace kestrion::cli {

// The figures of a library run that list and show print, reckoned as the analysis reckons them:
// the laps that count (lap 2 on, with a speed), the laps the user left out never among them, and
// clean within 107% of the best of the rest.
struct RunSummary {
    std::vector<CountedLap> counted;  // in lap order
    int cleanLaps = 0;
    std::optional<CountedLap> best;    // the first of equally short laps
    std::optional<Extended> meanTime;  // of the clean laps, seconds
};

// Throws ArithmeticError when a lap time overflows, as the lap-time chart does.
RunSummary SummariseRun(const LibraryRun& run);

// library list [--track T] [--json]
int LibraryListCommand(const CommandCall& call);
// library show ID [--json]
int LibraryShowCommand(const CommandCall& call);
// library add REPLAY|FOLDER... [--setup NAME] [--json]: each replay imported as the import command
// does it, into an empty record, and recorded in the library without any lap file saved.
int LibraryAddCommand(const CommandCall& call);
// library note ID TEXT [--json]
int LibraryNoteCommand(const CommandCall& call);
// library tag ID TAG... [--json]
int LibraryTagCommand(const CommandCall& call);
// library untag ID TAG... [--json]
int LibraryUntagCommand(const CommandCall& call);
// library exclude ID --lap N --reason TEXT [--json]
int LibraryExcludeCommand(const CommandCall& call);
// library include ID --lap N [--json]
int LibraryIncludeCommand(const CommandCall& call);
// library remove ID [--json]
int LibraryRemoveCommand(const CommandCall& call);
// library export --runs ID,ID... --into FILE.LAP [--overwrite] [--json]
int LibraryExportCommand(const CommandCall& call);
// library check [--json]
int LibraryCheckCommand(const CommandCall& call);
// library backup FILE [--overwrite] [--json]
int LibraryBackupCommand(const CommandCall& call);

}  // namespace kestrion::cli
