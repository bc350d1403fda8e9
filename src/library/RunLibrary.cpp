/*
 * Keeps imported runs and the replays they came from in one SQLite file, and reads, edits, checks
 * and backs them up. The constructor opens or makes the file, refuses one that is not a library or
 * is too new, and brings an old schema up to date; the methods then share its connection, m_db.
 * Methods that change data open a Transaction first, so what they check still holds when they
 * write, and an exception on the way undoes the whole change. Rows become objects through helpers
 * that throw LibraryError when a blob has an impossible size.
 */
#include "library/RunLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "lapdata/LapData.h"
#include "library/LibrarySchema.h"
#include "library/PositionCodec.h"
#include "library/Sqlite.h"

namespace kestrion {

namespace {

using sqlite::Statement;

// How long a change waits for another program's transaction before it gives up.
constexpr int kBusyTimeoutMs = 10000;

// One transaction that takes the write lock at once, so two programs never both read and then
// both try to write; rolled back unless committed.
class Transaction {
public:
    Transaction(sqlite3* db, const std::string& path) : m_db(db), m_path(path)
    {
        sqlite::Execute(db, path, "BEGIN IMMEDIATE");
    }
    // Runs also while an exception unwinds, so a method that throws half-way leaves the library as
    // it was. It calls sqlite3_exec directly and drops the result, because a second exception
    // during unwinding would end the program.
    ~Transaction()
    {
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // A copy would try to end the same transaction a second time.
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit()
    {
        sqlite::Execute(m_db, m_path, "COMMIT");
        // Set after COMMIT has gone through, so if that throws, the destructor still rolls back.
        m_done = true;
    }

private:
    sqlite3* m_db;
    // A reference, so the string must outlive the transaction; the methods pass m_path, which
    // does.
    const std::string& m_path;
    bool m_done = false;
};

// The speeds lie end to end without a count or separator, so the number of laps follows from the
// length: three laps make 18 bytes. FindRun compares these bytes as they are.
std::string SpeedBytes(const std::vector<Real>& speeds)
{
    std::string bytes;
    bytes.reserve(speeds.size() * sizeof(Real));
    for (const Real& speed : speeds)
        bytes.append(reinterpret_cast<const char*>(speed.bytes.data()), speed.bytes.size());
    return bytes;
}

std::string RealBytes(const Real& value)
{
    return SpeedBytes({value});
}

[[noreturn]] void DamagedRow(const std::string& path, const std::string& what)
{
    throw LibraryError("The run library " + Quoted(path) + " is damaged: " + what +
                       ". `kestrion-cli library check` lists what else is.");
}

// Undoes SpeedBytes. An empty blob is a run without laps; 13 bytes, which are no whole number of
// laps, or more than kMaxLaps laps throw.
std::vector<Real> SpeedsOf(std::span<const std::uint8_t> bytes, const std::string& path, std::int64_t runId)
{
    if (bytes.size() % sizeof(Real) != 0 || bytes.size() > sizeof(Real) * kMaxLaps)
        DamagedRow(path, "run #" + std::to_string(runId) + " holds " + std::to_string(bytes.size()) +
                             " bytes of lap speeds, which is not 6 bytes a lap for 0 to 200 laps");
    std::vector<Real> speeds(bytes.size() / sizeof(Real));
    for (std::size_t lap = 0; lap < speeds.size(); ++lap)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(lap * sizeof(Real)), sizeof(Real),
                    speeds[lap].bytes.begin());
    return speeds;
}

Real RealOf(std::span<const std::uint8_t> bytes, const std::string& path)
{
    if (bytes.size() != sizeof(Real))
        DamagedRow(path, "a replay's track length is not a 6-byte number");
    Real value;
    std::copy(bytes.begin(), bytes.end(), value.bytes.begin());
    return value;
}

// RunOfRow reads these columns by their position, so a change here needs the same change there.
// The query fetches whether positions exist and not the positions, which keeps a list of runs
// cheap. Callers append their own WHERE and ORDER BY, hence the space at the end.
constexpr const char* kRunColumns =
    "SELECT r.id, r.replay_id, r.track, r.driver, r.setup, r.imported_at, r.lap_speeds, r.note, p.lap_units, "
    "p.track_length, p.file_name, p.positions IS NOT NULL FROM run r JOIN replay p ON p.id = r.replay_id ";

// Leaves tags and left-out laps empty; the callers fill them from their own tables.
LibraryRun RunOfRow(const Statement& row, const std::string& path)
{
    LibraryRun run;
    // Read first, because SpeedsOf names the run in its error.
    run.id = row.Integer(0);
    run.replayId = row.Integer(1);
    run.track = row.Blob(2);
    run.driver = row.Blob(3);
    run.setup = row.Blob(4);
    run.importedAt = row.Text(5);
    run.lapSpeeds = SpeedsOf(row.BlobBytes(6), path, run.id);
    run.note = row.Text(7);
    run.lapUnits = static_cast<std::int32_t>(row.Integer(8));
    run.trackLength = RealOf(row.BlobBytes(9), path);
    run.replayFileName = row.Text(10);
    run.hasPositions = row.Integer(11) != 0;
    return run;
}

// Runs sorted by id: the tags and left-out laps of each, read in one pass each.
void AttachDetails(sqlite3* db, const std::string& path, std::vector<LibraryRun>& runs, const char* tagSql,
                   const char* lapSql, const std::optional<std::string>& track)
{
    // A binary search, so runs must be in id order. It gives null for an id that is not in the
    // list, such as a run that another program added after the list was read, and its details are
    // skipped.
    const auto find = [&runs](std::int64_t id) {
        const auto it = std::lower_bound(runs.begin(), runs.end(), id,
                                         [](const LibraryRun& run, std::int64_t value) { return run.id < value; });
        return it != runs.end() && it->id == id ? &*it : nullptr;
    };
    // tagSql must give run id and tag, lapSql run id, lap and reason, and both must have the
    // parameter ?1 exactly when track is set.
    Statement tags(db, path, tagSql);
    if (track)
        tags.BindBlob(1, *track);
    while (tags.Step()) {
        if (LibraryRun* run = find(tags.Integer(0)))
            run->tags.push_back(tags.Text(1));
    }
    Statement laps(db, path, lapSql);
    if (track)
        laps.BindBlob(1, *track);
    while (laps.Step()) {
        if (LibraryRun* run = find(laps.Integer(0)))
            run->excluded.push_back({static_cast<int>(laps.Integer(1)), laps.Text(2)});
    }
}

// What marks a file as a library of some version, read at one moment: a program that makes the
// library at the same time must not be seen half-way.
struct FileMarks {
    // This and the table count are both zero in a file SQLite has just made, which is how IsOurs
    // knows a new one.
    std::int64_t applicationId = 0;
    std::int64_t tables = 0;
    // The number of migrations already applied, 0 for a new file.
    std::int64_t version = 0;
};

FileMarks ReadMarks(sqlite3* db, const std::string& path)
{
    Statement marks(db, path,
                    "SELECT (SELECT application_id FROM pragma_application_id), (SELECT count(*) FROM sqlite_schema), "
                    "(SELECT user_version FROM pragma_user_version)");
    if (!marks.Step())
        return {};
    return {marks.Integer(0), marks.Integer(1), marks.Integer(2)};
}

// A new file, or one of ours.
bool IsOurs(const FileMarks& marks)
{
    // Another program's file is refused either for its own application id or for having tables
    // without one.
    return marks.applicationId == kLibraryApplicationId || (marks.applicationId == 0 && marks.tables == 0);
}

}  // namespace

// The order of the checks matters: the path is judged before SQLite opens it, and the marks and
// version before the journal mode is set or a migration runs, so a file that is refused is not
// converted first.
RunLibrary::RunLibrary(const std::string& path, Access access) : m_path(path)
{
    if (path.empty())
        throw LibraryError(
            "The run library has no place: neither XDG_DATA_HOME nor HOME is set. Name its file with --library FILE.");
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
        throw LibraryError("The run library " + Quoted(path) + " is not a regular file.");
    if (!exists && access == Access::ReadOnly)
        throw LibraryError("The run library " + Quoted(path) + " does not exist.");
    if (!exists) {
        std::error_code error;
        const auto folder = std::filesystem::path(path).parent_path();
        // A bare file name has an empty parent path, and then there is no folder to make.
        if (!folder.empty())
            std::filesystem::create_directories(folder, error);
        if (error)
            throw LibraryError("Cannot make the folder of the run library " + Quoted(path) + ": " + error.message() +
                               '.');
    }

    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int code = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite mostly hands out a connection even when opening fails. It holds the detailed
        // message and must still be closed; without one, the text comes from the code.
        const std::string reason = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw LibraryError("Cannot open the run library " + Quoted(path) + ": " + reason + '.');
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // SQLite sets this for each connection, and it is normally off. Without it, deleting a run
        // would not cascade to its rows in run_tag and excluded_lap.
        sqlite::Execute(m_db, m_path, "PRAGMA foreign_keys = ON");
        const FileMarks marks = ReadMarks(m_db, m_path);
        if (!IsOurs(marks))
            throw LibraryError("The file " + Quoted(path) + " is not a Kestrion run library.");
        const std::int64_t version = marks.version;
        if (version > SchemaVersion())
            throw LibraryError("The run library " + Quoted(path) + " was written by a newer version of Kestrion (" +
                               "library version " + std::to_string(version) + "; this program knows up to " +
                               std::to_string(SchemaVersion()) + "). Use that version, or name another file.");
        // The journal mode is stored in the file, so setting it needs write access. With the
        // write-ahead log, NORMAL keeps the file consistent through a power cut, though the latest
        // commits may be lost.
        if (access == Access::ReadWrite) {
            UseWriteAheadLog();
            sqlite::Execute(m_db, m_path, "PRAGMA synchronous = NORMAL");
        }
        // The version was read without the write lock, so it decides just whether to call Migrate,
        // which reads it again under the lock.
        if (version < SchemaVersion()) {
            if (access == Access::ReadOnly)
                throw LibraryError("The run library " + Quoted(path) + " is of an older version (" +
                                   std::to_string(version) + ") and must be brought up to date, which reading " +
                                   "alone cannot do. Any command that changes the library does it.");
            Migrate();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

RunLibrary::~RunLibrary()
{
    sqlite3_close(m_db);
}

// The missing steps and the new marks go into one transaction, so a failure leaves the file at its
// old version and not between two.
void RunLibrary::Migrate()
{
    Transaction transaction(m_db, m_path);
    // Another program may have brought it up to date while this one waited for the lock.
    const FileMarks marks = ReadMarks(m_db, m_path);
    // A file that was empty when the constructor looked may have been filled by another program
    // since.
    if (!IsOurs(marks))
        throw LibraryError("The file " + Quoted(m_path) + " is not a Kestrion run library.");
    const auto migrations = LibraryMigrations();
    auto version = static_cast<std::size_t>(std::max<std::int64_t>(0, marks.version));
    // A library of version 1 runs just the second step, a new one both. If a newer program got
    // here first, the loop does nothing and version keeps its higher number, so the user_version
    // written below does not go down.
    for (; version < migrations.size(); ++version)
        sqlite::Execute(m_db, m_path, migrations[version]);
    sqlite::Execute(m_db, m_path, ("PRAGMA application_id = " + std::to_string(kLibraryApplicationId)).c_str());
    sqlite::Execute(m_db, m_path, ("PRAGMA user_version = " + std::to_string(version)).c_str());
    transaction.Commit();
}

void RunLibrary::UseWriteAheadLog()
{
    // The write-ahead log lets readers go on while one program writes, and a kill leaves the last
    // transaction whole or absent. Switching a new file to it needs the file to itself, which
    // SQLite does not wait for, so this waits here while another program makes the same file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    while (true) {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            sqlite3_finalize(statement);
            if (code == SQLITE_ROW || code == SQLITE_DONE)
                return;
        }
        // The low byte of an extended code is the primary one, so the mask catches every kind of
        // busy. Other failures are reported at once, busy ones after the deadline.
        if ((code & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            sqlite::Fail(m_db, m_path, "open", code);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// XDG_DATA_HOME counts if it is an absolute path; a relative one is passed over in favour of HOME.
// With neither, the result is empty, and the constructor turns that into a message that says what
// to set.
std::string RunLibrary::DefaultPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/kestrion/library.sqlite";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/share/kestrion/library.sqlite";
    return {};
}

// Follows from the list of migrations, so adding a step raises the version by itself.
int RunLibrary::SchemaVersion()
{
    return static_cast<int>(LibraryMigrations().size());
}

// Stores a replay once but a new run each time: importing the same replay twice gives two runs
// that share one replay row.
std::int64_t RunLibrary::Record(const ImportRecord& record)
{
    const LibraryReplay& replay = record.replay;
    // Encoded before the write lock is taken, so other programs do not wait for this work.
    const std::vector<std::uint8_t> positions = EncodePositions(replay.positions);
    Transaction transaction(m_db, m_path);

    // Zero stands for not found, as SQLite numbers these rows from 1.
    std::int64_t replayId = 0;
    {
        // Fingerprint and size are together the table's unique key, so at most one row matches.
        Statement known(m_db, m_path, "SELECT id, positions IS NULL FROM replay WHERE fingerprint = ?1 AND size = ?2");
        known.BindBlob(1, replay.fingerprint).Bind(2, replay.size);
        if (known.Step()) {
            replayId = known.Integer(0);
            // A known replay keeps the file name and names of its first import; what it can gain
            // is positions it lacked. The count is set along with them, because DecodePositions
            // needs it to be exact.
            if (known.Integer(1) != 0 && !replay.positions.empty()) {
                Statement update(m_db, m_path, "UPDATE replay SET positions = ?1, sample_count = ?2 WHERE id = ?3");
                update.BindBlob(1, positions).Bind(2, static_cast<std::int64_t>(replay.positions.size()));
                update.Bind(3, replayId).Run();
            }
        }
    }
    if (replayId == 0) {
        Statement insert(m_db, m_path,
                         "INSERT INTO replay (file_name, size, fingerprint, track, driver, lap_units, track_length, "
                         "sample_count, positions) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        insert.Bind(1, replay.fileName).Bind(2, replay.size).BindBlob(3, replay.fingerprint);
        insert.BindBlob(4, replay.track).BindBlob(5, replay.driver).Bind(6, std::int64_t{replay.lapUnits});
        insert.BindBlob(7, RealBytes(replay.trackLength)).Bind(8, static_cast<std::int64_t>(replay.positions.size()));
        // NULL says that no positions are known, which a later import may fill in; an empty blob
        // would count as present.
        if (replay.positions.empty())
            insert.BindNull(9);
        else
            insert.BindBlob(9, positions);
        insert.Run();
        // The next insert on this connection replaces this value, so it is taken before the run is
        // added.
        replayId = sqlite3_last_insert_rowid(m_db);
    }

    // The run has its own copy of the track and driver names from this import, while the replay
    // row may hold those of an earlier one. FindRun compares the run's copy.
    Statement run(m_db, m_path,
                  "INSERT INTO run (replay_id, track, driver, setup, imported_at, lap_speeds) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    run.Bind(1, replayId).BindBlob(2, replay.track).BindBlob(3, replay.driver).BindBlob(4, record.setup);
    run.Bind(5, record.importedAt.empty() ? NowIso8601() : record.importedAt);
    run.BindBlob(6, SpeedBytes(record.lapSpeeds)).Run();
    const std::int64_t runId = sqlite3_last_insert_rowid(m_db);
    transaction.Commit();
    return runId;
}

// Takes three queries however many runs there are: one for the runs, one for tags and one for
// left-out laps.
std::vector<LibraryRun> RunLibrary::Runs(const std::optional<std::string>& track) const
{
    std::vector<LibraryRun> runs;
    {
        // AttachDetails depends on this order by id for its binary search.
        Statement rows(m_db, m_path, std::string(kRunColumns) + (track ? "WHERE r.track = ?1 " : "") + "ORDER BY r.id");
        if (track)
            rows.BindBlob(1, *track);
        while (rows.Step())
            runs.push_back(RunOfRow(rows, m_path));
    }
    if (track)
        AttachDetails(m_db, m_path, runs,
                      "SELECT t.run_id, t.tag FROM run_tag t JOIN run r ON r.id = t.run_id WHERE r.track = ?1 "
                      "ORDER BY t.run_id, t.tag",
                      "SELECT e.run_id, e.lap, e.reason FROM excluded_lap e JOIN run r ON r.id = e.run_id "
                      "WHERE r.track = ?1 ORDER BY e.run_id, e.lap",
                      track);
    else
        AttachDetails(m_db, m_path, runs, "SELECT run_id, tag FROM run_tag ORDER BY run_id, tag",
                      "SELECT run_id, lap, reason FROM excluded_lap ORDER BY run_id, lap", track);
    return runs;
}

// Gives nullopt for an unknown id. With a single run there is nothing to match up, so its tags and
// laps are added directly.
std::optional<LibraryRun> RunLibrary::Run(std::int64_t id) const
{
    std::vector<LibraryRun> runs;
    {
        Statement row(m_db, m_path, std::string(kRunColumns) + "WHERE r.id = ?1");
        row.Bind(1, id);
        if (!row.Step())
            return std::nullopt;
        runs.push_back(RunOfRow(row, m_path));
    }
    Statement tags(m_db, m_path, "SELECT tag FROM run_tag WHERE run_id = ?1 ORDER BY tag");
    tags.Bind(1, id);
    while (tags.Step())
        runs[0].tags.push_back(tags.Text(0));
    Statement laps(m_db, m_path, "SELECT lap, reason FROM excluded_lap WHERE run_id = ?1 ORDER BY lap");
    laps.Bind(1, id);
    while (laps.Step())
        runs[0].excluded.push_back({static_cast<int>(laps.Integer(0)), laps.Text(1)});
    return std::move(runs[0]);
}

// Unlike Runs, this loads and decodes the positions, so it costs more for a long replay. Gives
// nullopt when there is no such run.
std::optional<LibraryReplay> RunLibrary::ReplayOfRun(std::int64_t runId) const
{
    Statement row(m_db, m_path,
                  "SELECT p.id, p.file_name, p.size, p.fingerprint, p.track, p.driver, p.lap_units, p.track_length, "
                  "p.sample_count, p.positions FROM replay p JOIN run r ON r.replay_id = p.id WHERE r.id = ?1");
    row.Bind(1, runId);
    if (!row.Step())
        return std::nullopt;
    LibraryReplay replay;
    replay.id = row.Integer(0);
    replay.fileName = row.Text(1);
    replay.size = row.Integer(2);
    const auto fingerprint = row.BlobBytes(3);
    // Checked before the copy, because the target has a fixed size that a longer blob would
    // overrun.
    if (fingerprint.size() != replay.fingerprint.size())
        DamagedRow(m_path, "replay " + std::to_string(replay.id) + " has a fingerprint of the wrong size");
    std::copy(fingerprint.begin(), fingerprint.end(), replay.fingerprint.begin());
    replay.track = row.Blob(4);
    replay.driver = row.Blob(5);
    replay.lapUnits = static_cast<std::int32_t>(row.Integer(6));
    replay.trackLength = RealOf(row.BlobBytes(7), m_path);
    const std::int64_t count = row.Integer(8);
    if (!row.IsNull(9)) {
        // The cast to size_t would turn a negative count into a huge one.
        if (count < 0)
            DamagedRow(m_path, "replay " + std::to_string(replay.id) + " has a negative number of samples");
        replay.positions = DecodePositions(row.BlobBytes(9), static_cast<std::size_t>(count));
    }
    return replay;
}

std::optional<std::int64_t> RunLibrary::FindRun(const std::string& track, const std::string& driver,
                                                const std::string& setup, const std::vector<Real>& lapSpeeds) const
{
    // Fewer than two lap speeds are too little to tell runs apart, so no match is claimed. Check
    // applies the same limit as 12 bytes.
    if (lapSpeeds.size() < 2)
        return std::nullopt;
    // SQLite never treats a blob and a text as equal, so the names are bound as blobs like the
    // stored columns. Of several equal runs, the one with the lowest id is given.
    Statement row(m_db, m_path,
                  "SELECT id FROM run WHERE track = ?1 AND driver = ?2 AND setup = ?3 AND lap_speeds = ?4 "
                  "ORDER BY id LIMIT 1");
    row.BindBlob(1, track).BindBlob(2, driver).BindBlob(3, setup).BindBlob(4, SpeedBytes(lapSpeeds));
    if (!row.Step())
        return std::nullopt;
    return row.Integer(0);
}

// Serves as the test for existence too: SetNote, AddTags, RemoveTags and Remove call it and drop
// the count, so that an unknown id throws.
int RunLibrary::LapCountOf(std::int64_t id) const
{
    Statement row(m_db, m_path, "SELECT length(lap_speeds) / 6 FROM run WHERE id = ?1");
    row.Bind(1, id);
    if (!row.Step())
        throw LibraryError("The run library " + Quoted(m_path) + " holds no run #" + std::to_string(id) + '.');
    return static_cast<int>(row.Integer(0));
}

void RunLibrary::SetNote(std::int64_t id, const std::string& note)
{
    Transaction transaction(m_db, m_path);
    // Without this, the UPDATE would match no row for an unknown id and seem to succeed.
    LapCountOf(id);
    Statement update(m_db, m_path, "UPDATE run SET note = ?1 WHERE id = ?2");
    update.Bind(1, note).Bind(2, id).Run();
    transaction.Commit();
}

void RunLibrary::AddTags(std::int64_t id, const std::vector<std::string>& tags)
{
    // All tags are checked before the lock is taken, so an empty one is refused with nothing
    // written.
    for (const std::string& tag : tags) {
        if (tag.empty())
            throw ArgumentError("A tag must not be empty.");
    }
    Transaction transaction(m_db, m_path);
    LapCountOf(id);
    // Run and tag form the primary key, so a tag the run already has, or one given twice in the
    // list, is passed over.
    Statement insert(m_db, m_path, "INSERT OR IGNORE INTO run_tag (run_id, tag) VALUES (?1, ?2)");
    for (const std::string& tag : tags) {
        insert.Bind(1, id).Bind(2, tag).Run();
        // SQLite takes new values for a statement that has run only after a reset.
        insert.Reset();
    }
    transaction.Commit();
}

void RunLibrary::RemoveTags(std::int64_t id, const std::vector<std::string>& tags)
{
    Transaction transaction(m_db, m_path);
    LapCountOf(id);
    // A tag that the run does not have deletes nothing and is no error.
    Statement remove(m_db, m_path, "DELETE FROM run_tag WHERE run_id = ?1 AND tag = ?2");
    for (const std::string& tag : tags) {
        remove.Bind(1, id).Bind(2, tag).Run();
        remove.Reset();
    }
    transaction.Commit();
}

void RunLibrary::Exclude(std::int64_t id, int lap, const std::string& reason)
{
    Transaction transaction(m_db, m_path);
    // Read inside the transaction, so the run cannot be removed between this check and the insert.
    const int laps = LapCountOf(id);
    if (lap < 1 || lap > laps)
        throw ArgumentError("Run #" + std::to_string(id) + " has laps 1 to " + std::to_string(laps) +
                            "; there is no lap " + std::to_string(lap) + '.');
    // Run and lap form the primary key, so leaving out a lap again replaces its reason.
    Statement insert(m_db, m_path, "INSERT OR REPLACE INTO excluded_lap (run_id, lap, reason) VALUES (?1, ?2, ?3)");
    insert.Bind(1, id).Bind(2, std::int64_t{lap}).Bind(3, reason).Run();
    transaction.Commit();
}

// Returns false when the lap was not left out in the first place; a lap number outside the run
// throws instead.
bool RunLibrary::Include(std::int64_t id, int lap)
{
    Transaction transaction(m_db, m_path);
    const int laps = LapCountOf(id);
    if (lap < 1 || lap > laps)
        throw ArgumentError("Run #" + std::to_string(id) + " has laps 1 to " + std::to_string(laps) +
                            "; there is no lap " + std::to_string(lap) + '.');
    Statement remove(m_db, m_path, "DELETE FROM excluded_lap WHERE run_id = ?1 AND lap = ?2");
    remove.Bind(1, id).Bind(2, std::int64_t{lap}).Run();
    // Counts the rows of the latest change on this connection, so it has to follow the DELETE
    // directly.
    const bool changed = sqlite3_changes(m_db) > 0;
    transaction.Commit();
    return changed;
}

void RunLibrary::Remove(std::int64_t id)
{
    Transaction transaction(m_db, m_path);
    LapCountOf(id);
    // The run's row is what links it to the replay, so the replay's id is read before that row
    // goes.
    std::int64_t replayId = 0;
    {
        Statement row(m_db, m_path, "SELECT replay_id FROM run WHERE id = ?1");
        row.Bind(1, id);
        if (row.Step())
            replayId = row.Integer(0);
    }
    // The run goes before its replay, because run.replay_id refers to it. Tags and left-out laps
    // go with the run by cascade.
    Statement remove(m_db, m_path, "DELETE FROM run WHERE id = ?1");
    remove.Bind(1, id).Run();
    // If runs 3 and 4 share a replay, removing 3 keeps it and removing 4 then deletes it.
    Statement orphan(m_db, m_path,
                     "DELETE FROM replay WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM run WHERE replay_id = ?1)");
    orphan.Bind(1, replayId).Run();
    transaction.Commit();
}

// Collects what it finds instead of throwing at the first damaged row, so one call can report
// several problems.
LibraryCheck RunLibrary::Check() const
{
    LibraryCheck check;
    {
        Statement integrity(m_db, m_path, "PRAGMA integrity_check");
        while (integrity.Step()) {
            const std::string line = integrity.Text(0);
            if (line != "ok")
                check.problems.push_back(line);
        }
    }
    // The queries below would read through the damaged file, so their findings would mean little.
    if (!check.problems.empty())
        return check;
    {
        Statement keys(m_db, m_path, "PRAGMA foreign_key_check");
        // Column 0 is the table that holds the reference, column 2 the one it refers to.
        while (keys.Step())
            check.problems.push_back("a row of " + keys.Text(0) + " points to a " + keys.Text(2) + " that is gone");
    }
    {
        Statement runs(m_db, m_path, "SELECT id, length(lap_speeds) FROM run ORDER BY id");
        while (runs.Step()) {
            ++check.runs;
            const std::int64_t bytes = runs.Integer(1);
            // The same limits as in SpeedsOf, so a run named here is one that Runs and Run refuse
            // to read.
            if (bytes % 6 != 0 || bytes > std::int64_t{6} * kMaxLaps)
                check.problems.push_back("run #" + std::to_string(runs.Integer(0)) + " holds " + std::to_string(bytes) +
                                         " bytes of lap speeds, not 6 bytes a lap for 0 to 200 laps");
        }
    }
    {
        Statement replays(m_db, m_path, "SELECT id, sample_count, positions FROM replay ORDER BY id");
        while (replays.Step()) {
            ++check.replays;
            // A replay without positions is a normal state, not damage.
            if (replays.IsNull(2))
                continue;
            // Decoding is itself the test, and the values are dropped. The catch keeps one damaged
            // replay from hiding the next. A negative count becomes 0, so any stored bytes are
            // then too many.
            try {
                DecodePositions(replays.BlobBytes(2),
                                static_cast<std::size_t>(std::max<std::int64_t>(0, replays.Integer(1))));
            } catch (const LibraryError&) {
                check.problems.push_back("the position samples of replay " + std::to_string(replays.Integer(0)) +
                                         " are damaged");
            }
        }
    }
    // Finds runs with the same names and speeds, which FindRun cannot tell apart.
    Statement clashes(m_db, m_path,
                      "SELECT group_concat(id) FROM (SELECT id, track, driver, setup, lap_speeds FROM run ORDER BY id) "
                      "WHERE length(lap_speeds) >= 12 GROUP BY track, driver, setup, lap_speeds "
                      "HAVING count(*) > 1 ORDER BY min(id)");
    while (clashes.Step()) {
        std::vector<std::int64_t> ids;
        const std::string list = clashes.Text(0);
        std::size_t start = 0;
        while (start <= list.size()) {
            // When no comma is left, min turns npos into the end of the list. For "3,7" the pieces
            // are "3" and "7", and start then becomes 4, past the size of 3, which ends the loop.
            const std::size_t comma = std::min(list.find(',', start), list.size());
            ids.push_back(std::stoll(list.substr(start, comma - start)));
            start = comma + 1;
        }
        // SQLite does not promise the order in which group_concat joins the ids.
        std::sort(ids.begin(), ids.end());
        check.clashes.push_back(std::move(ids));
    }
    return check;
}

// Copies into a part file beside the target and renames it at the end, so a failed copy leaves an
// earlier backup at path untouched. Lying in the same folder keeps the rename within one file
// system.
void RunLibrary::Backup(const std::string& path) const
{
    std::error_code error;
    // A path that does not exist yet is no match, and the error that may come with that is not
    // looked at.
    if (std::filesystem::equivalent(path, m_path, error))
        throw LibraryError("A backup of the run library cannot go over the library itself (" + Quoted(path) + ").");
    const std::string part = path + ".part-" + std::to_string(::getpid());
    std::filesystem::remove(part, error);
    sqlite3* target = nullptr;
    int code = sqlite3_open_v2(part.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes the message before closing, as it belongs to the connection, then removes the part
    // file. It ends in a throw, so the code after each call needs no return.
    const auto fail = [&](int failure) {
        const std::string reason = target != nullptr ? sqlite3_errmsg(target) : sqlite3_errstr(failure);
        sqlite3_close(target);
        std::filesystem::remove(part, error);
        throw LibraryError("Cannot back the run library up into " + Quoted(path) + ": " + reason + '.');
    };
    if (code != SQLITE_OK)
        fail(code);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_db, "main");
    if (backup == nullptr)
        fail(sqlite3_errcode(target));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    do {
        // With -1 one step copies all remaining pages. A busy or locked database is tried again
        // until the deadline; after that its code leaves the loop as a failure, as SQLITE_DONE
        // leaves it as success.
        code = sqlite3_backup_step(backup, -1);
        if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        else if (code != SQLITE_OK)
            break;
    } while (true);
    // Called after a failed step too, because it frees the backup. The step's own code is judged
    // first, being the earlier cause.
    const int finished = sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE)
        fail(code);
    if (finished != SQLITE_OK)
        fail(finished);
    code = sqlite3_close(target);
    // Cleared so that fail, if called below, takes its message from the code and not from the
    // connection.
    target = nullptr;
    if (code != SQLITE_OK)
        fail(code);
    std::filesystem::rename(part, path, error);
    if (error) {
        std::filesystem::remove(part, error);
        throw LibraryError("Cannot back the run library up into " + Quoted(path) + ": " + error.message() + '.');
    }
}

// Gives local time together with its offset from UTC, so the moment stays clear when the time zone
// changes.
std::string NowIso8601()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    // A four-digit year makes 19 characters of date and time and 5 of zone, which fits the 40
    // bytes with room for the closing zero.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string result(text, length);
    // "+0100" becomes "+01:00", as ISO 8601's extended form writes the zone.
    if (result.size() >= 5)
        result.insert(result.size() - 2, ":");
    return result;
}

}  // namespace kestrion
