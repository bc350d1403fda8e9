#pragma once

#include <string>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

namespace kestrion {

inline constexpr const char* kPositionWorkFile = "replytmp.dat";
inline constexpr const char* kReplayTraceFile = "GetReply.Txt";

// The track check of an import: when the record holds data (its status says so, or it holds runs
// whatever its status says) and ReplayTrackName is not exactly its track, shows the
// "Track Mis-match" message and returns true. An empty record accepts every track.
bool ReplayTrackRefused(const std::string& ReplayFileName, const ShortString<8>& ReplayTrackName,
                        const TLapData& LapData, Prompts& prompts);

// First stage of an import. Reads the replay's track and driver names, refuses (as
// ReplayTrackRefused says) a replay of another track than the lap data, and writes the position of every record visited
// to "replytmp.dat" in ProgramDir, the last record of the replay first (and to "GetReply.Txt" with DiagnosticsOn).
// Returns true when the replay was accepted and the work file is complete; false after a track
// mismatch (the work file is then empty). Throws IoError or FormatError; lapData is never changed.
bool ReadReplay(const std::string& ReplayFileName, ShortString<8>& ReplayTrackName, const TLapData& LapData,
                std::string& ReplayDriverName, const ProgramState& state, Prompts& prompts);

}  // namespace kestrion
