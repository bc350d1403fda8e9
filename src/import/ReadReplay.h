#pragma once

#include <string>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

namespace kestrion {

inline constexpr const char* kPositionWorkFile = "replytmp.dat";
inline constexpr const char* kReplayTraceFile = "GetReply.Txt";

// First stage of an import. Reads the replay's track and driver names, refuses (with the
// "Track Mis-match" message) a replay of another track than the lap data when the record is not
// empty, and writes the position of every record visited to "replytmp.dat" in ProgramDir, the
// last record of the replay first (and to "GetReply.Txt" with DiagnosticsOn).
// Returns true when the replay was accepted and the work file is complete; false after a track
// mismatch (the work file is then empty). Throws IoError or FormatError; lapData is never changed.
bool ReadReplay(const std::string& ReplayFileName, ShortString<8>& ReplayTrackName, const TLapData& LapData,
                std::string& ReplayDriverName, const ProgramState& state, Prompts& prompts);

}  // namespace kestrion
