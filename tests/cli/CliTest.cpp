/*
 * Starts the built program as a separate process and checks its exit code, stdout and stderr. The
 * info tests write replays to a temporary directory, while the show tests fill a lap record in
 * memory, save its file image and read that back through the program. The usage tests need no
 * input files, because their command lines are settled by the arguments alone. Expected JSON is
 * compared whole in most of these tests, so number formatting, escaping and field order are part
 * of what they fix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Process.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "lapdata/LapData.h"

namespace kestrion {
namespace {

// Passes the arguments straight to the program; env adds settings such as LC_ALL for a single run.
testing::ProcessResult Cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    return testing::RunProcess(KESTRION_CLI, args, env);
}

class CliInfo : public ::testing::Test {
protected:
    testing::TempDir dir;
};

TEST_F(CliInfo, ReportsNamesSamplesLapsAndPositionsInDrivingOrder)
{
    testing::ReplaySpec replaySpec;
    replaySpec.trackBytes = {'a', 't', 0, 'l', 0, 0, 0, 0};
    replaySpec.driverBytes = {'R', 0xE9, 'n', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '"'};
    // The first number of each pair is the position. It falls back twice, from 950 to 10 and from
    // 60 to 5, in line with the two laps expected; the repeated 60 starts no lap.
    replaySpec.records = {{900, 9}, {950, 120}, {10, 16}, {60, 9}, {60, 33}, {5, 16}, {7, 200}};
    testing::WriteReplay(dir.File("r.RPL"), replaySpec);

    const auto json = Cli({"info", dir.File("r.RPL"), "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"track\": \"atl\", \"driver\": \"R\xC3\xA9ne\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000"
              "\\u0000\\u0000\\u0000\\u0000\\\"\", \"samples\": 7, \"laps\": 2, "
              "\"positions\": [900, 950, 10, 60, 60, 5, 7]}\n");

    const auto text = Cli({"info", dir.File("r.RPL")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("Samples: 7\nLaps: 2\n"), std::string::npos) << text.out;
}

TEST_F(CliInfo, TheBaseLimitsTheSamplesVisited)
{
    testing::ReplaySpec replaySpec = testing::ReplaySpec::Named("t", "d").WithPositions({1, 2, 3, 4}, 20);
    // With the base at the largest signed 32-bit value, one of the four samples is visited: the
    // last, at position 4. A single position gives no lap.
    replaySpec.base = 0x7FFFFFFF;
    testing::WriteReplay(dir.File("r.RPL"), replaySpec);
    const auto json = Cli({"info", dir.File("r.RPL"), "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"samples\": 1, \"laps\": 0, \"positions\": [4]"), std::string::npos) << json.out;
}

TEST_F(CliInfo, MalformedAndMissingReplaysExitWithError)
{
    // Thirty bytes are too few for a replay. The missing file takes the same path: exit code 1,
    // the file's full path in the message and nothing on stdout, so a caller cannot mistake
    // partial output for a result.
    testing::WriteBytes(dir.File("short.RPL"), std::vector<std::uint8_t>(30, 1));
    for (const std::string name : {"short.RPL", "missing.RPL"}) {
        const auto r = Cli({"info", dir.File(name)});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_NE(r.err.find(dir.File(name)), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

class CliShow : public ::testing::Test {
protected:
    // The record starts out cleared, so a test sets just the fields it is about and the others
    // stay empty or zero.
    CliShow() : data(std::make_unique<TLapData>()) { ClearLapData(*data); }
    // Writes the record as it is at this moment; changes to data made afterwards need another Save
    // to reach the file.
    void Save(const std::string& name) { testing::WriteBytes(dir.File(name), LapFileImage(*data)); }
    testing::TempDir dir;
    std::unique_ptr<TLapData> data;
};

TEST_F(CliShow, PrintsEveryRunWithExactSpeeds)
{
    data->Status = 1;
    data->TrackName.Assign("kestrel");
    data->RunCount = 2;
    // The explicit length of 5 keeps the zero byte and the B after it; a plain literal would end
    // at "Ann".
    data->Driver(1).Assign(std::string("Ann\0B", 5));
    data->Setup(1).Assign("LOOSE.STG");
    data->Laps(1) = 3;
    // Speed takes the lap first and then the run, both counted from 1. Lap 3 of run 1 gets no
    // value and is therefore printed as 0.
    data->Speed(1, 1) = Real::FromExtended(54.0L);
    data->Speed(2, 1) = Real::FromExtended(161.99999999976717L);
    data->Driver(2).Assign("Bo");
    data->Laps(2) = 1;
    data->Laps(3) = 9;  // a slot beyond the run count is not shown
    Save("k.LAP");

    // German number formatting has a decimal comma, which would break the JSON; the numbers must
    // come out with a point whatever the locale. The second speed must also keep all its digits
    // and not be rounded to 162.
    const auto json = Cli({"show", dir.File("k.LAP"), "--json"}, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"status\": 1, \"track\": \"kestrel\", \"runs\": ["
              "{\"run\": 1, \"driver\": \"Ann\\u0000B\", \"setup\": \"LOOSE.STG\", "
              "\"speeds\": [54, 161.99999999976717, 0]}, "
              "{\"run\": 2, \"driver\": \"Bo\", \"setup\": \"\", \"speeds\": [0]}]}\n");
}

// Names are Windows-1252: both forms decode them; the text form ends each at its first zero byte
// and escapes control characters, the JSON keeps every byte.
TEST_F(CliShow, NamesAreDecodedFromWindows1252)
{
    data->Status = 1;
    data->TrackName.Assign("k\xE9ll");
    data->RunCount = 2;
    data->Driver(1).Assign(std::string("Ren\xE9\0\0old", 9));
    // 0x80 and 0x9F have characters in Windows-1252, but 0x81 has none: the text form prints it as
    // \x81, the JSON as the code point U+0081. The backslash and the tab test escaping.
    data->Setup(1).Assign("\x80\x81\x9F\\\t.STG");
    data->Driver(2).Assign(std::string("\0Hidden", 7));
    data->Setup(2).Assign("\xD6lk\xFChler.STG");
    Save("n.LAP");

    const auto text = Cli({"show", dir.File("n.LAP")});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The backslash of the name is itself written as \x5C, so it cannot be confused with the start
    // of an escape. Run 2's driver begins with a zero byte and is empty here, while the JSON below
    // still shows "Hidden".
    EXPECT_EQ(text.out,
              "Status: 1\nTrack: k\xC3\xA9ll\nRuns: 2\n"
              "Run 1: driver \"Ren\xC3\xA9\", setup \"\xE2\x82\xAC\\x81\xC5\xB8\\x5C\\x09.STG\", 0 laps\n"
              "Run 2: driver \"\", setup \"\xC3\x96lk\xC3\xBChler.STG\", 0 laps\n");

    const auto json = Cli({"show", dir.File("n.LAP"), "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"status\": 1, \"track\": \"k\xC3\xA9ll\", \"runs\": ["
              "{\"run\": 1, \"driver\": \"Ren\xC3\xA9\\u0000\\u0000old\", "
              "\"setup\": \"\xE2\x82\xAC\xC2\x81\xC5\xB8\\\\\\u0009.STG\", \"speeds\": []}, "
              "{\"run\": 2, \"driver\": \"\\u0000Hidden\", \"setup\": \"\xC3\x96lk\xC3\xBChler.STG\", "
              "\"speeds\": []}]}\n");
}

// "testoval" has 5280 feet a lap: 540 and 108 mph give lap times known to the last bit.
TEST_F(CliShow, LapTimesAndSpeedRangeWhenTheTrackIsInTheTable)
{
    data->Status = 2;
    data->TrackName.Assign("testoval");
    data->RunCount = 1;
    data->Driver(1).Assign("Ann");
    data->Laps(1) = 4;
    // At 540 mph this lap would be the fastest if it were counted, so the expected maximum of 108
    // shows that it is not.
    data->Speed(1, 1) = Real::FromExtended(540.0L);  // lap 1 has a time but stays out of the range
    data->Speed(3, 1) = Real::FromExtended(108.0L);
    data->Speed(4, 1) = Real::FromExtended(54.0L);
    Save("t.LAP");
    // The name that matches the lap file stands after the colon; the text before it is not part of
    // it.
    dir.Write("TrackDat.Dat", "Test oval: testoval\r\n1000\r\n5280.0\r\n");

    const auto json = Cli({"--dir", dir.Path(), "show", dir.File("t.LAP"), "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // These are the digits of the program's own number type. Dividing 3600 by 540 in double gives
    // 6.666666666666667, so the values must not be recomputed that way. Lap 2 has speed 0 and thus
    // no time: null here, and no time after its speed in the text form.
    EXPECT_EQ(json.out,
              "{\"status\": 2, \"track\": \"testoval\", \"max_speed\": 108, "
              "\"min_lap_time\": 33.33333333331393, \"runs\": [{\"run\": 1, \"driver\": \"Ann\", "
              "\"setup\": \"\", \"speeds\": [540, 0, 108, 54], "
              "\"times\": [6.666666666664241, null, 33.33333333331393, 66.66666666662786]}]}\n");

    const auto text = Cli({"--dir", dir.Path(), "show", dir.File("t.LAP")});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Fastest lap: 108 mph\nShortest lap time: 33.33333333331393 s\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  lap 2: 0 mph\n  lap 3: 108 mph, 33.33333333331393 s\n"), std::string::npos) << text.out;
}

TEST_F(CliShow, NoLapTimesWithoutAnEntryForTheTrack)
{
    data->Status = 1;
    data->TrackName.Assign("nowhere");
    data->RunCount = 1;
    data->Laps(1) = 1;
    data->Speed(1, 1) = Real::FromExtended(54.0L);
    Save("n.LAP");
    // Without a track entry the fields max_speed, min_lap_time and times are left out altogether,
    // not given as null. A missing table and a table without this track must lead to the same
    // output.
    const std::string expected =
        "{\"status\": 1, \"track\": \"nowhere\", \"runs\": [{\"run\": 1, \"driver\": \"\", "
        "\"setup\": \"\", \"speeds\": [54]}]}\n";

    const auto noTable = Cli({"--dir", dir.Path(), "show", dir.File("n.LAP"), "--json"});
    EXPECT_EQ(noTable.exitCode, 0) << noTable.err;
    EXPECT_EQ(noTable.out, expected);

    dir.Write("TrackDat.Dat", "Test oval: testoval\r\n1000\r\n5280.0\r\n");
    const auto notListed = Cli({"--dir", dir.Path(), "show", dir.File("n.LAP"), "--json"});
    EXPECT_EQ(notListed.exitCode, 0) << notListed.err;
    EXPECT_EQ(notListed.out, expected);

    // A listed track whose entry cannot be read is a fault of the table, not a missing entry.
    dir.Write("TrackDat.Dat", "nowhere\r\nmany\r\n5280.0\r\n");
    // Here "many" stands where a number is expected. The command fails instead of leaving out the
    // times, and prints nothing on stdout.
    const auto broken = Cli({"--dir", dir.Path(), "show", dir.File("n.LAP"), "--json"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("TrackDat.Dat"), std::string::npos) << broken.err;
    EXPECT_TRUE(broken.out.empty());
}

TEST_F(CliShow, CountsOutsideTheRecordAreInvalid)
{
    struct Case {
        const char* name;
        std::int32_t runCount;
        int slot;
        std::uint8_t laps;
    };
    // Each case breaks one limit: at most ten runs, no negative count, at most 200 laps in a run.
    // The last puts 255 laps in slot 8 while one run is in use, so the lap counts of unused slots
    // are checked too.
    const Case cases[] = {{"RunCountAboveTen", 11, 1, 0},
                          {"NegativeRunCount", -3, 1, 0},
                          {"LapCountAbove200", 1, 1, 201},
                          {"LapCountAbove200BeyondRunCount", 1, 8, 255}};
    for (const auto& c : cases) {
        // Clears what the case before left behind. Otherwise the 201 laps in slot 1 would make the
        // last case fail even if slot 8 were not checked.
        ClearLapData(*data);
        data->RunCount = c.runCount;
        data->Laps(c.slot) = c.laps;
        Save("bad.LAP");
        const auto r = Cli({"show", dir.File("bad.LAP"), "--json"});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find("cannot be opened"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
    }
}

TEST_F(CliShow, ShortAndLongFilesLoadTheirLeadingBytes)
{
    // A file of no bytes is accepted as a record with nothing in it: status 0, no track and no
    // runs. It is the opposite of the case above, where the size is right but the counts are not.
    testing::WriteBytes(dir.File("empty.LAP"), {});
    const auto r = Cli({"show", dir.File("empty.LAP"), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"status\": 0, \"track\": \"\", \"runs\": []}\n");
}

TEST(CliUsage, HelpVersionAndUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool toStdout;
    };
    // None of the files named here is created. The exit code 64 thus shows that the arguments are
    // refused before a file is looked for, as a missing file would give 1. --hide and --run are
    // tried outside the range 1 to 10, and with an empty entry or trailing characters.
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{"--version"}, 0, true},
        {{"info", "--help"}, 0, true},
        {{}, 64, false},
        {{"frobnicate"}, 64, false},
        {{"info"}, 64, false},
        {{"show", "a.LAP", "b.LAP"}, 64, false},
        {{"show", "a.LAP", "--bogus"}, 64, false},
        {{"--dir"}, 64, false},
        {{"import", "a.RPL"}, 64, false},
        {{"import", "--into", "a.LAP"}, 64, false},
        {{"import", "--into", "a.LAP", "a.RPL", "--setup"}, 64, false},
        {{"import", "--into", "a.LAP", "--into", "b.LAP", "a.RPL"}, 64, false},
        {{"chart", "a.LAP", "--out", "a.svg"}, 64, false},
        {{"chart", "a.LAP", "--mode", "speed"}, 64, false},
        {{"chart", "a.LAP", "--mode", "laps", "--out", "a.svg"}, 64, false},
        {{"chart", "a.LAP", "--mode", "time", "--out", "a.jpg"}, 64, false},
        {{"chart", "a.LAP", "--mode", "time", "--out", ".svg"}, 64, false},
        {{"chart", "a.LAP", "--mode", "time", "--out", "a.svg", "--hide", "0"}, 64, false},
        {{"chart", "a.LAP", "--mode", "time", "--out", "a.svg", "--hide", "11"}, 64, false},
        {{"chart", "a.LAP", "--mode", "time", "--out", "a.svg", "--hide", "1,,2"}, 64, false},
        {{"chart", "a.LAP", "--mode", "time", "--out", "a.svg", "--hide", "1,"}, 64, false},
        {{"delete", "a.LAP"}, 64, false},
        {{"delete", "a.LAP", "--run", "0"}, 64, false},
        {{"delete", "a.LAP", "--run", "-1"}, 64, false},
        {{"delete", "a.LAP", "--run", "2x"}, 64, false},
        {{"delete", "--run", "2"}, 64, false},
    };
    for (const auto& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << ::testing::PrintToString(c.args);
        // The text goes to one stream and leaves the other empty: help and version to stdout,
        // usage errors to stderr.
        EXPECT_EQ(r.out.empty(), !c.toStdout) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err.empty(), c.toStdout) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(Cli({"--version"}).out, "kestrion-cli 1.1\n");
}

// "--help" or "-h" asks for help where an option may stand; after an option that takes a value it
// is that value, as getopt-style programs take it.
TEST(CliUsage, HelpAfterAnOptionThatTakesAValueIsItsValue)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;  // on stderr; nullptr: the command's help on stdout
    };
    // In the import row --help is the value of --setup, and the -h after it asks for the help.
    // "delete --help --run 1" names no lap file and still succeeds, so a request for help comes
    // before the check for missing arguments.
    const Case cases[] = {
        {{"delete", "a.LAP", "--run", "--help"}, 64, "option --run takes a number from 1 to 10, not \"--help\""},
        {{"delete", "a.LAP", "--run", "-h"}, 64, "option --run takes a number from 1 to 10, not \"-h\""},
        {{"chart", "a.LAP", "--mode", "time", "--out", "--help"}, 64, "option --out needs"},
        {{"compare", "a.LAP", "--window", "--help"}, 64, "option --window takes a number"},
        {{"learn-track", "a.RPL", "--length", "-h"}, 64, "not \"-h\""},
        {{"--wait", "--help", "show", "a.LAP"}, 64, "option --wait takes a number"},
        {{"delete", "a.LAP", "--run", "1", "--help"}, 0, nullptr},
        {{"delete", "--help", "--run", "1"}, 0, nullptr},
        {{"import", "--into", "a.LAP", "--setup", "--help", "-h"}, 0, nullptr},
        {{"show", "a.LAP", "--json", "-h"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.message != nullptr) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        } else {
            // The first argument must be the command in rows that expect help, because it is used
            // to build the expected usage line. The space after it keeps a longer command name
            // from matching.
            EXPECT_TRUE(r.out.starts_with("Usage: kestrion-cli [--dir DIR] [--library FILE] " + c.args.front() + ' '))
                << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(CliUsage, AnOptionGivenTwiceIsRefusedAlikeBeforeAndAfterTheCommand)
{
    // The directory exists, so the repeated --dir is the thing left to refuse in those rows.
    testing::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string option;
    };
    // The repeated values are equal, which shows that repetition alone is refused, not just a
    // contradiction. The third row has another option between the two, so they need not be
    // neighbours.
    const Case cases[] = {
        {{"--dir", dir.Path(), "--dir", dir.Path(), "show", "a.LAP"}, "--dir"},
        {{"--wait", "1", "--wait", "1", "show", "a.LAP"}, "--wait"},
        {{"--dir", dir.Path(), "--wait", "0", "--dir", dir.Path(), "show", "a.LAP"}, "--dir"},
        {{"import", "--into", "a.LAP", "--into", "a.LAP", "a.RPL"}, "--into"},
        {{"chart", "a.LAP", "--mode", "time", "--mode", "time", "--out", "a.svg"}, "--mode"},
    };
    for (const auto& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 64) << ::testing::PrintToString(c.args);
        // The message must be the first thing on stderr and has the same wording for global
        // options and for those of a command.
        EXPECT_TRUE(r.err.starts_with("kestrion-cli: option " + c.option + " is given twice\n")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace kestrion
