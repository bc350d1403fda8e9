#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace kestrion {
struct ProgramState;
struct TLapData;
}  // namespace kestrion

namespace kestrion::cli {

// Reads a lap file as the window's Open command does: the whole image checked before it replaces
// data, then the track constants of its track (when it holds runs or names a track) and the speed
// range. Throws IoError, FormatError (counts out of bounds), Refusal (track not in the table) and
// ArithmeticError; data and state are unchanged then.
void OpenLapFile(const std::string& path, TLapData& data, ProgramState& state);

// The commands below take the arguments after the command's name (from args[first] on), print
// their results to out and the core's messages to err, and return the exit code. They throw
// UsageError for a command line that does not fit, Refusal and the core's errors.

// import [--into LAPFILE] [--setup NAME] REPLAY.RPL ...: every replay as the next run, then the
// record saved to LAPFILE; LAPFILE is written only when every replay was added.
int ImportCommand(const std::vector<std::string>& args, std::size_t first, ProgramState& state, std::ostream& out,
                  std::ostream& err);

// delete LAPFILE --run N: run N taken out of the lap file, which is then saved.
int DeleteCommand(const std::vector<std::string>& args, std::size_t first, std::ostream& out);

}  // namespace kestrion::cli
