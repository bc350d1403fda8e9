#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace kestrion {
struct ProgramState;
}

namespace kestrion::cli {

// compare LAPFILE [--reference N] [--margin S] [--gap S] [--window W] [--json]: every run against
// the reference run on its clean laps, with the verdict, laps needed, fall-off and best window.
// Returns the exit code; throws UsageError, Refusal (track not in the table) and the core's errors.
int CompareCommand(const std::vector<std::string>& args, std::size_t first, ProgramState& state, std::ostream& out);

}  // namespace kestrion::cli
