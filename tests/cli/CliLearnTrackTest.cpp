/*
 * Runs the learn-track command as a separate process on a temporary program directory and checks
 * its exit code, its two output streams and the track table left on disk. The fixture writes a
 * table and a three-lap replay, and each test passes arguments through one helper that puts the
 * directory and the command first. Expected lap units come from calling the estimator in-process
 * on the same positions, so the tests compare the command with the library rather than with a
 * fixed number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "import/TrackLearning.h"
#include "import/TrackTable.h"

namespace kestrion {
namespace {

const std::string kTable = "Track table\r\n\r\natl  Atlanta\r\n188546\r\n8131.2\r\n";

// Three laps of a mile oval of 188546 units at about 180 mph.
std::vector<std::uint32_t> ThreeLaps()
{
    testing::SpeedProfile profile;
    profile.lapSpeedsMph = {178, 181, 182};
    // The replay starts partway round the lap, so the estimate has to work from crossings of the
    // line and not from the first sample.
    profile.startFraction = 0.7;
    return testing::PositionsFromProfile(profile);
}

class CliLearnTrack : public ::testing::Test {
protected:
    CliLearnTrack()
    {
        dir.Write("TrackDat.Dat", kTable);
        WriteReplay("new.RPL", "newtrk", ThreeLaps());
    }
    void WriteReplay(const std::string& name, std::string_view track, const std::vector<std::uint32_t>& positions)
    {
        testing::WriteReplay(dir.File(name), testing::ReplaySpec::Named(track, "Ann").WithPositions(positions, 30));
    }
    // kestrion-cli --dir DIR learn-track ARGS...
    testing::ProcessResult Learn(const std::vector<std::string>& args)
    {
        // The global --dir option goes before the command name, and the test's own arguments
        // follow in the order given.
        std::vector<std::string> all = {"--dir", dir.Path(), "learn-track"};
        all.insert(all.end(), args.begin(), args.end());
        return testing::RunProcess(KESTRION_CLI, all);
    }
    // The source is fixed to new.RPL, so a test that compares with this text must learn from a
    // replay of that name.
    std::string Entry(std::string_view track, Extended feet) const
    {
        return TrackEntryText({std::string(track), units, feet, dir.File("new.RPL"), TodayText()});
    }

    testing::TempDir dir;
    // Initialised before the constructor body runs. If the positions gave no estimate, value()
    // would throw and the test would fail before starting the command.
    const std::int32_t units = EstimateLapUnits(ThreeLaps()).lapUnits.value();
};

TEST_F(CliLearnTrack, PrintsTheEstimateAndTheEntryWithoutTouchingTheTable)
{
    const std::string unitsText = std::to_string(units);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{dir.File("new.RPL")},
         "Track: newtrk\nLap units: " + unitsText + " (estimated from 3 crossings of the line)\n"},
        {{dir.File("new.RPL"), "--json"},
         "{\"track\": \"newtrk\", \"lap_units\": " + unitsText + ", \"crossings\": 3}\n"},
        {{dir.File("new.RPL"), "--length", "1.54mi"},
         "Track: newtrk\nLap units: " + unitsText + " (estimated from 3 crossings of the line)\nEntry:\n" +
             Entry("newtrk", 1.54L * 5280)},
        {{"--length", "8131.2", "--json", dir.File("new.RPL")},
         "{\"track\": \"newtrk\", \"lap_units\": " + unitsText + ", \"crossings\": 3, \"entry\": \"newtrk    learned " +
             "from \\\"new.RPL\\\" on " + TodayText() + "\\u000d\\u000a" + unitsText +
             "\\u000d\\u000a8131.2\\u000d\\u000a\"}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = Learn(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        // Without --append even a complete entry is only printed, so the table must keep its exact
        // bytes.
        EXPECT_EQ(dir.ReadText("TrackDat.Dat"), kTable);
    }
}

TEST_F(CliLearnTrack, AppendAddsTheEntryOnceAndRefusesTheSecondTime)
{
    const auto added = Learn({dir.File("new.RPL"), "--length", "8131.2", "--append"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_NE(added.out.find("Added to " + dir.File("TrackDat.Dat")), std::string::npos) << added.out;
    const std::string table = dir.ReadText("TrackDat.Dat");
    EXPECT_EQ(table, kTable + Entry("newtrk", 8131.2L));
    // Looking both tracks up again shows that the new entry can be parsed and that the old one
    // still reads as before.
    EXPECT_EQ(FindTrackConstants(table, "newtrk", "TrackDat.Dat").lapUnits, units);
    EXPECT_EQ(FindTrackConstants(table, "atl", "TrackDat.Dat").lapUnits, 188546);

    // The first call has listed newtrk, so the same command is now refused with exit code 2. Even
    // with --json the reason goes to stderr and stdout stays empty.
    const auto again = Learn({dir.File("new.RPL"), "--length", "8131.2", "--append", "--json"});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("already in the track table"), std::string::npos) << again.err;
    EXPECT_EQ(again.out, "") << "a refusal prints no result";
    EXPECT_EQ(dir.ReadText("TrackDat.Dat"), table);
}

TEST_F(CliLearnTrack, AppendCreatesAMissingTableAndKeepsLatin1Names)
{
    std::filesystem::remove(dir.File("TrackDat.Dat"));
    // Overwrites the fixture's replay, because Entry names new.RPL. The track name holds the
    // single Latin-1 byte C9.
    WriteReplay("new.RPL", "\xC9toile", ThreeLaps());
    const auto r = Learn({dir.File("new.RPL"), "--length", "0.5 mi", "--append", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // JSON output carries the name as UTF-8, C3 89, while the table below keeps the one byte C9.
    // Finding the text at position 0 makes this a prefix check. Half a mile is 2640 feet.
    EXPECT_EQ(r.out.rfind("{\"track\": \"\xC3\x89toile\", \"lap_units\": " + std::to_string(units) + ", ", 0), 0u)
        << r.out;
    EXPECT_EQ(dir.ReadText("TrackDat.Dat"), Entry("\xC9toile", 2640));
}

TEST_F(CliLearnTrack, RefusalsErrorsAndUsage)
{
    // These positions only rise from 0 to 900, so no sample falls back past the line and there is
    // no lap to measure.
    WriteReplay("short.RPL", "newtrk", {0, 300, 600, 900});
    WriteReplay("listed.RPL", "atl", ThreeLaps());
    WriteReplay("nameless.RPL", "", ThreeLaps());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Exit code 2 is a refusal of readable input, 1 a replay that cannot be read, and 64 a usage
    // error. The nameless replay is refused here because --length asks for an entry, which needs a
    // name.
    const Case cases[] = {
        {"no crossing", {dir.File("short.RPL")}, 2, "never crosses the line"},
        {"listed track appended", {dir.File("listed.RPL"), "--length", "5280", "--append"}, 2, "line 3"},
        {"nameless track with an entry", {dir.File("nameless.RPL"), "--length", "5280"}, 2, "empty name"},
        {"missing replay", {dir.File("missing.RPL")}, 1, "missing.RPL"},
        {"append without length", {dir.File("new.RPL"), "--append"}, 64, "--append needs --length"},
        {"length with a comma", {dir.File("new.RPL"), "--length", "1,54mi"}, 64, "not \"1,54mi\""},
        {"length in kilometres", {dir.File("new.RPL"), "--length", "2.5km"}, 64, "--length"},
        {"no replay", {"--json"}, 64, "expected one replay file"},
        {"two replays", {dir.File("new.RPL"), dir.File("short.RPL")}, 64, "expected one replay file"},
        {"unknown option", {dir.File("new.RPL"), "--feet", "5280"}, 64, "unknown option --feet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Learn(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Whatever the kind of failure, stdout stays empty and the table is unchanged.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.ReadText("TrackDat.Dat"), kTable);
    }
}

}  // namespace
}  // namespace kestrion
