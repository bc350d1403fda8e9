/*
 * Exercises the run library on real SQLite files in a temporary folder. Most tests record made
 * imports and read them back through the same library or a newly opened one. Others go around the
 * library and change the file with plain SQL or raw bytes, then check that opening it either
 * brings it up to date or fails with a LibraryError that names the file. The last tests cover the
 * default place of the library and the format of its time stamps.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "LibraryFixture.h"
#include "TempDir.h"
#include "library/LibrarySchema.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

using testing::MadeImport;
using testing::TempDir;

// Compares the stored bytes and not the numbers they stand for, so a value that was converted and
// rounded on its way through the library counts as different.
bool SameBytes(const std::vector<Real>& a, const std::vector<Real>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].bytes != b[i].bytes)
            return false;
    }
    return true;
}

// Runs SQL on the file directly, as another program (or an older Kestrion) would.
void OnFile(const std::string& path, const std::string& sql)
{
    // The ASSERT macros return from this helper only: the calling test goes on after a failure
    // here, though it is marked as failed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message stays null when the SQL succeeds, and a std::string must not be built from null.
    // The text is copied before SQLite's memory is freed, and the result is asserted last so that
    // a failure does not skip the close.
    const std::string text = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(code, SQLITE_OK) << text;
}

class RunLibraryTest : public ::testing::Test {
protected:
    // Has to stand before path, which is initialised from it: members are initialised in the order
    // they are declared. Each test gets a fixture of its own, so no test sees another's library.
    TempDir dir;
    std::string path = dir.File("data/kestrion/library.sqlite");
};

TEST_F(RunLibraryTest, KeepsARunAndItsReplayExactly)
{
    ImportRecord record = MadeImport(3);
    // Index 4 is lap 5, as the made laps count from 1. Six zero bytes have to come back as they
    // are.
    record.lapSpeeds[4] = Real::FromBytes({0, 0, 0, 0, 0, 0});  // a lap without a sample
    std::int64_t id = 0;
    {
        RunLibrary library(path);  // makes the folder and the file
        id = library.Record(record);
    }
    // The library that wrote the run is closed by now, so what is read here comes from the file
    // and not from anything the writer still held.
    const RunLibrary library(path, RunLibrary::Access::ReadOnly);
    const auto run = library.Run(id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->track, "kestrel");
    EXPECT_EQ(run->driver, record.replay.driver);  // zero bytes and Windows-1252 kept
    EXPECT_EQ(run->setup, record.setup);
    EXPECT_EQ(run->importedAt, record.importedAt);
    EXPECT_TRUE(SameBytes(run->lapSpeeds, record.lapSpeeds));
    EXPECT_EQ(run->lapUnits, 188546);
    EXPECT_EQ(run->trackLength.bytes, record.replay.trackLength.bytes);
    EXPECT_EQ(run->replayFileName, "RUN3.RPL");
    EXPECT_TRUE(run->hasPositions);

    const auto replay = library.ReplayOfRun(id);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->positions, record.replay.positions);
    EXPECT_EQ(replay->fingerprint, record.replay.fingerprint);
    EXPECT_EQ(replay->size, record.replay.size);
    // An id without a run gives an empty result and does not throw.
    EXPECT_FALSE(library.Run(id + 1));
}

TEST_F(RunLibraryTest, KeepsAReplayOnceHoweverOftenItIsImported)
{
    RunLibrary library(path);
    ImportRecord first = MadeImport(1);
    // The order matters: the replay is stored without positions first, so the second import has to
    // fill them in on the replay already there and not add another.
    first.replay.positions.clear();  // recorded once without its positions
    const std::int64_t a = library.Record(first);
    const std::int64_t b = library.Record(MadeImport(1));
    EXPECT_NE(a, b);
    // Two runs with different ids share one replay row. This is what the count of replays below
    // confirms.
    EXPECT_EQ(library.Run(a)->replayId, library.Run(b)->replayId);
    EXPECT_TRUE(library.Run(a)->hasPositions);  // the second import brought them
    EXPECT_EQ(library.Check().replays, 1);

    // Both runs are found by a lap file's run; the earliest is taken, and check lists the clash.
    const auto& r = MadeImport(1);
    EXPECT_EQ(library.FindRun(r.replay.track, r.replay.driver, r.setup, r.lapSpeeds), a);
    const LibraryCheck check = library.Check();
    ASSERT_EQ(check.clashes.size(), 1u);
    // A clash is one group holding the ids of all runs that a lap file could not tell apart, here
    // in the order they were recorded.
    EXPECT_EQ(check.clashes[0], (std::vector<std::int64_t>{a, b}));
}

TEST_F(RunLibraryTest, FindsALapFilesRunByItsBytes)
{
    RunLibrary library(path);
    const ImportRecord record = MadeImport(2);
    const std::int64_t id = library.Record(record);
    // This run is in the library with exactly the track, driver, setup and speed that the last
    // case asks for, and still must not be found: a single lap does not identify a run.
    ImportRecord oneLap = MadeImport(5, 1);
    library.Record(oneLap);

    struct Case {
        const char* what;
        std::string track, driver, setup;
        std::vector<Real> speeds;
        bool found;
    };
    std::vector<Real> otherSpeeds = record.lapSpeeds;
    // Changes one bit in the last lap and leaves the other 11 equal, so a search that compared
    // only the first laps would wrongly match.
    otherSpeeds.back().bytes[1] ^= 1;
    std::vector<Real> fewer(record.lapSpeeds.begin(), record.lapSpeeds.end() - 1);
    const std::string driver = record.replay.driver;
    // Each false case differs from the recorded run in one respect, except the last, which matches
    // the run of one lap. Text is compared byte for byte: case counts in the track, and the
    // driver's 15 bytes are not cut at the first zero.
    const std::vector<Case> cases = {
        {"the same run", "kestrel", driver, record.setup, record.lapSpeeds, true},
        {"another track", "KESTREL", driver, record.setup, record.lapSpeeds, false},
        {"the driver without its zero bytes", "kestrel", "Ann Driver", record.setup, record.lapSpeeds, false},
        {"another setup", "kestrel", driver, "SETUP2.ST", record.lapSpeeds, false},
        {"one bit of one lap", "kestrel", driver, record.setup, otherSpeeds, false},
        {"a lap fewer", "kestrel", driver, record.setup, fewer, false},
        {"a run of one lap", "kestrel", driver, oneLap.setup, oneLap.lapSpeeds, false},
    };
    for (const auto& c : cases) {
        const auto found = library.FindRun(c.track, c.driver, c.setup, c.speeds);
        EXPECT_EQ(found.has_value(), c.found) << c.what;
        // The check on found keeps a failed lookup from being dereferenced, so the remaining cases
        // still run.
        if (c.found && found) {
            EXPECT_EQ(*found, id);
        }
    }
}

TEST_F(RunLibraryTest, EditsNotesTagsAndLapsLeftOut)
{
    RunLibrary library(path);
    const std::int64_t id = library.Record(MadeImport(4));
    library.SetNote(id, "cold tyres, wind ✓");
    // A tag given twice is kept once, and removing a tag the run does not have is no error. Only
    // "cold" is left after both calls.
    library.AddTags(id, {"qualifying", "cold", "cold"});
    library.RemoveTags(id, {"qualifying", "never-there"});
    library.Exclude(id, 7, "spin in turn 3");
    library.Exclude(id, 3, "traffic");
    library.Exclude(id, 7, "spin in turn 2");  // a second reason replaces the first
    // Include tells whether the lap had been left out, so the second call for lap 3 gives false.
    EXPECT_TRUE(library.Include(id, 3));
    EXPECT_FALSE(library.Include(id, 3));

    const auto run = library.Run(id);
    EXPECT_EQ(run->note, "cold tyres, wind ✓");
    EXPECT_EQ(run->tags, std::vector<std::string>{"cold"});
    ASSERT_EQ(run->excluded.size(), 1u);
    EXPECT_EQ(run->excluded[0].lap, 7);
    EXPECT_EQ(run->excluded[0].reason, "spin in turn 2");
    // The list shows the same.
    const auto runs = library.Runs(std::string("kestrel"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tags, run->tags);
    EXPECT_EQ(runs[0].excluded.size(), 1u);

    // The made run has 12 laps, counted from 1, so 0 and 13 lie just outside. A bad argument gives
    // an ArgumentError, while a run that does not exist gives a LibraryError.
    EXPECT_THROW(library.Exclude(id, 0, "x"), ArgumentError);
    EXPECT_THROW(library.Exclude(id, 13, "x"), ArgumentError);
    EXPECT_THROW(library.SetNote(id + 100, "x"), LibraryError);
    EXPECT_THROW(library.AddTags(id, {""}), ArgumentError);
}

TEST_F(RunLibraryTest, ListsRunsByTrackOldestFirst)
{
    RunLibrary library(path);
    const std::int64_t a = library.Record(MadeImport(1));
    ImportRecord other = MadeImport(2);
    // The run on the other track is recorded between the two that are expected, so the list has to
    // skip it and keep their order.
    other.replay.track = "oval";
    library.Record(other);
    const std::int64_t c = library.Record(MadeImport(3));
    const auto runs = library.Runs(std::string("kestrel"));
    // Asserted and not only expected, because the lines below index both entries.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].id, a);
    EXPECT_EQ(runs[1].id, c);
    EXPECT_EQ(library.Runs().size(), 3u);
}

TEST_F(RunLibraryTest, RemovesARunAndAReplayNoRunNeeds)
{
    RunLibrary library(path);
    const std::int64_t a = library.Record(MadeImport(1));
    const std::int64_t b = library.Record(MadeImport(1));
    // Gives the run a tag and a lap left out, so that removing it has to deal with those too; the
    // check at the end must find no problems.
    library.AddTags(a, {"x"});
    library.Exclude(a, 2, "y");
    library.Remove(a);
    EXPECT_FALSE(library.Run(a));
    EXPECT_EQ(library.Check().replays, 1);  // b still needs it
    library.Remove(b);
    const LibraryCheck check = library.Check();
    EXPECT_EQ(check.replays, 0);
    EXPECT_EQ(check.runs, 0);
    EXPECT_TRUE(check.problems.empty());
    // Removing a run that is already gone is an error, unlike removing a missing tag.
    EXPECT_THROW(library.Remove(b), LibraryError);
}

TEST_F(RunLibraryTest, BringsAVersionOneFileUpToDate)
{
    // A library as the first version of the schema left it, with one run.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Runs only the first migration and sets the version to 1 by hand, so that opening the library
    // has the later migrations still to do. The run refers to replay 1, the id SQLite gives the
    // first row of a new table.
    OnFile(path, std::string(LibraryMigrations()[0]) +
                     "PRAGMA application_id = " + std::to_string(kLibraryApplicationId) +
                     "; PRAGMA user_version = 1;"
                     "INSERT INTO replay (file_name, size, fingerprint, track, driver, lap_units, track_length) "
                     "VALUES ('OLD.RPL', 10, zeroblob(16), X'6B65737472656C', X'416E6E', 188546, X'810000000000');"
                     "INSERT INTO run (replay_id, track, driver, setup, imported_at, lap_speeds) VALUES "
                     "(1, X'6B65737472656C', X'416E6E', X'4F4C442E535447', '2026-01-01T10:00:00+00:00', "
                     "X'880000000016880000000016');");
    {
        RunLibrary library(path);
        const auto runs = library.Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].setup, "OLD.STG");
        // The 12 bytes of lap speeds make two laps of 6 bytes each.
        EXPECT_EQ(runs[0].lapSpeeds.size(), 2u);
        // The old row was inserted without positions, and the migration must leave the run
        // readable all the same.
        EXPECT_FALSE(runs[0].hasPositions);
        library.AddTags(runs[0].id, {"old"});  // a table the first version did not have
        library.Exclude(runs[0].id, 2, "pit");
        EXPECT_TRUE(library.Check().problems.empty());
    }
    // Reads the version with SQLite itself once the library is closed, which shows that the new
    // number was written to the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), RunLibrary::SchemaVersion());
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(RunLibraryTest, RefusesFilesItCannotTrust)
{
    // Neither the file stream nor sqlite3_open makes missing folders, and two of the cases write
    // the file before a library has been opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    struct Case {
        const char* what;
        std::string sqlOrText;
        bool sql;
        // A part of the expected error text, so that a file refused for the wrong reason fails the
        // test.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a newer version", "", true, "newer version of Kestrion"},
        {"another program's database", "CREATE TABLE t (x); PRAGMA application_id = 42;", true,
         "not a Kestrion run library"},
        {"a text file", std::string(5000, 'x'), false, "is damaged or is not a run library"},
    };
    for (const auto& c : cases) {
        // Starts each case without a file; otherwise the SQL of one case would run on what the
        // case before it left.
        std::filesystem::remove(path);
        if (!c.sql) {
            std::ofstream(path) << c.sqlOrText;
        } else if (c.sqlOrText.empty()) {
            {
                RunLibrary library(path);
            }
            OnFile(path, "PRAGMA user_version = " + std::to_string(RunLibrary::SchemaVersion() + 1));
        } else {
            OnFile(path, c.sqlOrText);
        }
        try {
            RunLibrary library(path);
            // Reached only when the constructor did not throw. It records the failure and lets the
            // other cases run.
            ADD_FAILURE() << c.what << " was opened";
        } catch (const LibraryError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Opening for reading does not make a missing library, while the default access does.
    EXPECT_THROW(RunLibrary(dir.File("missing.sqlite"), RunLibrary::Access::ReadOnly), LibraryError);
    EXPECT_THROW(RunLibrary(dir.Path()), LibraryError);  // a folder
}

TEST_F(RunLibraryTest, ReportsADamagedFileInsteadOfCrashing)
{
    {
        // 40 runs of 20000 samples make the file large enough for the noise to land well inside
        // it.
        RunLibrary library(path);
        for (int i = 0; i < 40; ++i)
            library.Record(MadeImport(i, 200, 20000));
    }
    // Overwrites pages in the middle of the file with noise.
    {
        // With in and out together the existing content stays; out alone would empty the file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        const auto size = static_cast<std::int64_t>(file.tellp());
        // Half of more than 200000 bytes leaves over 100000 after the middle, so the 40000 bytes
        // of noise end before the file does and its size does not change.
        ASSERT_GT(size, 200000);
        file.seekp(size / 2);
        for (int i = 0; i < 40000; ++i)
            file.put(static_cast<char>((i * 7919) & 0xFF));
    }
    // The damage may show when the library is opened, in the problems that Check lists or while a
    // run is read. Each way counts as a report; a crash or another kind of exception does not.
    bool reported = false;
    try {
        RunLibrary library(path);
        const LibraryCheck check = library.Check();
        reported = !check.problems.empty();
        // Reading every run either works or says the library is damaged.
        for (const auto& run : library.Runs())
            (void)library.ReplayOfRun(run.id);
    } catch (const LibraryError& e) {
        reported = true;
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_TRUE(reported);
}

TEST_F(RunLibraryTest, BacksUpWhileOpenAndNeverOverItself)
{
    RunLibrary library(path);
    const std::int64_t id = library.Record(MadeImport(6));
    const std::string copy = dir.File("backup.sqlite");
    // Made while the library is still open. The note is set only afterwards, so an empty note in
    // the copy shows that it holds the state at the time of the backup and is a file apart.
    library.Backup(copy);
    library.SetNote(id, "after the backup");
    {
        const RunLibrary restored(copy, RunLibrary::Access::ReadOnly);
        const auto run = restored.Run(id);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->note, "");
        EXPECT_EQ(restored.ReplayOfRun(id)->positions, MadeImport(6).replay.positions);
    }
    // The library's own file is refused as a target, as is a path in a missing folder. That folder
    // is not made, although opening a library does make its own.
    EXPECT_THROW(library.Backup(path), LibraryError);
    EXPECT_THROW(library.Backup(dir.File("no-such-folder/b.sqlite")), LibraryError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-folder")));
}

TEST(RunLibraryPlace, FollowsTheDataFolder)
{
    struct Case {
        const char* data;
        const char* home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/d", "/h", "/d/kestrion/library.sqlite"},
        {nullptr, "/h", "/h/.local/share/kestrion/library.sqlite"},
        {"relative", "/h", "/h/.local/share/kestrion/library.sqlite"},  // only an absolute folder counts
        {nullptr, nullptr, ""},
    };
    // Copied into strings because the pointers that getenv gives may no longer hold once setenv or
    // unsetenv has run.
    const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // The environment belongs to the whole process, so it has to be put back for later tests.
    // EXPECT_EQ does not leave the function on a failure, so the lines that restore it are still
    // reached.
    for (const auto& c : cases) {
        c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(RunLibrary::DefaultPath(), c.expected);
    }
    oldData.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
    // DefaultPath gives an empty path when neither variable is set, and opening such a path has to
    // fail and not make a file somewhere.
    EXPECT_THROW(RunLibrary(""), LibraryError);
}

TEST(RunLibraryTime, WritesIso8601WithTheZone)
{
    const std::string now = NowIso8601();
    // 19 characters of date and time and 6 of zone, as in 2026-12-04T10:00:00+01:00. Asserted
    // first because the lines below index into the text.
    ASSERT_EQ(now.size(), 25u) << now;
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    // The zone is a signed offset even for UTC, which is +00:00 here and not the letter Z.
    EXPECT_TRUE(now[19] == '+' || now[19] == '-') << now;
    EXPECT_EQ(now[22], ':');
}

}  // namespace
}  // namespace kestrion
