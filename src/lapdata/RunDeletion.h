#pragma once

#include "lapdata/LapData.h"

namespace kestrion {

// Removes run `run` (1..RunCount) from the record and moves every later run down one place, as
// the lap file keeps it: speeds, lap counts and names move slot by slot up to slot 10, names by
// length byte and characters only (older bytes stay behind a shorter name). Deleting the only run
// clears the whole record (Status 0); otherwise Status becomes 2 and TrackName stays.
// Returns false and changes nothing when run does not name a held run.
bool DeleteRun(TLapData& data, int run);

}  // namespace kestrion
