#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lapdata/Real.h"

namespace kestrion {

// A record's position field is 24 bits wide, so no lap can hold more units than this.
inline constexpr std::int32_t kMaxLapUnits = 1 << 24;

// What the positions of one replay say about the units of one lap.
struct LapUnitsEstimate {
    std::optional<std::int32_t> lapUnits;  // nothing when no crossing of the line could be used
    std::size_t crossingsUsed = 0;         // crossings that the estimate rests on
    std::size_t crossingsSeen = 0;         // every crossing found, the ones set aside included
};

// Estimates the position units of one lap from positions in driving order. A crossing of the line
// is a fall of more than half the highest position. Each crossing with a forward step on both
// sides, steady enough that their mean stands for the step across the line, gives one estimate
// (last position before + that step - first position after); the result is their median, rounded.
// Crossings at the first or last sample, at a standstill, in a roll-back or with a sharp change of
// speed are set aside.
LapUnitsEstimate EstimateLapUnits(std::span<const std::uint32_t> drivingOrder);

// The track of a replay as its positions teach it.
struct LearnedTrack {
    std::string trackName;  // header bytes 24..31 without the zero bytes
    std::int32_t lapUnits = 0;
    std::size_t crossingsUsed = 0;
};

// Reads the replay's track name and positions (through its record walk) and estimates the units of
// one lap. Throws Refusal naming the replay when it has no crossing of the line, or none that can
// be used; IoError and FormatError as ReplayFile does.
LearnedTrack LearnTrackFromReplay(const std::string& replayPath);

// True when the name can have an entry of its own: not empty (every line would contain it) and
// without a carriage return or line feed (the name line would break in two).
bool CanHaveTrackEntry(std::string_view trackName);

// The number (from 1) of the first line of the table text that contains the track name, the line
// that the lookup takes; nothing when no line contains it.
std::optional<std::size_t> LineListingTrack(std::string_view tableText, std::string_view trackName);

// Reads the length of one lap: feet ("8131.2"), or miles ending in "mi" ("1.54mi", "1.54 mi"),
// always with "." as the decimal separator; blanks around it are ignored. Returns feet, or nothing
// unless the length lies between 1 foot and 1000 miles.
std::optional<Extended> ParseLapLength(std::string_view text);

// Reads position units per lap: a whole number from 1 to kMaxLapUnits, blanks around it ignored.
std::optional<std::int32_t> ParseLapUnits(std::string_view text);

// A new entry of the track table.
struct TrackEntry {
    std::string trackName;  // the bytes as the replays spell the name
    std::int32_t lapUnits = 0;
    Extended lengthFeet = 0;
    std::string replayPath;  // named in the remark by its file name alone
    std::string date;        // "YYYY-MM-DD"
};

// The entry's three lines, each ended by CR LF: the name followed by a remark naming the replay and
// the date, the units, and the length in feet with "." as separator and at most six decimals.
// Throws Refusal when the name cannot have an entry (CanHaveTrackEntry).
std::string TrackEntryText(const TrackEntry& entry);

// Today's local date as "YYYY-MM-DD".
std::string TodayText();

// Appends the entry text to the track table at tablePath, keeping every byte already in it (a line
// end goes first when its last line has none); a missing table is created with the entry alone.
// The new table is written to a temporary file beside it, flushed to disk and renamed over it, so
// the table is either as it was or complete. Throws Refusal when a line of the table already
// contains trackName (nothing is written then), IoError naming the table.
void AppendTrackEntry(const std::string& tablePath, std::string_view trackName, std::string_view entryText);

}  // namespace kestrion
