#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lapdata/Real.h"
#include "lapdata/ShortString.h"

namespace kestrion {

static_assert(std::endian::native == std::endian::little,
              "the lap data record is kept in memory in its little-endian file layout");

inline constexpr int kMaxRuns = 10;
inline constexpr int kMaxLaps = 200;
inline constexpr std::size_t kLapDataSize = 12320;

// Values of TLapData::Status.
inline constexpr std::int32_t kStatusEmpty = 0;
inline constexpr std::int32_t kStatusSaved = 1;
inline constexpr std::int32_t kStatusChanged = 2;

// The lap data record: the runs of one track, and at once the exact image of a lap file.
// Runs and laps are numbered from 1; use the accessors below to index by those numbers.
struct TLapData {
    std::int32_t Status;
    ShortString<8> TrackName;
    std::array<ShortString<15>, kMaxRuns> DriverName;
    std::array<ShortString<12>, kMaxRuns> SetupName;
    std::uint8_t Reserved1;
    std::int32_t RunCount;
    std::array<std::uint8_t, kMaxRuns> LapCount;
    std::array<std::array<Real, kMaxRuns>, kMaxLaps> LapSpeed;  // lap-major
    std::array<std::uint8_t, 2> Reserved2;

    ShortString<15>& Driver(int run) { return DriverName[run - 1]; }
    const ShortString<15>& Driver(int run) const { return DriverName[run - 1]; }
    ShortString<12>& Setup(int run) { return SetupName[run - 1]; }
    const ShortString<12>& Setup(int run) const { return SetupName[run - 1]; }
    std::uint8_t& Laps(int run) { return LapCount[run - 1]; }
    std::uint8_t Laps(int run) const { return LapCount[run - 1]; }
    Real& Speed(int lap, int run) { return LapSpeed[lap - 1][run - 1]; }
    const Real& Speed(int lap, int run) const { return LapSpeed[lap - 1][run - 1]; }
};

static_assert(sizeof(TLapData) == kLapDataSize);
static_assert(std::is_trivially_copyable_v<TLapData> && std::is_standard_layout_v<TLapData>);
static_assert(offsetof(TLapData, Status) == 0);
static_assert(offsetof(TLapData, TrackName) == 4);
static_assert(offsetof(TLapData, DriverName) == 13);
static_assert(offsetof(TLapData, SetupName) == 173);
static_assert(offsetof(TLapData, Reserved1) == 303);
static_assert(offsetof(TLapData, RunCount) == 304);
static_assert(offsetof(TLapData, LapCount) == 308);
static_assert(offsetof(TLapData, LapSpeed) == 318);
static_assert(offsetof(TLapData, Reserved2) == 12318);

// Sets all 12,320 bytes to zero, the reserved bytes included.
void ClearLapData(TLapData& data);

// The record's file image, byte for byte.
std::vector<std::uint8_t> LapFileImage(const TLapData& data);

// Fills a cleared record from the leading bytes of a lap file image; bytes after the first 12,320
// are ignored and a shorter image leaves the rest zero. No field is examined.
void LoadLapFileImage(TLapData& data, const std::uint8_t* bytes, std::size_t size);

// Empty when RunCount lies in 0..10 and every LapCount (all ten slots) in 0..200; otherwise a text
// that says which count is out of bounds. Code that indexes by the counts relies on this.
std::string CheckLapDataBounds(const TLapData& data);

// Reads a lap file into the record as the Open command does (cleared first, at most 12,320 bytes).
// Returns the bytes read: fewer than kLapDataSize for a file shorter than a record, whose missing
// part stays zero. Throws IoError when the file cannot be opened or read; the record is then
// cleared and holds what was read before the failure.
std::size_t ReadLapFile(const std::string& path, TLapData& data);

}  // namespace kestrion
