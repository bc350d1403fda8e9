#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lapdata/Errors.h"
#include "lapdata/ExcludedLap.h"
#include "lapdata/Real.h"

struct sqlite3;

namespace kestrion {

// The run library could not be opened, read or written: a damaged file, a file of a newer
// version of the program, a full disk, a lock held too long. The text names the file and says why.
class LibraryError : public Error {
public:
    using Error::Error;
};

// A fast fingerprint of a replay's whole content, enough to know a replay again (not a defence
// against a forger): see ReplayFingerprint.h.
using Fingerprint = std::array<std::uint8_t, 16>;

// One replay as the library keeps it, once however often it is imported.
struct LibraryReplay {
    std::int64_t id = 0;
    std::string fileName;  // the replay's file name, without its folder
    std::int64_t size = 0;
    Fingerprint fingerprint{};
    std::string track;   // the bytes of the replay's track name (0 to 8)
    std::string driver;  // the bytes of the driver name as the lap file stores it (0 to 15)
    std::int32_t lapUnits = 0;
    Real trackLength;
    // Position values in driving order, from the earliest record visited up to the first sample
    // after the end of the last lap the run keeps; empty when they were not kept.
    std::vector<std::uint32_t> positions;
};

// One import of a replay: the run as the lap file stores it, and what the user noted about it.
struct LibraryRun {
    std::int64_t id = 0;
    std::int64_t replayId = 0;
    std::string track;                  // bytes, as the lap file stores them
    std::string driver;                 // bytes
    std::string setup;                  // bytes
    std::string importedAt;             // ISO 8601 with the zone, e.g. "2026-12-18T14:03:11+01:00"
    std::vector<Real> lapSpeeds;        // laps 1 to the run's lap count, exactly as stored
    std::string note;                   // UTF-8
    std::vector<std::string> tags;      // UTF-8, sorted, each once
    std::vector<ExcludedLap> excluded;  // by lap
    // From the replay: the track constants the run was imported with and whether positions exist.
    std::int32_t lapUnits = 0;
    Real trackLength;
    std::string replayFileName;
    bool hasPositions = false;
};

// A replay's run to be recorded: the replay with its positions, the run as stored.
struct ImportRecord {
    LibraryReplay replay;
    std::string setup;            // bytes
    std::string importedAt;       // ISO 8601 with the zone; NowIso8601() when empty
    std::vector<Real> lapSpeeds;  // laps 1 to the run's lap count
};

// What `check` found: integrity, and runs of one lap-file identity found more than once.
struct LibraryCheck {
    std::vector<std::string> problems;  // SQLite's integrity report and our own checks; empty: sound
    // Groups of run ids (earliest first) that have the same track, driver, setup and lap speeds,
    // so that a lap file's run would match each of them.
    std::vector<std::vector<std::int64_t>> clashes;
    std::int64_t runs = 0;
    std::int64_t replays = 0;
};

// The run library: an SQLite database that keeps every imported run with its replay's positions.
// Every change is one transaction, so a run is in whole or not at all, also after a kill. Several
// programs may use one file at once (write-ahead log, busy timeout). Not for use from more than
// one thread at a time.
class RunLibrary {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens the library at path, making it (and its folder) when it does not exist and access is
    // ReadWrite; brings an older schema up to date. Throws LibraryError when the file is not a
    // library, is damaged, comes from a newer version of the program or cannot be opened.
    explicit RunLibrary(const std::string& path, Access access = Access::ReadWrite);
    ~RunLibrary();
    RunLibrary(const RunLibrary&) = delete;
    RunLibrary& operator=(const RunLibrary&) = delete;

    const std::string& Path() const { return m_path; }

    // The default place: $XDG_DATA_HOME/kestrion/library.sqlite, else
    // $HOME/.local/share/kestrion/library.sqlite. Empty when neither variable is set.
    static std::string DefaultPath();
    // The schema version this program writes.
    static int SchemaVersion();

    // Records one import in one transaction: its replay, kept once (known again by its fingerprint
    // and size; positions kept when the replay had none yet), and the run. Returns the run's id.
    std::int64_t Record(const ImportRecord& record);

    // Every run, oldest first, or those of one track (bytes).
    std::vector<LibraryRun> Runs(const std::optional<std::string>& track = std::nullopt) const;
    std::optional<LibraryRun> Run(std::int64_t id) const;
    // The replay a run points to, positions included.
    std::optional<LibraryReplay> ReplayOfRun(std::int64_t runId) const;

    // The earliest run with this track, driver, setup (bytes) and lap speeds (bytes); none for
    // runs of fewer than 2 laps.
    std::optional<std::int64_t> FindRun(const std::string& track, const std::string& driver, const std::string& setup,
                                        const std::vector<Real>& lapSpeeds) const;

    // Edits of one run; each throws LibraryError naming the id when there is no such run, and
    // ArgumentError for a lap outside 1 to the run's lap count.
    void SetNote(std::int64_t id, const std::string& note);
    void AddTags(std::int64_t id, const std::vector<std::string>& tags);
    void RemoveTags(std::int64_t id, const std::vector<std::string>& tags);
    void Exclude(std::int64_t id, int lap, const std::string& reason);
    // False when the lap was not left out.
    bool Include(std::int64_t id, int lap);
    // Removes the run, and its replay when no other run points to it.
    void Remove(std::int64_t id);

    LibraryCheck Check() const;
    // Copies the library into the file at path with SQLite's online backup, which sees one
    // consistent state while other programs write. The copy is made beside path and renamed over
    // it when whole, so path never holds a part. Throws LibraryError, also for the library itself.
    void Backup(const std::string& path) const;

private:
    void Migrate();
    void UseWriteAheadLog();
    // The run's lap count; throws LibraryError when there is no such run.
    int LapCountOf(std::int64_t id) const;

    sqlite3* m_db = nullptr;
    std::string m_path;
};

// The current time as ISO 8601 with the local zone, to the second: "2026-12-18T14:03:11+01:00".
std::string NowIso8601();

}  // namespace kestrion
