#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace kestrion {
struct ProgramState;
}

namespace kestrion::cli {

// stats LAPFILE [--json]: opens the lap file as the window does and prints the statistics of every
// run, as the window's statistics table shows them. Returns the exit code; throws UsageError,
// Refusal (track not in the table) and the core's errors.
int StatsCommand(const std::vector<std::string>& args, std::size_t first, ProgramState& state, std::ostream& out);

}  // namespace kestrion::cli
