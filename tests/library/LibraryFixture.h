/*
 * Builds whole import records from a seed alone, so a test can make the same record again and
 * compare it with what the library gives back.
 */
#pragma once

#include <string>
#include <vector>

#include "lapdata/Real.h"
#include "library/RunLibrary.h"

namespace kestrion::testing {

// A made import: the run's lap speeds follow `seed`, so that every run of a test is known by it.
inline ImportRecord MadeImport(int seed, int laps = 12, std::size_t samples = 3000)
{
    ImportRecord record;
    LibraryReplay& replay = record.replay;
    replay.fileName = "RUN" + std::to_string(seed) + ".RPL";
    replay.size = 100000 + seed;
    for (std::size_t i = 0; i < replay.fingerprint.size(); ++i)
        replay.fingerprint[i] = static_cast<std::uint8_t>(seed * 31 + static_cast<int>(i));
    replay.track = "kestrel";
    // The explicit length keeps what follows the first zero byte: 10 bytes of name and 5 more.
    replay.driver = std::string("Ann Driver\0\0\xE9\x01\x02", 15);
    replay.lapUnits = 188546;
    replay.trackLength = Real::FromExtended(8131.2L);
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        replay.positions.push_back(at);
        // Steps of 400 to 428 units, wrapped at the lap's length: seed 1 starts 0, 401, 815.
        at = (at + 400 + static_cast<std::uint32_t>((i * 13 + static_cast<std::size_t>(seed)) % 29)) % 188546;
    }
    record.setup = "SETUP" + std::to_string(seed) + ".STG";
    // The day stays between 1 and 9 and so fits one digit: seed 3 gives 2026-12-04.
    record.importedAt = "2026-12-0" + std::to_string(1 + seed % 9) + "T10:00:00+01:00";
    for (int lap = 1; lap <= laps; ++lap)
        record.lapSpeeds.push_back(Real::FromExtended(150.0L + seed + lap / 7.0L));
    return record;
}

}  // namespace kestrion::testing
