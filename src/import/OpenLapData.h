#pragma once

#include <cstddef>
#include <string>

#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

namespace kestrion {

// Reads a lap file as the Open command does: the whole image is checked before it replaces data,
// then the track constants of its track are looked up (when it holds runs or names a track; an
// empty record needs none) and the speed range is computed. Throws IoError, FormatError (counts
// out of bounds), Refusal (track not in the table) and ArithmeticError; data and state are
// unchanged then. Returns the bytes read, as ReadLapFile does: fewer than kLapDataSize for a file
// shorter than a record, whose missing part reads as zeros.
std::size_t OpenLapData(const std::string& path, TLapData& data, ProgramState& state);

}  // namespace kestrion
