#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lapdata/LapData.h"
#include "lapdata/Real.h"

namespace kestrion {

// Returns the laps of every run held as CSV: the header run,driver,setup,lap,speed_mph,lap_time_s
// and one line per lap (1 to LapCount) in run order. Numbers are the shortest text that reads back
// as the stored value, with "." as decimal separator; speed and lap time are empty for a lap
// without a speed, and the lap time is empty for every lap without trackLength (track not known).
// Names are UTF-8, cut at their first zero byte as the window shows them; fields are quoted as
// RFC 4180 says and lines end with CR LF. Throws ArithmeticError when a lap time overflows.
std::string LapCsv(const TLapData& lapData, std::optional<Real> trackLength);

}  // namespace kestrion
