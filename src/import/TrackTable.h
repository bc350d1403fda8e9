#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lapdata/ProgramState.h"
#include "lapdata/Real.h"
#include "lapdata/ShortString.h"

namespace kestrion {

inline constexpr const char* kTrackTableFile = "TrackDat.Dat";
// Far more than a table of every track ever driven; a larger file is not a track table.
inline constexpr std::size_t kTrackTableLimit = 4u << 20;

// The two constants of one track.
struct TrackConstants {
    std::int32_t lapUnits = 0;  // replay position units in one lap
    Real trackLength;           // feet in one lap
};

// The constants of the first entry of the track table text whose name line contains trackName
// (exact bytes, anywhere in the line); tablePath only names the table in messages. Throws Refusal
// when no line contains the name (the empty name included), FormatError naming the table and the
// line when the entry's numbers are missing, unreadable or too large to be held.
TrackConstants FindTrackConstants(std::string_view tableText, std::string_view trackName, const std::string& tablePath);

// Sets state.LapUnits and state.TrackLength from the entry of trackName in "TrackDat.Dat" in
// ProgramDir. Throws IoError when the table cannot be read, and as FindTrackConstants; on any
// throw both values stay as they were.
void LoadTrackData(const ShortString<8>& trackName, ProgramState& state);

}  // namespace kestrion
