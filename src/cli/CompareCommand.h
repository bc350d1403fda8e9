#pragma once

#include "cli/CommandTable.h"

namespace kestrion::cli {

// compare LAPFILE [--reference N] [--margin S] [--gap S] [--window W] [--json]: every run against
// the reference run on its clean laps, with the verdict, laps needed, fall-off and best window.
// Returns the exit code; throws UsageError, Refusal (track not in the table) and the core's errors.
int CompareCommand(const CommandCall& call);

}  // namespace kestrion::cli
