#pragma once

#include <string>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

namespace kestrion {

inline constexpr const char* kPpuTraceFile = "PPU.TXT";

// Imports one replay as the next run of LapData (Status 2 and a new speed range when added);
// RunAdded is true only then, refusals for the track or a full record are shown through prompts.
// With DiagnosticsOn, "PPU.TXT" (which must exist) is rewritten to hold its first integer alone.
// Throws Refusal (track not in the table), IoError, FormatError and ArithmeticError.
void ImportReplay(std::string& ReplayFileName, ShortString<8>& ReplayTrackName, TLapData& LapData, bool& RunAdded,
                  std::string& ReplayDriverName, ProgramState& state, Prompts& prompts);

}  // namespace kestrion
