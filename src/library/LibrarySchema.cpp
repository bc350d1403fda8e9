#include "library/LibrarySchema.h"

#include <array>

namespace kestrion {

namespace {

// Names and lap speeds are kept as the lap file holds them, as bytes (BLOB): they may hold zero
// bytes and Windows-1252 characters, and a run of a lap file is found again by comparing them.
// A Real is its 6 bytes; a replay's positions are PositionCodec's bytes.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE replay (
    id INTEGER PRIMARY KEY,
    file_name TEXT NOT NULL,
    size INTEGER NOT NULL,
    fingerprint BLOB NOT NULL,
    track BLOB NOT NULL,
    driver BLOB NOT NULL,
    lap_units INTEGER NOT NULL,
    track_length BLOB NOT NULL,
    sample_count INTEGER NOT NULL DEFAULT 0,
    positions BLOB,
    UNIQUE (fingerprint, size)
);
CREATE TABLE run (
    id INTEGER PRIMARY KEY,
    replay_id INTEGER NOT NULL REFERENCES replay (id),
    track BLOB NOT NULL,
    driver BLOB NOT NULL,
    setup BLOB NOT NULL,
    imported_at TEXT NOT NULL,
    lap_speeds BLOB NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX run_of_track ON run (track);
)sql";

// Tags, laps left out with a reason, and the lookup of a lap file's run by its names and speeds.
constexpr const char* kVersion2 = R"sql(
CREATE TABLE run_tag (
    run_id INTEGER NOT NULL REFERENCES run (id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    PRIMARY KEY (run_id, tag)
) WITHOUT ROWID;
CREATE TABLE excluded_lap (
    run_id INTEGER NOT NULL REFERENCES run (id) ON DELETE CASCADE,
    lap INTEGER NOT NULL,
    reason TEXT NOT NULL,
    PRIMARY KEY (run_id, lap)
) WITHOUT ROWID;
CREATE INDEX run_of_lap_file ON run (track, driver, setup, lap_speeds);
CREATE INDEX run_of_replay ON run (replay_id);
)sql";

constexpr std::array<const char*, 2> kMigrations = {kVersion1, kVersion2};

}  // namespace

std::span<const char* const> LibraryMigrations()
{
    return kMigrations;
}

}  // namespace kestrion
