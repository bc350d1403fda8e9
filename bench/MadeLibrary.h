#pragma once

// A library of made runs for the benchmarks: RUNS runs of 50 laps, each with its positions, 450 a
// lap (a track lapped in 30 s), on two tracks (every tenth run on "oval", the rest on "kestrel").

#include <cstdint>
#include <filesystem>
#include <string>

#include "lapdata/Real.h"
#include "library/RunLibrary.h"

namespace kestrion::bench {

constexpr int kLaps = 50;
constexpr std::uint32_t kLapUnits = 188546;
constexpr int kSamplesPerLap = 450;  // 30 s at 15 a second

inline ImportRecord MadeRun(int seed)
{
    ImportRecord record;
    auto& replay = record.replay;
    replay.fileName = "RUN" + std::to_string(seed) + ".RPL";
    replay.size = 1000000 + seed;
    for (std::size_t i = 0; i < replay.fingerprint.size(); ++i)
        replay.fingerprint[i] = static_cast<std::uint8_t>((seed >> (8 * (i % 4))) + static_cast<int>(i));
    replay.track = seed % 10 == 0 ? "oval" : "kestrel";
    replay.driver = "Bench Driver   ";
    replay.lapUnits = static_cast<std::int32_t>(kLapUnits);
    replay.trackLength = Real::FromExtended(8131.2L);
    std::uint32_t at = 100;
    for (int lap = 0; lap < kLaps; ++lap) {
        for (int i = 0; i < kSamplesPerLap && at < kLapUnits; ++i) {
            replay.positions.push_back(at);
            at += kLapUnits / kSamplesPerLap + static_cast<std::uint32_t>((i * 7 + seed) % 13);
        }
        at %= kLapUnits;
    }
    replay.positions.push_back(at);
    record.setup = "SETUP" + std::to_string(seed % 7) + ".STG";
    record.importedAt = "2026-11-" + std::to_string(10 + seed % 18) + "T20:00:00+01:00";
    for (int lap = 1; lap <= kLaps; ++lap)
        record.lapSpeeds.push_back(Real::FromExtended(170.0L + (seed % 17) / 10.0L + ((lap * 37) % 11) / 7.0L));
    return record;
}

inline void MakeLibrary(const std::string& path, int runs)
{
    std::filesystem::remove(path);
    RunLibrary library(path);
    for (int i = 1; i <= runs; ++i)
        library.Record(MadeRun(i));
}

}  // namespace kestrion::bench
