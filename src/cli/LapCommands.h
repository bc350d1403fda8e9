#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace kestrion {
struct ProgramState;
struct TLapData;
}  // namespace kestrion

namespace kestrion::cli {

// The commands below take the arguments after the command's name (from args[first] on), print
// their results to out and the core's messages to err, and return the exit code. They throw
// UsageError for a command line that does not fit, Refusal and the core's errors.

// import [--into LAPFILE] [--setup NAME] REPLAY.RPL ...: every replay as the next run, then the
// record saved to LAPFILE; LAPFILE is written only when every replay was added.
// The lap file's folder and the program directory are locked for the whole command, waiting at most
// lockWait for another Kestrion to finish with them.
int ImportCommand(const std::vector<std::string>& args, std::size_t first, ProgramState& state,
                  std::chrono::milliseconds lockWait, std::ostream& out, std::ostream& err);

// delete LAPFILE --run N: run N taken out of the lap file, which is then saved.
int DeleteCommand(const std::vector<std::string>& args, std::size_t first, std::chrono::milliseconds lockWait,
                  std::ostream& out);

}  // namespace kestrion::cli
