#pragma once

#include <cstdint>
#include <span>

namespace kestrion {

// Marks an SQLite file as a Kestrion run library (PRAGMA application_id): "Kest".
inline constexpr std::int32_t kLibraryApplicationId = 0x4B657374;

// The schema's history: the statements at index i bring a library of version i to version i + 1,
// so a file of any earlier version is brought up to date step by step, and the schema version is
// the number of steps. A change to the schema is a new step at the end, never an edit of one.
std::span<const char* const> LibraryMigrations();

}  // namespace kestrion
