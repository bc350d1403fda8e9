#pragma once

#include "cli/CommandTable.h"

namespace kestrion::cli {

// import [--into LAPFILE] [--setup NAME] REPLAY.RPL ...: every replay as the next run, then the
// record saved to LAPFILE; LAPFILE is written only when every replay was added.
// The lap file's folder and the program directory are locked for the whole command, waiting at most
// lockWait for another Kestrion to finish with them.
int ImportCommand(const CommandCall& call);

// delete LAPFILE --run N: run N taken out of the lap file, which is then saved.
int DeleteCommand(const CommandCall& call);

}  // namespace kestrion::cli
