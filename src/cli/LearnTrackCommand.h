#pragma once

#include "cli/CommandTable.h"

namespace kestrion::cli {

// learn-track REPLAY.RPL [--length FEET|Nmi] [--append] [--json]: prints the replay's track and the
// position units of one lap estimated from its crossings of the line; with --length also the
// track table entry as it would be written, and with --append adds that entry to "TrackDat.Dat".
// Returns the exit code; throws UsageError, Refusal (no usable crossing, a name that cannot have an
// entry, a track that the table already lists) and the core's errors.
int LearnTrackCommand(const CommandCall& call);

}  // namespace kestrion::cli
