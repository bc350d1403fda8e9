#pragma once

#include <string>
#include <string_view>

#include "cli/CommandTable.h"

namespace kestrion::cli {

// info REPLAY.RPL [--json]: the replay's track, driver, samples and completed laps.
int InfoCommand(const CommandCall& call);

// show LAPFILE [--json | --csv]: the runs of a lap file with every lap speed and, when the track
// table lists the track, every lap time and the speed range.
int ShowCommand(const CommandCall& call);

}  // namespace kestrion::cli
