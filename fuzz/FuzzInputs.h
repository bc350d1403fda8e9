#pragma once

#include <cstddef>

// Where the fuzz targets find their settings inside the fuzzed file itself, in bytes that the
// program never reads. The seed generator writes the same places, so a seed and a crash input are
// self-contained files that a reader can open.
namespace kestrion::fuzz {

// Replay header bytes 4..23 are not used by the import. The import target takes from them the
// entry that its track table lists for the replay's track, and how the record looks beforehand.
inline constexpr std::size_t kReplayLapUnitsAt = 4;     // signed 32-bit: position units per lap
inline constexpr std::size_t kReplayTrackLengthAt = 8;  // 6-byte Real: track length in feet
inline constexpr std::size_t kReplayFlagsAt = 14;
inline constexpr unsigned kFlagDiagnostics = 1u << 0;     // write the trace files too
inline constexpr unsigned kFlagRecordHoldsRun = 1u << 1;  // one earlier run of the replay's track
inline constexpr unsigned kFlagRecordFull = 1u << 2;      // ten earlier runs of the replay's track

// The replay walk target repeats the records that follow the driver name (bytes 223 to the end)
// about 4096 times this byte's value in bytes, so that small inputs also walk files larger than
// the reader's blocks.
inline constexpr std::size_t kReplayRepeatAt = 15;
inline constexpr std::size_t kReplayRecordsFrom = 223;

// Lap file bytes 303 and 12318..12319 are reserved and never interpreted. The lap file target
// takes from them the track length that the charts use and the "Hide" boxes and run to delete.
inline constexpr std::size_t kLapTrackLengthChoiceAt = 303;  // index into a fixed list of lengths
inline constexpr std::size_t kLapControlsAt = 12318;         // bits 0-9 hide runs 1-10,
                                                             // bits 10-13 the run to delete

}  // namespace kestrion::fuzz
