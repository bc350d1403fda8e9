#pragma once

#include <functional>
#include <string>

#include "import/ReplayCapture.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"

namespace kestrion {

inline constexpr const char* kPpuTraceFile = "PPU.TXT";

// Imports one replay as the next run of LapData (Status 2 and a new speed range when added);
// RunAdded is true only then, refusals for the track or a full record are shown through prompts.
// With DiagnosticsOn, "PPU.TXT" (which must exist) is rewritten to hold its first integer alone.
// Throws Refusal (track not in the table), IoError, FormatError and ArithmeticError.
// recordChanging, when given, is called just before LapData is first written to. capture, when
// given, is cleared at the start and filled (captured true) once the import has added the run and
// ended without an error; its observer is told of the blocks of the replay that the import reads.
void ImportReplay(std::string& ReplayFileName, ShortString<8>& ReplayTrackName, TLapData& LapData, bool& RunAdded,
                  std::string& ReplayDriverName, ProgramState& state, Prompts& prompts,
                  const std::function<void()>& recordChanging = {}, ReplayCapture* capture = nullptr);

// What one import did.
struct ImportOutcome {
    bool runAdded = false;  // the replay is now the record's last run (RunCount)
};

// The import as every front-end runs it: state.ReplayFileName becomes path, ReplayTrackName and
// RunAdded start afresh, and the replay is imported into lapData as ImportReplay does; RunAdded is
// handed over in the outcome and left false. recordChanging, when given, is called just before
// lapData is first written to, so that a caller learns of a change also when the import then
// fails. capture, when given, is filled as ImportReplay fills it. Throws as ImportReplay does.
ImportOutcome ImportOneReplay(ProgramState& state, TLapData& lapData, const std::string& path, Prompts& prompts,
                              const std::function<void()>& recordChanging = {}, ReplayCapture* capture = nullptr);

}  // namespace kestrion
