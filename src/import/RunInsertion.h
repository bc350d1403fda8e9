#pragma once

#include <string>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

namespace kestrion {

inline constexpr const char* kRunTraceFile = "LapRun1.Txt";

// Copies trackName into lapData.TrackName, then appends the Reals of the speed work file byte for
// byte as the next run with driverName (cut to 15) and sets runAdded, deleting the speed file.
// With 10 runs it shows "Data File Full" instead, sets runAdded false and keeps the speed file.
// Of more than 200 Reals the first 200 are kept and the user is told. Throws IoError.
void AddRunFromSpeeds(const ShortString<8>& trackName, TLapData& lapData, const std::string& speedFileName,
                      const std::string& driverName, bool& runAdded, const ProgramState& state, Prompts& prompts);

// Sets state.MaxSpeed and state.MinLapTime (99999.999 as a Real when there is none) from laps 2 and
// up with a speed above 0 of every run, lap times from state.TrackLength. Throws FormatError when
// the record's counts lie outside it, ArithmeticError when a lap time overflows.
void FindSpeedRange(const TLapData& lapData, ProgramState& state);

}  // namespace kestrion
