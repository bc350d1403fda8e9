#pragma once

#include "cli/CommandTable.h"

namespace kestrion::cli {

// stats LAPFILE [--json]: opens the lap file as the window does and prints the statistics of every
// run, as the window's statistics table shows them. Returns the exit code; throws UsageError,
// Refusal (track not in the table) and the core's errors.
int StatsCommand(const CommandCall& call);

}  // namespace kestrion::cli
