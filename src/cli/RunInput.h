#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/RunSelection.h"
#include "cli/Arguments.h"
#include "cli/CommandTable.h"
#include "lapdata/Real.h"

namespace kestrion {
class RunLibrary;
}

namespace kestrion::cli {

// The runs that stats, compare, plot and report look at: those of a lap file (its runs 1 to
// RunCount, with the laps the run library leaves out of the same runs), or the library's runs
// named by --runs, in the order named.
struct RunInput {
    RunSelection selection;
    Real trackLength;     // feet, for the lap times
    std::string lapFile;  // the lap file given; empty for --runs
    std::size_t lapFileSize = 0;
    std::vector<std::string> notes;  // lines for stderr: an unreadable library beside a lap file
};

// Reads what the command looks at: the one positional lap file (opened as the window opens it,
// the track constants from the track table), or `--runs ID,ID...` from the library (call.library,
// else RunLibrary::DefaultPath()). Throws UsageError when both or neither are given, for an id
// that is not a number or is named twice, an id the library does not hold, and runs of different
// tracks or track constants; the library's LibraryError when it cannot be read for --runs. A
// library beside a lap file that is missing or cannot be read never fails the command: no lap is
// left out then, and a damaged one gives a note.
RunInput ReadRunInput(const CommandCall& call, const CommandArgs& parsed);

// The lap file's runs looked up in the library by track, driver, setup and lap speeds, each
// taking the laps left out of the library's run it matches.
void ApplyLibraryExclusions(RunSelection& selection, const RunLibrary& library);

// "3,12,7": the ids of --runs in the order given. Throws UsageError for an item that is not an id
// (a whole number from 1) and for an id given twice.
std::vector<int> ParseRunIds(const std::string& list, const std::string& option);

// What --hide names, by the run's place in the selection: run numbers 1 to 10 of a lap file, or
// the ids of --runs. Throws UsageError for a run the selection does not hold.
ByPlace<bool> ParseHiddenRuns(const std::string& list, const RunSelection& selection);

// The number --reference takes: a lap file's run 1 to 10, or a library id with --runs.
int MaxRunNumber(const CommandArgs& parsed);

// Checks that --reference names one of the runs of --runs; throws UsageError otherwise. (A lap
// file's runs are checked by each command, which names the runs the file holds.)
void CheckLibraryReference(const std::optional<int>& reference, const RunInput& input);

// The files the command reads, which its output must not replace: the lap file given and the
// run library.
std::vector<std::string> InputFiles(const CommandCall& call, const CommandArgs& parsed);

// The lap file's short-file note and the input's notes on err.
void PrintInputNotes(const RunInput& input, std::ostream& err);

}  // namespace kestrion::cli
