/*
 * Runs the command-line program's plot and report commands on one small lap file and checks exit
 * codes, JSON, error text and the files written. The fixture puts the track table and the lap file
 * into a temporary directory, and its Cli helper points the program there. Expected figures follow
 * from the lap times of that record, so a change to the record changes nearly every expectation
 * here. Successful plots are checked through their JSON or their leading bytes, refused ones
 * through the exit code and a fragment of the message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "StatsLapFile.h"
#include "TempDir.h"

namespace kestrion {
namespace {

// The statistics record of StatsLapFile.h in a program directory whose table lists its track:
// Ann's laps 2, 3, 4 and 6 take 30, 32, 45 (not clean) and 30 s, Bob's laps 2 to 4 take 28.125,
// 30 and 30 s, Cy has no lap that counts.
class CliAnalysis : public ::testing::Test {
protected:
    CliAnalysis()
    {
        // The table has to list the record's track, or the program refuses the file with exit code
        // 2, as the last test shows for a track named "other".
        dir.Write("TrackDat.Dat", testing::kStatsTrackTable);
        testing::WriteBytes(dir.File("s.LAP"), LapFileImage(*testing::StatsRecord()));
    }
    testing::ProcessResult Cli(std::vector<std::string> args) const
    {
        // The directory option goes in front of the command, so callers pass the command as their
        // first argument.
        args.insert(args.begin(), {"--dir", dir.Path()});
        return testing::RunProcess(KESTRION_CLI, args);
    }
    std::string Read(const std::string& name) const
    {
        // Binary mode keeps the bytes of PNG and PDF files as they are on platforms that translate
        // line ends. A file that cannot be opened reads as an empty string.
        std::ifstream in(dir.File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::TempDir dir;
};

TEST_F(CliAnalysis, PlotJsonGivesTheSeriesOfEachLapView)
{
    // The track is one mile, so 28.125 s is 128 mph or 205.996 km/h. Axis ranges add a tenth of
    // the clean span at each end: 28.125 to 32 s spans 3.875 and becomes 27.7375 to 32.3875. A
    // rolling mean stands at the last lap of its window, and Ann has only one, (30 + 32) / 2 = 31
    // at lap 3, because lap 4 is not clean and breaks the sequence before lap 6. The reference's
    // own interval is null in the delta view.
    const struct {
        std::vector<std::string> options;
        const char* json;
    } cases[] = {
        {{"--view", "time", "--hide", "3"},
         "{\"view\": \"time\", \"units\": \"mph\", \"x_title\": \"Lap\", \"y_title\": \"Lap time (s)\", \"reference\": "
         "2, \"y_range\": [27.737500000000001, 32.387500000000003], "
         "\"series\": [{\"run\": 1, \"label\": \"LOOSE.STG \xC2\xB7 run 1 \xC2\xB7 Ann\", \"colour\": \"#000000\", "
         "\"points\": [[2, 30], [3, 32], [4, 45], [6, 30]], \"clean\": [true, true, false, true]}, "
         "{\"run\": 2, \"label\": \"TIGHT.STG \xC2\xB7 run 2 \xC2\xB7 Bob\", \"colour\": \"#800000\", "
         "\"points\": [[2, 28.125], [3, 30], [4, 30]], \"clean\": [true, true, true]}]}\n"},
        {{"--view", "speed", "--units", "kmh", "--hide", "1,3"},
         "{\"view\": \"speed\", \"units\": \"kmh\", \"x_title\": \"Lap\", \"y_title\": \"Lap speed (km/h)\", "
         "\"reference\": 2, \"y_range\": [191.83380480000002, 207.2835072], "
         "\"series\": [{\"run\": 2, \"label\": \"TIGHT.STG \xC2\xB7 run 2 \xC2\xB7 Bob\", \"colour\": \"#800000\", "
         "\"points\": [[2, 205.99603200000001], [3, 193.12128000000001], [4, 193.12128000000001]], "
         "\"clean\": [true, true, true]}]}\n"},
        // Against Ann as the reference: her clean average is 92 / 3 s, held as the nearest double.
        {{"--view", "delta", "--reference", "1", "--hide", "2,3"},
         "{\"view\": \"delta\", \"units\": \"mph\", \"x_title\": \"Lap\", "
         "\"y_title\": \"Gap to LOOSE.STG (s)\", \"reference\": 1, "
         "\"y_range\": [-0.86666666666666781, 1.5333333333333321], "
         "\"series\": [{\"run\": 1, \"label\": \"LOOSE.STG \xC2\xB7 run 1 \xC2\xB7 Ann\", \"colour\": \"#000000\", "
         "\"points\": [[2, -0.66666666666666785], [3, 1.3333333333333321], [4, 14.333333333333332], "
         "[6, -0.66666666666666785]], \"clean\": [true, true, false, true], \"ci95\": null}]}\n"},
        {{"--view", "rolling", "--window", "2", "--hide", "3"},
         "{\"view\": \"rolling\", \"units\": \"mph\", \"x_title\": \"Lap\", "
         "\"y_title\": \"Mean of 2 laps (s)\", \"reference\": 2, "
         "\"y_range\": [28.868749999999999, 31.193750000000001], "
         "\"series\": [{\"run\": 1, \"label\": \"LOOSE.STG \xC2\xB7 run 1 \xC2\xB7 Ann\", \"colour\": \"#000000\", "
         "\"points\": [[3, 31]], \"clean\": [true], \"best_window\": [2, 3]}, "
         "{\"run\": 2, \"label\": \"TIGHT.STG \xC2\xB7 run 2 \xC2\xB7 Bob\", \"colour\": \"#800000\", "
         "\"points\": [[3, 29.0625], [4, 30]], \"clean\": [true, true], \"best_window\": [2, 3]}]}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.at(1));
        std::vector<std::string> args{"plot", dir.File("s.LAP"), "--out", dir.File("p.svg"), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The text is compared exactly, down to the last digit of each double, so even a changed
        // order of arithmetic can show up here.
        EXPECT_EQ(result.out, c.json);
    }
}

// The value axis fits the clean laps, 28.125 to 32 s with 10% of that to spare, and leaves Ann's
// 45-second lap off the scale; --every-lap fits every lap, with 5% to spare.
TEST_F(CliAnalysis, PlotJsonGivesTheValueAxisOfTheCleanLapsOrOfEveryLap)
{
    // The clean laps span 3.875 s, a tenth of which is 0.3875. All laps span 45 - 28.125 = 16.875
    // s, and 5% of that is 0.84375.
    const struct {
        std::vector<std::string> options;
        double low, high;
    } cases[] = {
        {{}, 28.125 - 0.3875, 32 + 0.3875},
        {{"--every-lap"}, 28.125 - 0.84375, 45 + 0.84375},
    };
    const std::regex range("\"y_range\": \\[([-0-9.e]+), ([-0-9.e]+)\\]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "clean laps" : c.options[0]);
        std::vector<std::string> args{"plot",  dir.File("s.LAP"), "--view", "time",
                                      "--out", dir.File("p.png"), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The match refers to characters inside result.out, so the result must stay alive and
        // unchanged until both numbers are read.
        std::smatch match;
        ASSERT_TRUE(std::regex_search(result.out, match, range)) << result.out;
        EXPECT_NEAR(std::stod(match[1]), c.low, 1e-9);
        EXPECT_NEAR(std::stod(match[2]), c.high, 1e-9);
    }
}

TEST_F(CliAnalysis, DeltaCarriesEachRunsIntervalAndDistributionTheBoxes)
{
    auto result = Cli({"plot", dir.File("s.LAP"), "--view", "delta", "--out", dir.File("d.png"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Ann against Bob: 1.2917 s slower, Welch's interval [-1.2497, 3.8330] on 3.98 degrees of freedom.
    const std::regex interval("\"run\": 1, .*\"ci95\": \\[(-1\\.2496\\d+), (3\\.8330\\d+)\\]");
    EXPECT_TRUE(std::regex_search(result.out, interval)) << result.out;

    result = Cli({"plot", dir.File("s.LAP"), "--view", "distribution", "--out", dir.File("b.pdf"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Quartiles are interpolated between the sorted clean laps: Ann's 30, 30, 32 give an upper
    // quartile of 31, Bob's 28.125, 30, 30 a lower one of 29.0625. The axis adds 5% of 3.875 here,
    // 0.19375 at each end. Run 3 has no clean lap and so gets no box.
    EXPECT_EQ(
        result.out,
        "{\"view\": \"distribution\", \"units\": \"mph\", \"x_title\": \"Run\", \"y_title\": \"Clean lap time (s)\", "
        "\"reference\": 2, \"y_range\": [27.931249999999999, 32.193750000000001], \"boxes\": [{\"run\": 1, \"label\": "
        "\"LOOSE.STG \xC2\xB7 run 1 \xC2\xB7 Ann\", \"colour\": \"#000000\", "
        "\"q1\": 30, \"median\": 30, \"q3\": 31, \"whisker_low\": 30, \"whisker_high\": 32, \"outliers\": []}, "
        "{\"run\": 2, \"label\": \"TIGHT.STG \xC2\xB7 run 2 \xC2\xB7 Bob\", \"colour\": \"#800000\", \"q1\": 29.0625, "
        "\"median\": 30, "
        "\"q3\": 30, \"whisker_low\": 28.125, \"whisker_high\": 30, \"outliers\": []}]}\n");
}

TEST_F(CliAnalysis, TheFilesAreWhatTheirNamesSay)
{
    const struct {
        const char* name;
        std::vector<std::string> command;
        const char* start;
    } cases[] = {
        {"c.png", {"plot", "--view", "speed", "--size", "400x300"}, "\x89PNG"},
        {"c.svg", {"plot", "--view", "time"}, "<?xml"},
        {"c.pdf", {"plot", "--view", "rolling"}, "%PDF-"},
        {"r.pdf", {"report"}, "%PDF-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.command;
        // The lap file belongs directly after the command and before its options, hence the
        // insertion at index 1.
        args.insert(args.begin() + 1, dir.File("s.LAP"));
        args.insert(args.end(), {"--out", dir.File(c.name)});
        const auto result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Read(c.name).substr(0, std::string(c.start).size()), c.start);
    }
    // The PNG has the size asked for: width and height in the header.
    const std::string png = Read("c.png");
    // A PNG starts with an 8-byte signature, then the length and type of the first chunk, 4 bytes
    // each, so the width begins at byte 16. Both sizes are big-endian: 0x0190 is 400 and 0x012c is
    // 300. The explicit length 8 is needed because the literal contains zero bytes.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x90\0\0\x01\x2c", 8));
    EXPECT_NE(Read("c.svg").find("Lap time (s)"), std::string::npos) << "the axis title is drawn";
    // The report: the table's page and the lap-speed, lap-time, delta and distribution charts.
    const std::string report = Read("r.pdf");
    // The class [^s] keeps the /Pages tree node out of the count. The regex needs a name because
    // the iterators keep a pointer to it.
    const std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(report.begin(), report.end(), page), std::sregex_iterator()), 5);
}

TEST_F(CliAnalysis, WrongOptionsAreUsageErrorsAndAnUnknownTrackIsRefused)
{
    // Exit code 64 marks a wrong command line and 2 a track that the table does not list. Run 4
    // counts as a usage error too, although the lap file has to be read to know that it holds 3
    // runs.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"plot", "s.LAP", "--out", "x.png"}, 64, "--view"},
        {{"plot", "s.LAP", "--view", "pie", "--out", "x.png"}, 64, "pie"},
        {{"plot", "s.LAP", "--view", "time", "--out", "x.bmp"}, 64, ".png, .svg or .pdf"},
        {{"plot", "s.LAP", "--view", "time", "--out", "x.png", "--units", "knots"}, 64, "knots"},
        {{"plot", "s.LAP", "--view", "time", "--out", "x.png", "--size", "800"}, 64, "WIDTHxHEIGHT"},
        {{"plot", "s.LAP", "--view", "time", "--out", "x.png", "--reference", "4"}, 64, "holds 3 runs"},
        {{"plot", "s.LAP", "--view", "time", "--out", "x.png", "--window", "0"}, 64, "--window"},
        {{"report", "s.LAP", "--out", "x.png"}, 64, ".pdf"},
        {{"report", "other.LAP", "--out", "x.pdf"}, 2, "other"},
    };
    auto other = testing::StatsRecord();
    other->TrackName.Assign("other");
    testing::WriteBytes(dir.File("other.LAP"), LapFileImage(*other));
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            // Only file names contain a dot in these cases, so values such as "800" or "knots"
            // pass through unchanged. A new case with a decimal number would have it turned into a
            // path.
            if (arg.find('.') != std::string::npos)
                arg = dir.File(arg);  // the lap file and the output, in the program directory
        }
        const auto result = Cli(args);
        SCOPED_TRACE(args[0] + " " + c.message);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::ifstream(dir.File("x.png")).good()) << "nothing is written on an error";
}

}  // namespace
}  // namespace kestrion
