#pragma once

#include "lapdata/ProgramState.h"
#include "lapdata/Real.h"

#include <cstdint>
#include <string>

namespace kestrion {

inline constexpr const char* kSpeedWorkFile = "speed.dat";
inline constexpr const char* kSpeedTraceFile = "Speed2.Txt";

// The speed in mph of a car that moved from previous to current (current > previous) in one
// record interval of 1/15 s, with LapUnits and TrackLength of state; each of the five steps is
// stored as a Real. Throws ArithmeticError when LapUnits is 0 or a step overflows a Real.
Real SampleSpeed(std::int32_t current, std::int32_t previous, const ProgramState& state);

// Turns the position work file named by fileName (values last record first) into one average
// speed per completed lap in "speed.dat" in ProgramDir (and "Speed2.Txt" with DiagnosticsOn),
// deletes the position work file and sets fileName to the speed file's path. A lap without a
// sample gives a zero Real. Throws IoError (work files then stay) and ArithmeticError.
void BuildLapSpeeds(std::string& fileName, const ProgramState& state);

}  // namespace kestrion
