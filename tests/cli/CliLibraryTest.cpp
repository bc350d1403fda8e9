// kestrion-cli's run library commands, and the runs that import records there, run as a process
// on a library in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "TestOval.h"
#include "lapdata/LapData.h"
#include "lapdata/LapTime.h"
#include "lapdata/Real.h"
#include "library/ReplayFingerprint.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::StepLaps;
// The constructor writes this table as TrackDat.Dat, so the commands run against it in the program
// directory.
const char* const kTable = testing::kTestOvalTable;

// The samples the library keeps of a run of `laps` laps: up to the sample after the last crossing.
std::size_t KeptSamples(const std::vector<std::uint32_t>& positions, std::size_t laps)
{
    // A position lower than the one before it marks a crossing of the line. With 800, 900, 50, 100
    // and one lap, the fall is at index 2 and the result is 3: a count that includes the sample
    // after the crossing. The lap count must be at least 1, and the result is 0 when the positions
    // hold fewer crossings than laps.
    std::size_t falls = 0;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        falls += positions[i] < positions[i - 1] ? 1 : 0;
        if (falls == laps)
            return i + 1;
    }
    return 0;
}

// Seconds for a one-mile lap at 54 * step mph, the speed that Record stores. Step 10 is 540 mph
// and gives 6.667 s; step 9 is 486 mph and gives 7.407 s.
double LapTime(std::uint32_t step)
{
    return 3600.0 / (54.0 * step);
}

// Laps 2 to 6 take 6.667, 7.407, 7.407, 6.667 and 7.407 s: laps 2 and 5 are clean (within 107% of
// 6.667). With both left out the best is 7.407 and laps 3, 4 and 6 are clean.
const std::vector<std::uint32_t> kAnnSteps = {5, 10, 9, 9, 10, 9};
// Lap 1 takes 16.667 s and laps 2 and 3 take 8.333 s, so two laps are clean and the best and the
// mean are equal.
const std::vector<std::uint32_t> kBoSteps = {4, 8, 8};

// Each test has its own folder and library path. Runs get there either through Record, which
// writes to the library directly, or through the import and add commands; the checks then go
// through the command line. Ids count up from 1 in the order of recording, and the tests rely on
// that.
class CliLibrary : public ::testing::Test {
protected:
    CliLibrary() { dir.Write("TrackDat.Dat", kTable); }

    // Writes a real replay file for the commands that read one, and returns its full path. Record
    // needs no such file.
    std::string WriteReplay(const std::string& name, const std::string& track, const std::string& driver,
                            const std::vector<std::uint32_t>& steps) const
    {
        testing::WriteReplay(dir.File(name), testing::ReplaySpec::Named(track, driver).WithPositions(StepLaps(steps)));
        return dir.File(name);
    }
    // kestrion-cli with the program directory and the library of the test.
    testing::ProcessResult Cli(const std::vector<std::string>& args) const
    {
        // The library path is read at the time of the call, so a test can point the next commands
        // at another file by assigning to the member.
        std::vector<std::string> all = {"--dir", dir.Path(), "--library", library};
        all.insert(all.end(), args.begin(), args.end());
        return testing::RunProcess(KESTRION_CLI, all);
    }
    // Only for commands that should succeed. A wrong exit code is reported but does not stop the
    // test, and parsing empty output would then throw. Commands expected to exit with another code
    // go through Cli, and the test parses their output itself.
    json Json(const std::vector<std::string>& args) const
    {
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return json::parse(r.out);
    }
    // Records a run of "testoval" as an import would, its replay known by its made fingerprint.
    std::int64_t Record(const std::string& driver, const std::string& setup, const std::vector<std::uint32_t>& steps,
                        const std::string& track = "testoval", std::int32_t lapUnits = 1000) const
    {
        ImportRecord record;
        record.replay.fileName = driver + ".RPL";
        record.replay.size = 4000 + static_cast<std::int64_t>(driver.size());
        // The driver's name serves as the fingerprint, so Ann becomes 41 6e 6e followed by zeros.
        // Recording the same driver twice therefore means the same replay, which the check test
        // uses, and different drivers mean different replays.
        std::copy(driver.begin(), driver.end(), record.replay.fingerprint.begin());
        record.replay.track = track;
        // Pads the name with NUL bytes to 15, the form the JSON checks expect. A name longer than
        // 15 would make the subtraction wrap round.
        record.replay.driver = driver + std::string(15 - driver.size(), '\0');
        record.replay.lapUnits = lapUnits;
        record.replay.trackLength = Real::FromExtended(5280.0L);
        const std::vector<std::uint32_t> positions = StepLaps(steps);
        // The samples are cut where KeptSamples says the library stops, so that a run made here
        // holds the same stretch of positions as an imported one.
        record.replay.positions.assign(
            positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(KeptSamples(positions, steps.size())));
        record.setup = setup;
        // The first run is dated 2026-12-11 and the second 2026-12-12, as the list and show tests
        // expect. The counter is mutable because Record is const.
        record.importedAt = "2026-12-1" + std::to_string(++m_recorded) + "T10:00:00+01:00";
        for (const std::uint32_t step : steps)
            record.lapSpeeds.push_back(Real::FromExtended(54.0L * step));
        // The library object is a temporary that is destroyed at the end of this statement, before
        // a test starts a process on the same file.
        return RunLibrary(library).Record(record);
    }
    // Runs #1 (Ann, LOOSE.STG) and #2 (Bo, no setup).
    void RecordAnnAndBo() const
    {
        Record("Ann", "LOOSE.STG", kAnnSteps);
        Record("Bo", "", kBoSteps);
    }

    testing::TempDir dir;
    // Declared after dir because its initial value uses it. The fixture does not create the
    // data/kestrion folders, so the first recording has to.
    std::string library = dir.File("data/kestrion/library.sqlite");

private:
    mutable int m_recorded = 0;
};

TEST_F(CliLibrary, ListShowsEveryRunOldestFirstWithItsFigures)
{
    // The two runs are recorded here rather than by RecordAnnAndBo, because Bo needs a setup name
    // with Latin-1 letters.
    Record("Ann", "LOOSE.STG", kAnnSteps);
    Record("Bo", "\xC9T\xC9.STG", kBoSteps);
    // The tags are given as fast, dry and must come back sorted as dry, fast, in the text and in
    // the JSON.
    ASSERT_EQ(Cli({"library", "tag", "1", "fast", "dry"}).exitCode, 0);
    ASSERT_EQ(Cli({"library", "note", "1", "new tyres"}).exitCode, 0);

    const auto text = Cli({"library", "list"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Columns line up by characters: the setup "ÉTÉ.STG" is two bytes longer in UTF-8.
    EXPECT_EQ(
        text.out,
        "ID  Date                       Track     Driver  Setup      Laps  Clean  Best (s)  Mean (s)  Positions  "
        "Tags       Note\n"
        " 1  2026-12-11T10:00:00+01:00  testoval  Ann     LOOSE.STG     6      2     6.667     6.667  yes        "
        "dry, fast  new tyres\n"
        " 2  2026-12-12T10:00:00+01:00  testoval  Bo      \xC3\x89T\xC3\x89.STG       3      2     8.333     8.333  "
        "yes\n");

    const json list = Json({"library", "list", "--json"});
    EXPECT_EQ(list["library"], library);
    ASSERT_EQ(list["runs"].size(), 2u);
    const json& ann = list["runs"][0];
    EXPECT_EQ(ann["id"], 1);
    EXPECT_EQ(ann["date"], "2026-12-11T10:00:00+01:00");
    EXPECT_EQ(ann["track"], "testoval");
    // JSON keeps the NUL padding of the name, three letters and twelve NULs, while the text table
    // above shows just the letters.
    EXPECT_EQ(ann["driver"], std::string("Ann") + std::string(12, '\0'));
    EXPECT_EQ(ann["setup"], "LOOSE.STG");
    EXPECT_EQ(ann["laps"], 6);
    EXPECT_EQ(ann["clean_laps"], 2);
    // Laps 2 and 5 are equally fast, and the earlier one is reported as the best.
    EXPECT_EQ(ann["best_lap"], 2);
    EXPECT_NEAR(ann["best_time"].get<double>(), LapTime(10), 1e-9);
    EXPECT_NEAR(ann["mean_time"].get<double>(), LapTime(10), 1e-9);
    EXPECT_EQ(ann["has_positions"], true);
    EXPECT_EQ(ann["tags"], json::parse(R"(["dry", "fast"])"));
    EXPECT_EQ(ann["note"], "new tyres");
    EXPECT_EQ(list["runs"][1]["setup"], "\u00C9T\u00C9.STG");

    // Another track's run, and a run without a clean lap.
    Record("Cy", "", {5, 5}, "otheroval");
    // A single lap would be within 107% of itself, so the zero clean laps expected below show that
    // a run's first lap does not count. Its times are then null and not 0.
    Record("Di", "", {5});
    const json other = Json({"library", "list", "--track", "otheroval", "--json"});
    ASSERT_EQ(other["runs"].size(), 1u);
    EXPECT_EQ(other["runs"][0]["id"], 3);
    // Cy became run #3 and Di run #4, so with no track filter Di is at index 3.
    const json di = Json({"library", "list", "--json"})["runs"][3];
    EXPECT_EQ(di["clean_laps"], 0);
    EXPECT_EQ(di["best_time"], nullptr);
    EXPECT_EQ(di["mean_time"], nullptr);
    // A filter that matches nothing prints a sentence naming the track and the library instead of
    // an empty table.
    EXPECT_EQ(Cli({"library", "list", "--track", "nowhere"}).out,
              "No run of the track \"nowhere\" is in the library \"" + library + "\".\n");
}

TEST_F(CliLibrary, LeftOutLapsAreNeverCleanAndLeftOutBeforeTheBestIsTaken)
{
    // Leaving out laps 2 and 5 removes both laps of 6.667 s. If the best were still taken from
    // them, the limit would stay at 107% of 6.667, or 7.133 s, and no lap of 7.407 s would be
    // clean. Instead the limit becomes 7.926 s and laps 3, 4 and 6 count.
    RecordAnnAndBo();
    for (const char* lap : {"2", "5"})
        ASSERT_EQ(Cli({"library", "exclude", "1", "--lap", lap, "--reason", "yellow flag"}).exitCode, 0);
    const json ann = Json({"library", "list", "--json"})["runs"][0];
    EXPECT_EQ(ann["clean_laps"], 3);
    EXPECT_EQ(ann["best_lap"], 3);
    EXPECT_NEAR(ann["best_time"].get<double>(), LapTime(9), 1e-9);
    EXPECT_NEAR(ann["mean_time"].get<double>(), LapTime(9), 1e-9);
}

TEST_F(CliLibrary, ShowGivesEveryLapAndTheReplay)
{
    RecordAnnAndBo();
    // Lap 3 was too slow to be clean anyway, so leaving it out changes neither the clean count of
    // 2 nor the best lap.
    ASSERT_EQ(Cli({"library", "exclude", "1", "--lap", "3", "--reason", "pit stop"}).exitCode, 0);
    const json show = Json({"library", "show", "1", "--json"});
    EXPECT_EQ(show["id"], 1);
    EXPECT_EQ(show["setup"], "LOOSE.STG");
    ASSERT_EQ(show["lap_list"].size(), kAnnSteps.size());
    for (std::size_t i = 0; i < kAnnSteps.size(); ++i) {
        const json& lap = show["lap_list"][i];
        SCOPED_TRACE(lap.dump());
        EXPECT_EQ(lap["lap"], i + 1);
        // Compared exactly, since 54 times a small whole number has no rounding in a double. The
        // time is a quotient and gets a tolerance.
        EXPECT_EQ(lap["speed"], 54.0 * kAnnSteps[i]);
        EXPECT_NEAR(lap["time"].get<double>(), LapTime(kAnnSteps[i]), 1e-9);
        // The index is one less than the lap number: 1 and 4 are the clean laps 2 and 5, and 2 is
        // the lap left out.
        EXPECT_EQ(lap["clean"], i == 1 || i == 4);
        EXPECT_EQ(lap["excluded"], i == 2 ? json("pit stop") : json(nullptr));
    }
    EXPECT_EQ(show["excluded_laps"], json::parse(R"([{"lap": 3, "reason": "pit stop"}])"));
    const std::size_t samples = KeptSamples(StepLaps(kAnnSteps), kAnnSteps.size());
    // The size 4003 is 4000 plus the three letters of Ann, and the fingerprint is the name in hex,
    // both as made by Record.
    EXPECT_EQ(show["replay"], json::parse(R"({"file": "Ann.RPL", "size": 4003, "fingerprint": )"
                                          R"("416e6e00000000000000000000000000", "lap_units": 1000, )"
                                          R"("track_length": 5280, "samples": )" +
                                          std::to_string(samples) + "}"));

    const auto text = Cli({"library", "show", "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Lap lines print speed and time at their shortest exact text, while the summary rounds to
    // three decimals. The expected values go through the same Real arithmetic, so that the digits
    // agree to the last place.
    const auto lapLine = [](int lap, std::uint32_t step, const std::string& after) {
        const Real speed = Real::FromExtended(54.0L * step);
        return "  lap " + std::to_string(lap) + ": " + ShortestText(speed.ToDouble()) + " mph, " +
               ShortestText(kestrion::LapTime(Real::FromExtended(5280.0L), speed).ToDouble()) + " s" + after + "\n";
    };
    // A lap has one ending: clean, not clean, or left out with its reason. Lap 1 has none, because
    // it is not judged at all.
    EXPECT_EQ(text.out,
              "Run #1\nDate: 2026-12-11T10:00:00+01:00\nTrack: testoval\nDriver: \"Ann\"\n"
              "Setup: \"LOOSE.STG\"\nLaps: 6, 2 clean\nBest lap: 2, 6.667 s\n"
              "Mean of the clean laps: 6.667 s\nReplay: \"Ann.RPL\", 4003 bytes, fingerprint "
              "416e6e00000000000000000000000000, 1000 position units and 5280 feet a lap, " +
                  std::to_string(samples) + " position samples\n" + lapLine(1, 5, "") + lapLine(2, 10, ", clean") +
                  lapLine(3, 9, ", left out: pit stop") + lapLine(4, 9, ", not clean") + lapLine(5, 10, ", clean") +
                  lapLine(6, 9, ", not clean"));
}

TEST_F(CliLibrary, EditsChangeTheRunAndPrintIt)
{
    RecordAnnAndBo();
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    // The cases build on each other and must run in this order: untag needs the tag added before
    // it, and including lap 6 needs it left out first. The comma in the note checks that a note is
    // kept as one text.
    const std::vector<Case> cases = {
        {{"note", "1", "dry track, new tyres"}, "Run #1: note \"dry track, new tyres\"\n"},
        {{"tag", "1", "qualifying", "fast"}, "Run #1: tags fast, qualifying\n"},
        {{"untag", "1", "qualifying"}, "Run #1: tags fast\n"},
        {{"exclude", "1", "--lap", "4", "--reason", "traffic"}, "Run #1: lap 4 left out (traffic)\n"},
        {{"exclude", "1", "--lap", "6", "--reason", "spin"}, "Run #1: lap 6 left out (spin)\n"},
        {{"include", "1", "--lap", "6"}, "Run #1: lap 6 counts again\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"library"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(args) << r.err;
        EXPECT_EQ(r.out, c.text);
    }
    const json run = Json({"library", "show", "1", "--json"});
    EXPECT_EQ(run["note"], "dry track, new tyres");
    EXPECT_EQ(run["tags"], json::parse(R"(["fast"])"));
    // Lap 6 was left out and then included again, so lap 4 alone remains.
    EXPECT_EQ(run["excluded_laps"], json::parse(R"([{"lap": 4, "reason": "traffic"}])"));

    // With --json each edit prints the run as list does.
    const json tagged = Json({"library", "tag", "2", "wet", "--json"});
    EXPECT_EQ(tagged["id"], 2);
    EXPECT_EQ(tagged["tags"], json::parse(R"(["wet"])"));
    // An empty note is accepted and clears the old one.
    const json cleared = Json({"library", "note", "1", "", "--json"});
    EXPECT_EQ(cleared["note"], "");

    // A lap that is not left out, or that the run does not have, is refused.
    EXPECT_EQ(Cli({"library", "include", "1", "--lap", "5"}).exitCode, 2);
    // Bo's run has three laps, so lap 4 does not exist.
    EXPECT_EQ(Cli({"library", "exclude", "2", "--lap", "4", "--reason", "x"}).exitCode, 2);

    const auto removed = Cli({"library", "remove", "2"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "Removed run #2 from " + library + '\n');
    EXPECT_EQ(Json({"library", "remove", "1", "--json"}), json::parse(R"({"removed": 1})"));
    // Removing the last run leaves an empty library, which lists as an empty array. That differs
    // from a library file that does not exist, which is an error.
    EXPECT_EQ(Json({"library", "list", "--json"})["runs"], json::array());
}

TEST_F(CliLibrary, AnUnknownIdIsRefusedByEveryCommandThatTakesOne)
{
    RecordAnnAndBo();
    // Each command is otherwise complete, so the id is the one thing that can be refused. The
    // export names run #1 as well, to show that one unknown id stops the whole export.
    const std::vector<std::vector<std::string>> lines = {
        {"show", "9"},
        {"note", "9", "x"},
        {"tag", "9", "x"},
        {"untag", "9", "x"},
        {"exclude", "9", "--lap", "2", "--reason", "x"},
        {"include", "9", "--lap", "2"},
        {"remove", "9"},
        {"export", "--runs", "1,9", "--into", dir.File("out.LAP")},
    };
    for (const auto& line : lines) {
        std::vector<std::string> args = {"library"};
        args.insert(args.end(), line.begin(), line.end());
        const auto r = Cli(args);
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("holds no run #9"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The ids are checked before the lap file is created, so a refused export leaves no partial
    // file.
    EXPECT_FALSE(dir.Exists("out.LAP"));
    EXPECT_EQ(Json({"library", "list", "--json"})["runs"].size(), 2u);

    // Usage errors: no id, text that is not UTF-8, no library command or an unknown one.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"library", "show", "0"},
                                               {"library", "show", "-1"},
                                               {"library", "show", "1.5"},
                                               {"library", "show", ""},
                                               {"library", "note", "1", "caf\xE9"},
                                               {"library", "tag", "1", "a\x1B[2J"},
                                               {"library"},
                                               {"library", "frobnicate"}}) {
        const auto r = Cli(args);
        // Usage errors exit with 64, apart from the 2 for a well-formed id that is not in the
        // library. The list also holds a tag with an escape character, which is valid UTF-8 but
        // still refused.
        EXPECT_EQ(r.exitCode, 64) << ::testing::PrintToString(args);
        EXPECT_TRUE(r.err.starts_with("kestrion-cli: ")) << r.err;
    }
    // The refused note must not have been stored, not even in part.
    EXPECT_EQ(Json({"library", "show", "1", "--json"})["note"], "");
}

TEST_F(CliLibrary, ExportWritesTheRunsAsALapFileByteForByteInTheOrderGiven)
{
    RecordAnnAndBo();
    const auto r = Cli({"library", "export", "--runs", "1,2", "--into", dir.File("copy.LAP")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Saved " + dir.File("copy.LAP") + " with 2 runs: #1, #2\n");
    // The expected file is built by hand from the same steps and compared as bytes, so fields the
    // export leaves unset must match a cleared record too.
    auto expected = std::make_unique<TLapData>();
    ClearLapData(*expected);
    expected->Status = kStatusSaved;
    expected->TrackName.Assign("testoval");
    expected->RunCount = 2;
    for (const auto& [run, driver, setup, steps] :
         {std::tuple{1, "Ann", "LOOSE.STG", kAnnSteps}, std::tuple{2, "Bo", "", kBoSteps}}) {
        // Runs and laps count from 1 in this structure, and the driver field includes the NUL
        // padding to 15 bytes.
        expected->Driver(run).Assign(driver + std::string(15 - std::strlen(driver), '\0'));
        expected->Setup(run).Assign(setup);
        expected->Laps(run) = static_cast<std::uint8_t>(steps.size());
        for (std::size_t lap = 1; lap <= steps.size(); ++lap)
            expected->Speed(static_cast<int>(lap), run) = Real::FromExtended(54.0L * steps[lap - 1]);
    }
    EXPECT_EQ(dir.ReadBytes("copy.LAP"), LapFileImage(*expected));

    // In the order given: Bo's run first.
    ASSERT_EQ(Json({"library", "export", "--runs", "2,1", "--into", dir.File("ba.LAP"), "--json"}),
              json::parse(R"({"lap_file": ")" + dir.File("ba.LAP") + R"(", "runs": [2, 1]})"));
    // This is the top-level show command, which reads the lap file itself, so the order is checked
    // in the file and not just in the export's own report.
    const auto shown = Cli({"show", dir.File("ba.LAP"), "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const json ba = json::parse(shown.out);
    EXPECT_EQ(ba["runs"][0]["driver"], std::string("Bo") + std::string(13, '\0'));
    EXPECT_EQ(ba["runs"][1]["setup"], "LOOSE.STG");

    // An existing lap file is replaced only with --overwrite.
    const std::vector<std::uint8_t> before = dir.ReadBytes("ba.LAP");
    EXPECT_EQ(Cli({"library", "export", "--runs", "1", "--into", dir.File("ba.LAP")}).exitCode, 2);
    EXPECT_EQ(dir.ReadBytes("ba.LAP"), before);
    EXPECT_EQ(Cli({"library", "export", "--runs", "1", "--into", dir.File("ba.LAP"), "--overwrite"}).exitCode, 0);
    // The file held two runs and now holds one, so unchanged bytes would mean that --overwrite did
    // nothing.
    EXPECT_NE(dir.ReadBytes("ba.LAP"), before);
}

TEST_F(CliLibrary, ExportRefusesWhatOneLapFileCannotHold)
{
    RecordAnnAndBo();
    // #3 of another track; #4 of the same track with other constants.
    Record("Cy", "", {5, 5}, "otheroval");
    // Same track name as runs #1 and #2, but 1200 position units a lap instead of 1000.
    Record("Di", "", {5, 5}, "testoval", 1200);
    struct Case {
        std::string runs;
        std::string into;
        std::string says;
    };
    // The library holds four runs here, so most ids in the first case are unknown. The message
    // about the limit of 10 shows that the count is checked before the ids are looked up.
    const std::vector<Case> cases = {
        {"1,2,3,4,5,6,7,8,9,10,11", dir.File("out.LAP"), "at most 10 runs"},
        {"1,3", dir.File("out.LAP"), "different tracks"},
        {"2,4", dir.File("out.LAP"), "different track constants"},
        {"1", library, "that this command reads"},
        {"1", dir.File("TrackDat.Dat"), "which the program keeps for itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs + " into " + c.into);
        // With --overwrite on every line, a refusal cannot be due to the target already existing.
        // The library and the track table stay protected even then.
        const auto r = Cli({"library", "export", "--runs", c.runs, "--into", c.into, "--overwrite"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(dir.Exists("out.LAP"));
    // One case named the library as the target, so it must still open and hold its four runs.
    EXPECT_EQ(Json({"library", "list", "--json"})["runs"].size(), 4u);

    // Ten runs of one track go in, in the order given; an id named twice is a usage error.
    for (const std::string driver : {"E", "F", "G", "H", "I", "J", "K", "L"})
        Record(driver, "", {5, 5});
    // The loop added runs #5 to #12. The export takes ten of the twelve, leaving out #3 and #4,
    // which do not fit the others, and puts #12 first to show that the order is not sorted.
    EXPECT_EQ(Json({"library", "export", "--runs", "12,1,2,5,6,7,8,9,10,11", "--into", dir.File("ten.LAP"),
                    "--json"})["runs"],
              json::parse("[12, 1, 2, 5, 6, 7, 8, 9, 10, 11]"));
    // Three ids are within the limit, so the repeated 1 is what makes this fail, with 64 and not
    // 2.
    EXPECT_EQ(Cli({"library", "export", "--runs", "1,2,1", "--into", dir.File("twice.LAP")}).exitCode, 64);
    EXPECT_FALSE(dir.Exists("twice.LAP"));
}

TEST_F(CliLibrary, ImportRecordsEveryRunItSavesWithItsReplay)
{
    const std::string ann = WriteReplay("ann.RPL", "testoval", "Ann", kAnnSteps);
    const std::string bo = WriteReplay("bo.RPL", "testoval", "Bo", kBoSteps);
    // One --setup applies to the whole import, and the replays become runs in the order they are
    // named.
    const auto r = Cli({"import", "--into", dir.File("ab.LAP"), "--setup", "LOOSE.STG", ann, bo});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const json runs = Json({"library", "list", "--json"})["runs"];
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["setup"], "LOOSE.STG");
    EXPECT_EQ(runs[1]["driver"], std::string("Bo") + std::string(13, '\0'));
    const json show = Json({"library", "show", "1", "--json"});
    EXPECT_EQ(show["replay"]["file"], "ann.RPL");
    // Size and fingerprint are taken from the replay on disk, unlike the made-up ones that Record
    // stores.
    EXPECT_EQ(show["replay"]["size"], fs::file_size(ann));
    EXPECT_EQ(show["replay"]["fingerprint"], FingerprintText(FingerprintOfFile(ann)));
    // The import must keep samples up to the one just after the last crossing, the same cut that
    // Record applies.
    EXPECT_EQ(show["replay"]["samples"], KeptSamples(StepLaps(kAnnSteps), kAnnSteps.size()));

    // The runs go back into a lap file byte for byte as the import saved them.
    ASSERT_EQ(Cli({"library", "export", "--runs", "1,2", "--into", dir.File("copy.LAP")}).exitCode, 0);
    // Comparing with the import's own output proves that nothing a lap file holds is lost on the
    // way through the library.
    EXPECT_EQ(dir.ReadBytes("copy.LAP"), dir.ReadBytes("ab.LAP"));
}

TEST_F(CliLibrary, AddRecordsTheReplaysOfAFolderInNameOrderWithoutALapFile)
{
    // The folder covers each rule of the search: both spellings of the extension count, a
    // subfolder is not entered, other files are passed over, and a broken replay is tried and
    // reported. The b file is written before the A file, so order of creation cannot pass for name
    // order.
    fs::create_directories(dir.File("replays/sub"));
    WriteReplay("replays/b.rpl", "testoval", "Bea", {5, 6});
    WriteReplay("replays/A.RPL", "testoval", "Al", {5, 6, 7});
    WriteReplay("replays/sub/C.RPL", "testoval", "Cy", {5});
    dir.Write("replays/notes.txt", "not a replay");
    dir.Write("replays/broken.RPL", "not a replay either");
    const std::string single = WriteReplay("d.RPL", "testoval", "Di", {8, 8});

    // The setup is given with a folder but recorded as WET.STG, its file name alone.
    const auto r = Cli({"library", "add", dir.File("replays"), single, "--setup", "setups/WET.STG"});
    // One failure makes the exit code 1, yet the other replays are still recorded. The four tried
    // are A, b, broken and the single file; C in the subfolder is not among them.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(dir.File("replays/broken.RPL") + "\" was not added"), std::string::npos) << r.err;
    // No progress when stderr is no terminal.
    EXPECT_EQ(r.err.find("/4 "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Recorded 3 of 4 replays in " + library + "\n"), std::string::npos) << r.out;

    const json runs = Json({"library", "list", "--json"})["runs"];
    ASSERT_EQ(runs.size(), 3u);
    // Al comes before Bea by file name, and Di last because its replay is a separate argument
    // after the folder.
    const std::vector<std::pair<std::string, int>> expected = {{"Al", 3}, {"Bea", 2}, {"Di", 2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Compares just the leading letters, as the stored name may be longer than the driver's
        // own.
        EXPECT_EQ(runs[i]["driver"].get<std::string>().substr(0, expected[i].first.size()), expected[i].first);
        EXPECT_EQ(runs[i]["laps"], expected[i].second);
        EXPECT_EQ(runs[i]["setup"], "WET.STG");
        EXPECT_EQ(runs[i]["has_positions"], true);
    }
    // Searches the whole temporary folder, since a stray lap file could have been written beside
    // the replays as well as at the top.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_FALSE(entry.path().extension() == ".LAP") << entry.path();

    // Every replay in: exit 0.
    const json again = Json({"library", "add", single, "--json"});
    EXPECT_EQ(again["runs"].size(), 1u);
    EXPECT_EQ(again["failed"], json::array());
}

TEST_F(CliLibrary, AnImportWhoseLibraryCannotBeWrittenStillSavesTheLapFile)
{
    dir.Write("blocker", "a file where the library's folder would be");
    // A regular file stands where the library's folder has to be, so the folder cannot be created.
    library = dir.File("blocker/library.sqlite");
    const auto r = Cli({"import", "--into", dir.File("a.LAP"), WriteReplay("a.RPL", "testoval", "Ann", kAnnSteps)});
    // The lap file is the main result of an import, so failing to record the run is a warning on
    // stderr and not a failure.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(dir.Exists("a.LAP"));
    EXPECT_NE(r.out.find("Saved " + dir.File("a.LAP") + " with 1 run\n"), std::string::npos) << r.out;
    EXPECT_TRUE(
        r.err.starts_with("kestrion-cli: the run was saved but not recorded in the run library \"" + library + "\": "))
        << r.err;
    // One newline means that the warning is a single line, with no second message after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(CliLibrary, CheckFindsRunsThatALapFileWouldMatchTwice)
{
    RecordAnnAndBo();
    const auto sound = Cli({"library", "check"});
    EXPECT_EQ(sound.exitCode, 0) << sound.err;
    EXPECT_EQ(sound.out, "Library \"" + library + "\": 2 runs, 2 replays\nSound: no damage found\n");

    // The same replay imported again with the same setup: run #3 matches #1.
    Record("Ann", "LOOSE.STG", kAnnSteps);
    const auto clash = Cli({"library", "check"});
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.out.find("Runs #1, #3 have the same track, driver, setup and lap speeds: a lap file's run is "
                             "taken as #1\n"),
              std::string::npos)
        << clash.out;
    const auto asJson = Cli({"library", "check", "--json"});
    // A clash exits with 2, so the output is parsed here instead of through Json, which expects 0.
    EXPECT_EQ(asJson.exitCode, 2);
    EXPECT_EQ(json::parse(asJson.out)["clashes"], json::parse("[[1, 3]]"));
    // Three runs but two replays: runs #1 and #3 share one fingerprint and so one stored replay.
    EXPECT_EQ(json::parse(asJson.out)["replays"], 2);
}

TEST_F(CliLibrary, BackupNeverReplacesTheLibraryAndAnExistingFileOnlyWhenAskedTo)
{
    RecordAnnAndBo();
    const auto r = Cli({"library", "backup", dir.File("copy.sqlite")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Backed up " + library + " to " + dir.File("copy.sqlite") + "\n");
    const std::string original = library;
    // Points the next command at the copy to show that it opens as a full library. The original
    // path is put back afterwards, because the later steps change that file.
    library = dir.File("copy.sqlite");
    EXPECT_EQ(Json({"library", "list", "--json"})["runs"].size(), 2u);
    library = original;

    // With run #2 gone, the library holds one run and the old copy two. The count of the copy then
    // tells whether the second backup really replaced it.
    ASSERT_EQ(Cli({"library", "remove", "2"}).exitCode, 0);
    const auto existing = Cli({"library", "backup", dir.File("copy.sqlite")});
    EXPECT_EQ(existing.exitCode, 2);
    EXPECT_NE(existing.err.find("--overwrite"), std::string::npos) << existing.err;
    EXPECT_EQ(Json({"library", "backup", dir.File("copy.sqlite"), "--overwrite", "--json"}),
              json::parse(R"({"library": ")" + library + R"(", "backup": ")" + dir.File("copy.sqlite") + R"("})"));
    library = dir.File("copy.sqlite");
    EXPECT_EQ(Json({"library", "list", "--json"})["runs"].size(), 1u);
    library = original;

    // The link has another name but leads to the same file, so comparing path texts would miss it
    // and the backup could overwrite its own source.
    fs::create_symlink(library, dir.File("link.sqlite"));
    for (const std::string& target : {library, dir.File("link.sqlite")}) {
        const auto itself = Cli({"library", "backup", target, "--overwrite"});
        EXPECT_EQ(itself.exitCode, 2) << target;
        EXPECT_NE(itself.err.find("that this command reads"), std::string::npos) << itself.err;
    }
    // Still readable with its one run after both refused attempts.
    EXPECT_EQ(Json({"library", "list", "--json"})["runs"].size(), 1u);
}

TEST_F(CliLibrary, AMissingOrDamagedLibraryIsAnErrorThatNamesIt)
{
    const auto missing = Cli({"library", "list"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("There is no run library \"" + library + "\" yet"), std::string::npos) << missing.err;
    // Reading must not create the file. An empty library left behind would turn this error into an
    // empty list the next time.
    EXPECT_FALSE(fs::exists(library));

    // A file of plain x characters has no SQLite header, so it cannot be opened as a database.
    dir.Write("garbage.sqlite", std::string(4096, 'x'));
    library = dir.File("garbage.sqlite");
    for (const char* command : {"list", "check"}) {
        const auto damaged = Cli({"library", command});
        // Even check exits with 1 here. Its code 2 reports findings in a library that it could
        // read.
        EXPECT_EQ(damaged.exitCode, 1) << command;
        EXPECT_NE(damaged.err.find(library), std::string::npos) << damaged.err;
        EXPECT_EQ(damaged.out, "");
    }
}

}  // namespace
}  // namespace kestrion
