/*
 * Runs the command line program as a separate process on replays and lap files written to a
 * temporary directory, and compares its exit code, standard output, standard error and the lap
 * file left on disk with what is expected. Expected files are built in memory: a cleared record is
 * filled with runs, given a status and turned into bytes by LapFileImage, so a check covers the
 * whole record and not just the fields a test names. The tests go through import, delete and the
 * opening of lap files that are too short. Exit code 2 stands for a request that is refused, 1 for
 * a file that cannot be used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "TestOval.h"
#include "lapdata/LapData.h"

namespace kestrion {
namespace {

testing::ProcessResult Cli(const std::vector<std::string>& args)
{
    return testing::RunProcess(KESTRION_CLI, args);
}

using testing::StepLaps;
const char* const kTable = testing::kTestOvalTable;

// A driver name as the replay holds it: 15 bytes, padded with zeros.
std::string Padded(const std::string& driver)
{
    return driver + std::string(15 - driver.size(), '\0');
}

std::unique_ptr<TLapData> EmptyRecord()
{
    // Tests compare whole file images, so bytes that a test does not set must match too; clearing
    // the record first gives them a defined value.
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    return data;
}

// Appends a run of "testoval" laps, each exactly 54 x step mph.
void AddRun(TLapData& data, const std::string& driver, const std::string& setup,
            const std::vector<std::uint32_t>& steps)
{
    // Set anew by each call, so a test that wants another track name has to assign it after its
    // last AddRun.
    data.TrackName.Assign("testoval");
    // Runs and laps count from 1: the first call on a cleared record fills slot 1. Nothing here
    // checks kMaxRuns, so the caller must stay within it.
    const int run = ++data.RunCount;
    data.Driver(run).Assign(driver);
    data.Setup(run).Assign(setup);
    data.Laps(run) = static_cast<std::uint8_t>(steps.size());
    for (std::size_t lap = 1; lap <= steps.size(); ++lap)
        data.Speed(static_cast<int>(lap), run) = Real::FromExtended(54.0L * steps[lap - 1]);
}

// A program directory with the track table, the replays of the tests and the lap files they use.
class CliLapFile : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each one starts in a directory of
    // its own that holds just the track table.
    CliLapFile() { dir.Write("TrackDat.Dat", kTable); }

    // Writes a replay with one lap per step and returns its full path, ready to be used as an
    // argument. The record length changes the layout of the replay and not the laps expected from
    // it.
    std::string WriteReplay(const std::string& name, const std::string& track, const std::string& driver,
                            const std::vector<std::uint32_t>& steps, std::uint16_t recordLength = 16)
    {
        testing::WriteReplay(dir.File(name),
                             testing::ReplaySpec::Named(track, driver).WithPositions(StepLaps(steps), recordLength));
        return dir.File(name);
    }
    void WriteLap(const std::string& name, const TLapData& data) const
    {
        // The record is written as it stands, status included; nothing is validated, which lets
        // tests store records with impossible counts.
        testing::WriteBytes(dir.File(name), LapFileImage(data));
    }
    std::vector<std::uint8_t> Image(TLapData& data, std::int32_t status) const
    {
        // Changes the caller's record, not a copy: the status stays set for later uses of the same
        // record.
        data.Status = status;
        return LapFileImage(data);
    }
    // Files that an interrupted save would leave beside the lap file.
    std::vector<std::string> LeftOvers() const
    {
        // Only names that start with a dot count, so the replays, lap files and track table in the
        // same directory are not reported.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.')
                names.push_back(name);
        }
        return names;
    }

    testing::TempDir dir;
};

// Importing two replays in one go and importing them one after the other must end in the same
// bytes.
TEST_F(CliLapFile, ImportAddsEveryReplayAsARunAndSaves)
{
    const std::string ann = WriteReplay("ann.RPL", "testoval", "Ann Driver", {10, 2, 2});
    // Record length 23 instead of the default 16, so the two replays of one import differ in
    // layout.
    const std::string bo = WriteReplay("bo.RPL", "testoval", "Bo", {2, 10, 2}, 23);
    // Only the last part of the path is stored, cut to 12 characters: FAST_QUALIFYING.STG becomes
    // FAST_QUALIFY.
    const std::string setup = "setups/testoval/FAST_QUALIFYING.STG";

    const auto r = Cli({"--dir", dir.Path(), "import", "--into", dir.File("new.LAP"), "--setup", setup, ann, bo});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole of stderr is compared, so the note has to appear once for the import and not once
    // per replay.
    EXPECT_EQ(r.err, "kestrion-cli: the setup name is stored as \"FAST_QUALIFY\" (cut to 12 characters).\n");
    auto expected = EmptyRecord();
    AddRun(*expected, Padded("Ann Driver"), "FAST_QUALIFY", {10, 2, 2});
    AddRun(*expected, Padded("Bo"), "FAST_QUALIFY", {2, 10, 2});
    EXPECT_EQ(dir.ReadBytes("new.LAP"), Image(*expected, 1));

    // An existing lap file is opened first and grows by the new run.
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("grow.LAP"), "--setup", setup, ann}).exitCode, 0);
    ASSERT_EQ(Cli({"--dir", dir.Path(), "import", "--into", dir.File("grow.LAP"), "--setup", setup, bo}).exitCode, 0);
    EXPECT_EQ(dir.ReadBytes("grow.LAP"), dir.ReadBytes("new.LAP"));
    EXPECT_TRUE(LeftOvers().empty());
    // Neither of these two files may be in the program directory once the imports are done.
    EXPECT_FALSE(dir.Exists("replytmp.dat"));
    EXPECT_FALSE(dir.Exists("speed.dat"));

    const auto json = Cli({"--dir", dir.Path(), "show", dir.File("new.LAP"), "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // Steps 10 and 2 are 540 and 108 mph. The times fit a lap of one mile: 3600 / 540 is about
    // 6.67 s and 3600 / 108 about 33.33 s. The last digits are compared as text, so a change in
    // the arithmetic or in number formatting shows up here.
    EXPECT_EQ(json.out,
              "{\"status\": 1, \"track\": \"testoval\", \"max_speed\": 540, \"min_lap_time\": 6.666666666664241, "
              "\"runs\": [{\"run\": 1, \"driver\": \"Ann Driver\\u0000\\u0000\\u0000\\u0000\\u0000\", "
              "\"setup\": \"FAST_QUALIFY\", \"speeds\": [540, 108, 108], "
              "\"times\": [6.666666666664241, 33.33333333331393, 33.33333333331393]}, "
              "{\"run\": 2, \"driver\": \"Bo\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000"
              "\\u0000\\u0000\\u0000\\u0000\", \"setup\": \"FAST_QUALIFY\", \"speeds\": [108, 540, 108], "
              "\"times\": [33.33333333331393, 6.666666666664241, 33.33333333331393]}]}\n");
}

// Setup names are stored as Windows-1252, cut after 12 whole characters; a character that it
// cannot hold is kept as '?'. Either is said on stderr, with the name as show prints it.
TEST_F(CliLapFile, ImportStoresTheSetupNameInWindows1252)
{
    struct Case {
        const char* setup;
        const char* stored;
        const char* note;  // stderr
    };
    // The limit counts characters, not UTF-8 bytes: the first name takes 14 bytes but 12
    // characters and is stored whole. A question mark typed by the user gives no note, while one
    // put in for a character does. Control characters and backslashes are stored raw and escaped
    // only in the note, and a backslash does not separate folders. The last two cases show that
    // the word after --setup is taken as its value even when it looks like an option.
    const Case cases[] = {
        {"setups/\xC3\x96lk\xC3\xBChler.STG", "\xD6lk\xFChler.STG", ""},
        {"\xC3\x96lk\xC3\xBChlerei.STG", "\xD6lk\xFChlerei.S",
         "kestrion-cli: the setup name is stored as \"\xC3\x96lk\xC3\xBChlerei.S\" (cut to 12 characters).\n"},
        {"\xE2\x82\xAC\xC5\x81\xE6\x97\xA5.STG", "\x80??.STG",
         "kestrion-cli: the setup name is stored as \"\xE2\x82\xAC??.STG\" (\"?\" for characters that "
         "Windows-1252 lacks).\n"},
        {"what?.STG", "what?.STG", ""},
        {"\xFF.STG", "?.STG",
         "kestrion-cli: the setup name is stored as \"?.STG\" (\"?\" for characters that Windows-1252 lacks).\n"},
        {"\xE2\x9C\x93 tight \\ loose.STG", "? tight \\ lo",
         "kestrion-cli: the setup name is stored as \"? tight \\x5C lo\" (cut to 12 characters; \"?\" for "
         "characters that Windows-1252 lacks).\n"},
        {"esc\x1B[31mlong.STG", "esc\x1B[31mlong",
         "kestrion-cli: the setup name is stored as \"esc\\x1B[31mlong\" (cut to 12 characters).\n"},
        {"--help", "--help", ""},
        {"-h", "-h", ""},
    };
    const std::string ann = WriteReplay("ann.RPL", "testoval", "Ann", {1, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        const std::string lap = dir.File("s.LAP");
        // Import adds to an existing lap file, so the one from the previous case has to go or this
        // run would become run 2. In the first case there is nothing to remove, and the result is
        // ignored.
        std::remove(lap.c_str());
        const auto r = Cli({"--dir", dir.Path(), "import", "--into", lap, "--setup", c.setup, ann});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, c.note);
        EXPECT_EQ(r.out, "Run 1: 2 laps from " + ann + "\nSaved " + lap + " with 1 run\n");
        auto expected = EmptyRecord();
        AddRun(*expected, Padded("Ann"), c.stored, {1, 2});
        EXPECT_EQ(dir.ReadBytes("s.LAP"), Image(*expected, 1)) << c.setup;
    }
}

// With no --setup the field stays empty; it is not filled from the name of the replay, and no note
// is expected about it.
TEST_F(CliLapFile, ImportWithoutSetupKeepsTheRunsSetupEmpty)
{
    const std::string ann = WriteReplay("ann.RPL", "testoval", "Ann", {1, 2});
    const auto r = Cli({"--dir", dir.Path(), "import", "--into", dir.File("a.LAP"), ann});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Run 1: 2 laps from " + ann + "\nSaved " + dir.File("a.LAP") + " with 1 run\n");
    auto expected = EmptyRecord();
    AddRun(*expected, Padded("Ann"), "", {1, 2});
    EXPECT_EQ(dir.ReadBytes("a.LAP"), Image(*expected, 1));
}

// Every refusal leaves the lap file byte for byte as it was (or absent), however many replays
// were added before it.
TEST_F(CliLapFile, RefusedImportsChangeNothing)
{
    auto oneRun = EmptyRecord();
    AddRun(*oneRun, Padded("Ann"), "A.STG", {2, 2});
    oneRun->Status = 1;
    auto full = EmptyRecord();
    for (int run = 1; run <= kMaxRuns; ++run)
        AddRun(*full, Padded("Ann"), "", {1});
    auto unlisted = EmptyRecord();
    AddRun(*unlisted, "Cy", "", {1});
    // Has to follow AddRun, which sets the track to "testoval". The lap file then names a track
    // that the table lacks, while the replay's own track is listed.
    unlisted->TrackName.Assign("gone");

    const std::string ok = WriteReplay("ok.RPL", "testoval", "Bo", {10});
    // The name has nine characters; the refusal quotes the first eight, "otherova".
    const std::string other = WriteReplay("other.RPL", "otheroval", "Bo", {10});
    const std::string nowhere = WriteReplay("nowhere.RPL", "nowhere", "Bo", {10});

    struct Case {
        const char* name;
        const TLapData* lapFile;  // nullptr: no lap file yet
        std::vector<std::string> replays;
        std::vector<std::string> messages;
    };
    // LaterReplayRefused gives two good replays before the one that does not match. The file must
    // still hold its single run and stdout must be empty, so import may neither save nor report a
    // run until the last replay has been accepted.
    const Case cases[] = {
        {"TrackMismatch",
         oneRun.get(),
         {other},
         {"Track Mis-match: Replay Track Does Not Match Lap Data Track !\n", other, "\"otherova\""}},
        {"FullRecord", full.get(), {ok}, {"Data File Full: This Lap Data File is Full !\n", ok}},
        {"TrackNotInTable", nullptr, {nowhere}, {"\"nowhere\"", "TrackDat.Dat"}},
        {"LaterReplayRefused", oneRun.get(), {ok, ok, other}, {"Replay Track Does Not Match", other}},
        {"LapFileTrackNotInTable", unlisted.get(), {ok}, {"\"gone\"", "TrackDat.Dat"}},
    };
    for (const auto& c : cases) {
        // A file left by the previous case would break the cases that start without one; removing
        // a file that does not exist is no error here.
        std::filesystem::remove(dir.File("x.LAP"));
        if (c.lapFile != nullptr)
            WriteLap("x.LAP", *c.lapFile);
        std::vector<std::string> args{"--dir", dir.Path(), "import", "--into", dir.File("x.LAP")};
        args.insert(args.end(), c.replays.begin(), c.replays.end());
        const auto r = Cli(args);

        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
        for (const auto& message : c.messages)
            EXPECT_NE(r.err.find(message), std::string::npos) << c.name << ": " << r.err;
        if (c.lapFile != nullptr)
            EXPECT_EQ(dir.ReadBytes("x.LAP"), LapFileImage(*c.lapFile)) << c.name;
        else
            EXPECT_FALSE(dir.Exists("x.LAP")) << c.name;
        EXPECT_TRUE(LeftOvers().empty()) << c.name;
    }
}

// Unlike the refusals above, these are files that cannot be read, understood or written, hence
// exit code 1. The message has to contain the path at fault or, for the bad record, the count.
TEST_F(CliLapFile, ImportErrorsExitWithOneAndChangeNothing)
{
    const std::string ok = WriteReplay("ok.RPL", "testoval", "Bo", {10});
    testing::WriteBytes(dir.File("short.RPL"), std::vector<std::uint8_t>(30, 1));
    auto badCounts = EmptyRecord();
    // Written to disk unchecked; the program has to reject the count when it opens the file.
    badCounts->RunCount = 11;
    WriteLap("bad.LAP", *badCounts);
    // A second directory without TrackDat.Dat, used as the program directory of one case while the
    // replay and the lap file stay in the first.
    testing::TempDir noTable;

    struct Case {
        const char* name;
        std::string programDir;
        std::string lapFile;
        std::string replay;
        std::string message;
    };
    const Case cases[] = {
        {"MissingReplay", dir.Path(), dir.File("x.LAP"), dir.File("missing.RPL"), dir.File("missing.RPL")},
        {"MalformedReplay", dir.Path(), dir.File("x.LAP"), dir.File("short.RPL"), dir.File("short.RPL")},
        {"NoTrackTable", noTable.Path(), dir.File("x.LAP"), ok, noTable.File("TrackDat.Dat")},
        {"LapFileCountsOutOfBounds", dir.Path(), dir.File("bad.LAP"), ok, "run count 11"},
        {"LapFileFolderMissing", dir.Path(), dir.File("none/x.LAP"), ok, dir.File("none/x.LAP")},
    };
    for (const auto& c : cases) {
        const auto r = Cli({"--dir", c.programDir, "import", "--into", c.lapFile, c.replay});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
        EXPECT_FALSE(dir.Exists("x.LAP")) << c.name;
        // Import must not create the missing folder of its target.
        EXPECT_FALSE(std::filesystem::exists(dir.File("none"))) << c.name;
        EXPECT_EQ(dir.ReadBytes("bad.LAP"), LapFileImage(*badCounts)) << c.name;
        EXPECT_TRUE(LeftOvers().empty()) << c.name;
    }
}

TEST_F(CliLapFile, DeleteTakesTheRunOutAndSaves)
{
    auto three = EmptyRecord();
    AddRun(*three, "Alpha", "A.STG", {1, 2});
    AddRun(*three, "Bravo Longname", "BRAVO_SET.STG", {10, 10, 10});
    AddRun(*three, "Cy", "C.STG", {2});
    // Differs from the status 1 expected afterwards, so the test sees that delete sets the status
    // when it saves.
    three->Status = 2;

    // Run 3 moves to slot 2 by its length byte and characters: the older bytes of the longer
    // names stay behind, and slot 3 keeps its old characters behind a zero length.
    auto afterTwo = EmptyRecord();
    *afterTwo = *three;
    afterTwo->Status = 1;
    afterTwo->RunCount = 2;
    afterTwo->Driver(2).Assign("Cy");
    afterTwo->Setup(2).Assign("C.STG");
    afterTwo->Laps(2) = 1;
    // The only lap of run 3, at step 2, moves down. The deleted run had three laps, so its laps 2
    // and 3 have to be zeroed as well, or 540 mph would stay behind the new lap count of 1.
    afterTwo->Speed(1, 2) = Real::FromExtended(108.0L);
    afterTwo->Speed(2, 2) = Real{};
    afterTwo->Speed(3, 2) = Real{};
    // Only the length is set, since the old characters are expected to remain in the file.
    // Assigning other text could change those bytes and the comparison would fail.
    afterTwo->Driver(3).length = 0;
    afterTwo->Setup(3).length = 0;
    afterTwo->Laps(3) = 0;
    afterTwo->Speed(1, 3) = Real{};

    auto one = EmptyRecord();
    AddRun(*one, "Alpha", "A.STG", {1});
    // Built from a cleared record, not from a copy of the one before: when the last run goes, the
    // track name and the old name characters go too, unlike in the middle case.
    auto cleared = EmptyRecord();
    cleared->Status = 1;  // the only run gone: an empty record, saved

    struct Case {
        const char* name;
        const TLapData* before;
        std::string run;
        const TLapData* after;
        std::string out;
    };
    const Case cases[] = {
        {"MiddleRun", three.get(), "2", afterTwo.get(), "2 runs remain"},
        {"OnlyRun", one.get(), "1", cleared.get(), "0 runs remain"},
    };
    for (const auto& c : cases) {
        WriteLap("d.LAP", *c.before);
        // Runs without --dir, so delete has to work without being told where the track table is.
        const auto r = Cli({"delete", dir.File("d.LAP"), "--run", c.run});
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.name << ": " << r.out;
        EXPECT_EQ(dir.ReadBytes("d.LAP"), LapFileImage(*c.after)) << c.name;
        EXPECT_TRUE(LeftOvers().empty()) << c.name;
    }
}

TEST_F(CliLapFile, DeleteOfARunNotHeldIsRefused)
{
    auto two = EmptyRecord();
    AddRun(*two, "Alpha", "", {1});
    AddRun(*two, "Bravo", "", {2});
    two->Status = 1;
    WriteLap("d.LAP", *two);
    auto badCounts = EmptyRecord();
    // The record holds no runs, yet a lap count in the unused slot 4 makes the file invalid. Exit
    // code 1 below therefore shows that the counts are checked before the run number, which would
    // be refused with 2.
    badCounts->Laps(4) = 201;
    WriteLap("bad.LAP", *badCounts);

    const auto refused = Cli({"delete", dir.File("d.LAP"), "--run", "3"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("Run 3 is not held"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("holds 2 runs"), std::string::npos) << refused.err;
    EXPECT_EQ(dir.ReadBytes("d.LAP"), LapFileImage(*two));

    const auto invalid = Cli({"delete", dir.File("bad.LAP"), "--run", "1"});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_EQ(dir.ReadBytes("bad.LAP"), LapFileImage(*badCounts));

    const auto missing = Cli({"delete", dir.File("missing.LAP"), "--run", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(dir.File("missing.LAP")), std::string::npos) << missing.err;
    EXPECT_FALSE(dir.Exists("missing.LAP"));
}

// A lap file shorter than a record opens as it always has, its missing part read as zeros, so
// every command does with it what it does with the file padded with zeros; the command line says
// so in one line, once, whichever command opened it.
TEST_F(CliLapFile, AShortLapFileOpensAsIfPaddedWithZerosWithANote)
{
    auto record = EmptyRecord();
    AddRun(*record, Padded("Ann"), "A.STG", {10, 2, 2});
    AddRun(*record, Padded("Bo"), "B.STG", {2, 10, 2});
    std::vector<std::uint8_t> padded = LapFileImage(*record);
    constexpr std::size_t kShort = 444;  // ends before the speed of run 2, lap 3
    // The padded file holds the same zeros that the short one is expected to be read as, so both
    // must give the same results. Run 2 still counts three laps, but its third speed is now zero.
    std::fill(padded.begin() + kShort, padded.end(), std::uint8_t{0});
    const std::vector<std::uint8_t> shortImage(padded.begin(), padded.begin() + kShort);
    const std::string lap = dir.File("x.LAP");
    const std::string replay = WriteReplay("ann.RPL", "testoval", "Ann", {1, 2});
    // The numbers must add up: 12320 - 444 = 11876.
    const std::string note = "kestrion-cli: the lap file \"" + lap +
                             "\" is 444 bytes long, shorter than a whole record of 12320 bytes; the missing 11876 "
                             "bytes are read as zeros.\n";

    std::vector<std::vector<std::string>> commands = {
        {"show", lap},
        {"show", lap, "--json"},
        {"stats", lap, "--json"},
        {"compare", lap},
        {"chart", lap, "--mode", "speed", "--out", dir.File("c.svg"), "--json"},
        {"delete", lap, "--run", "1"},
        {"import", "--into", lap, replay},
    };
#ifdef KESTRION_CLI_PNG
    commands.push_back({"chart", lap, "--mode", "time", "--out", dir.File("c.png")});
    commands.push_back({"plot", lap, "--view", "time", "--out", dir.File("p.svg"), "--json"});
    commands.push_back({"report", lap, "--out", dir.File("r.pdf")});
#endif
    // Taken by value because the program directory is inserted at the front below; the trace is
    // set before that and shows the command without it.
    for (auto args : commands) {
        SCOPED_TRACE(::testing::PrintToString(args));
        args.insert(args.begin(), {"--dir", dir.Path()});
        // Written afresh for each command, since delete and import change the file.
        testing::WriteBytes(lap, padded);
        const auto whole = Cli(args);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(whole.err, "");
        // Kept as the reference for the short file, before that file overwrites it under the same
        // name.
        const auto wholeSaved = dir.ReadBytes("x.LAP");

        testing::WriteBytes(lap, shortImage);
        const auto cut = Cli(args);
        EXPECT_EQ(cut.exitCode, 0);
        EXPECT_EQ(cut.err, note);
        EXPECT_EQ(cut.out, whole.out);
        // With --dir and its path in front, the command's name is args[2]. Delete and import save
        // a whole record, so the short file must end up equal to the padded one after the same
        // command; the other commands must leave its 444 bytes as they were.
        EXPECT_EQ(dir.ReadBytes("x.LAP"), args[2] == "delete" || args[2] == "import" ? wholeSaved : shortImage);
    }

    // A file of a whole record or longer gets no note.
    std::vector<std::uint8_t> longer = padded;
    // One byte more than a record: the extra byte must give neither an error nor a note.
    longer.push_back(7);
    for (const auto& image : {padded, longer}) {
        testing::WriteBytes(lap, image);
        const auto r = Cli({"--dir", dir.Path(), "show", lap});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace kestrion
