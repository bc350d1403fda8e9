#pragma once

#include "cli/CommandTable.h"

namespace kestrion::cli {

// chart LAPFILE --mode speed|time [--hide N,N...] --out FILE.png|FILE.svg [--json]: opens the lap
// file as the window does and writes the plot area as the window draws it; with --json prints
// the track caption and the five scale label captions. The output file is written whole or not
// at all. Returns the exit code; throws UsageError, Refusal and the core's errors.
int ChartCommand(const CommandCall& call);

}  // namespace kestrion::cli
