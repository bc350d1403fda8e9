// kestrion-cli along the lap: trace, segments, the views trace, gap and segments of plot and the
// report's page, on runs recorded in a run library in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "TempDir.h"
#include "TestOval.h"
#include "lapdata/Real.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

using nlohmann::json;
using testing::StepLaps;

// On the test oval (1000 units, 5280 feet) a car going k units a sample reaches x after x / (15 k)
// seconds into the lap at 54 k mph. Ann goes 10 units a sample (6.667 s laps, 540 mph), Bo 8
// (8.333 s, 432 mph); each drives 6 laps, of which laps 2 to 6 have a path from line to line.
const std::vector<std::uint32_t> kAnnSteps(6, 10);
const std::vector<std::uint32_t> kBoSteps(6, 8);
// Lap 1 is left out although it has a speed, so six recorded laps give five traced ones.
const std::vector<int> kTracedLaps = {2, 3, 4, 5, 6};
constexpr double kAnnLap = 100.0 / 15.0;
constexpr double kBoLap = 125.0 / 15.0;
constexpr double kKmhPerMph = 1.609344;

// Each test gets its own folder and library. Record writes runs straight into the library file,
// then Cli starts kestrion-cli as a separate process that finds them through --library, and Json
// parses what that process printed. Runs are numbered in the order recorded, and the tests address
// them by that number.
class CliTrace : public ::testing::Test {
protected:
    // The table has to list the track name that Record gives its runs, testoval, with the same
    // 1000 units and 5280 feet.
    CliTrace() { dir.Write("TrackDat.Dat", testing::kTestOvalTable); }

    testing::ProcessResult Cli(std::vector<std::string> args) const
    {
        // The global options go in front of the command word, so {"trace", "--runs", "1,2"} runs
        // as --dir D --library L trace --runs 1,2.
        args.insert(args.begin(), {"--dir", dir.Path(), "--library", library});
        return testing::RunProcess(KESTRION_CLI, args);
    }
    json Json(const std::vector<std::string>& args) const
    {
        // All of stdout must be one JSON document. After a failed run the result is a null value,
        // on which the caller's at() throws, so the test ends there instead of checking fields
        // that do not exist.
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode == 0 ? json::parse(r.out) : json();
    }
    // Records a run of the test oval as an import would: its positions up to the sample of the last
    // crossing, or none when keepPositions is false.
    void Record(const std::string& driver, const std::string& setup, const std::vector<std::uint32_t>& steps,
                bool keepPositions = true) const
    {
        ImportRecord record;
        record.replay.fileName = driver + ".RPL";
        record.replay.size = 4000 + static_cast<std::int64_t>(driver.size());
        // The fingerprint begins with the driver's name, which must fit into it. Ann and Dee both
        // get a size of 4003, so the size alone does not tell two runs apart.
        std::copy(driver.begin(), driver.end(), record.replay.fingerprint.begin());
        record.replay.track = "testoval";
        // The name is filled with zero bytes to 15 characters, "Ann" with 12 of them. A longer
        // name would make the unsigned subtraction wrap round and the string constructor throw.
        record.replay.driver = driver + std::string(15 - driver.size(), '\0');
        record.replay.lapUnits = 1000;
        record.replay.trackLength = Real::FromExtended(5280.0L);
        const std::vector<std::uint32_t> positions = StepLaps(steps);
        std::size_t falls = 0;
        for (std::size_t i = 1; keepPositions && i < positions.size(); ++i) {
            // A position lower than the one before means that the car has crossed the line. The
            // steps used here divide 1000, so each lap ends on a sample at exactly 0.
            falls += positions[i] < positions[i - 1] ? 1 : 0;
            if (falls == steps.size()) {
                // The crossing sample itself is kept, since it closes the last lap, and the three
                // samples StepLaps adds after it are dropped. Ann keeps 6 * 100 + 1 = 601
                // positions.
                record.replay.positions.assign(positions.begin(),
                                               positions.begin() + static_cast<std::ptrdiff_t>(i + 1));
                break;
            }
        }
        record.setup = setup;
        // The counter supplies the last digit of the day, so runs get rising import times: day 11,
        // 12, 13. This holds for up to nine runs in a test.
        record.importedAt = "2026-12-1" + std::to_string(++m_recorded) + "T10:00:00+01:00";
        // Every lap gets a speed, the first included and also when no positions are kept: 54 * 10
        // = 540 mph for Ann and 54 * 8 = 432 mph for Bo.
        for (const std::uint32_t step : steps)
            record.lapSpeeds.push_back(Real::FromExtended(54.0L * step));
        // The library object is a temporary that is destroyed at the end of this statement, before
        // a test starts the process that reads the same file.
        RunLibrary(library).Record(record);
    }
    // #1 Ann (FAST.STG) and #2 Bo (SLOW.STG), both with positions.
    void RecordAnnAndBo() const
    {
        // The order matters: it makes Ann run 1 and Bo run 2, and a run recorded afterwards
        // becomes run 3.
        Record("Ann", "FAST.STG", kAnnSteps);
        Record("Bo", "SLOW.STG", kBoSteps);
    }
    std::string Read(const std::string& name) const
    {
        // Binary mode keeps PNG and PDF bytes as they are. A file that cannot be opened reads as
        // an empty string, which then fails the caller's comparison.
        std::ifstream in(dir.File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Must stay declared before library, whose initialiser calls dir.File.
    testing::TempDir dir;
    std::string library = dir.File("library.sqlite");

private:
    // Mutable because Record is const but still has to count its calls.
    mutable int m_recorded = 0;
};

std::vector<int> Laps(const json& run)
{
    return run.at("laps").get<std::vector<int>>();
}

TEST_F(CliTrace, TraceGivesEachRunsSpeedTimeAndGapAlongTheGrid)
{
    RecordAnnAndBo();
    const json doc = Json({"trace", "--runs", "1,2", "--points", "10", "--json"});
    EXPECT_EQ(doc.at("track"), "testoval");
    EXPECT_EQ(doc.at("lap_units"), 1000);
    EXPECT_EQ(doc.at("track_length_ft"), 5280);
    EXPECT_EQ(doc.at("reference"), 1) << "the lowest mean traced lap";
    ASSERT_EQ(doc.at("positions").size(), 10u);
    // The grid points are the middles of equal cells: 10 points on 1000 units lie at 50, 150, ...
    // 950, so none falls on the line itself.
    for (std::size_t g = 0; g < 10; ++g)
        EXPECT_NEAR(doc["positions"][g].get<double>(), (static_cast<double>(g) + 0.5) * 100, 1e-9);

    ASSERT_EQ(doc.at("runs").size(), 2u);
    const json& ann = doc["runs"][0];
    const json& bo = doc["runs"][1];
    EXPECT_EQ(ann.at("run"), 1);
    EXPECT_EQ(bo.at("run"), 2);
    EXPECT_EQ(Laps(ann), kTracedLaps);
    EXPECT_EQ(Laps(bo), kTracedLaps);
    EXPECT_TRUE(ann.at("gap_ci95").is_null()) << "the reference has no interval";
    ASSERT_EQ(bo.at("gap_ci95").size(), 10u);
    for (std::size_t g = 0; g < 10; ++g) {
        SCOPED_TRACE(g);
        // Ann covers 10 * 15 = 150 units a second and Bo 120, so Bo's gap at x is x / 120 - x /
        // 150 = x / 600, for example 950 / 600 = 1.583 s at the last point.
        const double x = (static_cast<double>(g) + 0.5) * 100;
        EXPECT_NEAR(ann["speed"][g].get<double>(), 540, 1e-6);
        EXPECT_NEAR(bo["speed"][g].get<double>(), 432, 1e-6);
        EXPECT_NEAR(ann["time"][g].get<double>(), x / 150, 1e-9);
        EXPECT_NEAR(bo["time"][g].get<double>(), x / 120, 1e-9);
        // Compared exactly: the reference's gap to itself has to be 0, not merely close to it.
        EXPECT_EQ(ann["gap"][g].get<double>(), 0.0);
        EXPECT_NEAR(bo["gap"][g].get<double>(), x / 600, 1e-9);
    }
}

TEST_F(CliTrace, TraceTakesTheReferenceAndUnitsAsked)
{
    RecordAnnAndBo();
    // Runs stay in the order of --runs whatever the reference, so Ann is still the first entry.
    // Her gap is now her time minus Bo's and changes sign, and the units affect the speed but not
    // the gap in seconds.
    const json doc = Json({"trace", "--runs", "1,2", "--points", "10", "--reference", "2", "--units", "kmh", "--json"});
    EXPECT_EQ(doc.at("reference"), 2);
    const json& ann = doc["runs"][0];
    EXPECT_TRUE(doc["runs"][1].at("gap_ci95").is_null());
    EXPECT_FALSE(ann.at("gap_ci95").is_null());
    EXPECT_NEAR(ann["gap"][9].get<double>(), -950.0 / 600, 1e-9) << "Ann gains on Bo all the way";
    EXPECT_NEAR(ann["speed"][0].get<double>(), 540 * kKmhPerMph, 1e-6);
}

TEST_F(CliTrace, TraceTextSaysWhereEachRunLoses)
{
    RecordAnnAndBo();
    const auto r = Cli({"trace", "--runs", "1,2", "--points", "20"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The line break inside the text ties "the reference" to Ann's entry, directly below her mean.
    EXPECT_NE(r.out.find("5 laps traced, mean 6.667 s\n  the reference"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("5 laps traced, mean 8.333 s"), std::string::npos) << r.out;
    // The stretch is left open because Bo loses at the same rate all round the lap, so no part of
    // it stands out.
    EXPECT_NE(r.out.find("loses most from "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("gains most"), std::string::npos) << "Bo is slower everywhere: " << r.out;

    const auto against = Cli({"trace", "--runs", "1,2", "--points", "20", "--reference", "2"});
    ASSERT_EQ(against.exitCode, 0) << against.err;
    EXPECT_NE(against.out.find("gains most from "), std::string::npos) << against.out;
    EXPECT_EQ(against.out.find("loses most"), std::string::npos) << against.out;
}

TEST_F(CliTrace, SegmentsGiveEachSectorsTimesAndTheTheoreticalBest)
{
    RecordAnnAndBo();
    // Without --sectors or --turns the lap is cut into three equal sectors.
    const json doc = Json({"segments", "--runs", "1,2", "--json"});
    EXPECT_EQ(doc.at("kind"), "sectors");
    EXPECT_EQ(doc.at("reference"), 1);
    ASSERT_EQ(doc.at("segments").size(), 3u);
    for (int s = 0; s < 3; ++s) {
        const json& segment = doc["segments"][static_cast<std::size_t>(s)];
        EXPECT_EQ(segment.at("segment"), s + 1);
        EXPECT_NEAR(segment.at("from").get<double>(), 1000.0 * s / 3, 1e-9);
        EXPECT_NEAR(segment.at("to").get<double>(), 1000.0 * (s + 1) / 3, 1e-9);
    }
    // The best time of each sector added up. Ann's laps are all alike, so 3 * 2.222 s gives her
    // lap time again, and the list below names the run that supplied each sector.
    EXPECT_NEAR(doc.at("theoretical_best").at("time").get<double>(), kAnnLap, 1e-9);
    EXPECT_EQ(doc["theoretical_best"].at("runs"), json({1, 1, 1}));

    const json& ann = doc["runs"][0];
    const json& bo = doc["runs"][1];
    EXPECT_EQ(Laps(ann), kTracedLaps);
    EXPECT_NEAR(ann.at("traced_best_lap").get<double>(), kAnnLap, 1e-9);
    EXPECT_NEAR(ann.at("theoretical_best").get<double>(), kAnnLap, 1e-9);
    EXPECT_NEAR(bo.at("theoretical_best").get<double>(), kBoLap, 1e-9);
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(ann["segments"][s].at("verdict"), "reference");
        EXPECT_NEAR(ann["segments"][s].at("mean").get<double>(), kAnnLap / 3, 1e-9);
        EXPECT_NEAR(ann["segments"][s].at("best").get<double>(), kAnnLap / 3, 1e-9);
        EXPECT_NEAR(bo["segments"][s].at("mean").get<double>(), kBoLap / 3, 1e-9);
        // The difference is the run's mean minus the reference's: (8.333 - 6.667) / 3 = 0.556 s in
        // each sector.
        EXPECT_NEAR(bo["segments"][s].at("diff").get<double>(), (kBoLap - kAnnLap) / 3, 1e-9);
        EXPECT_NE(bo["segments"][s].at("verdict"), "reference");
        // Only the presence of these statistics is checked: the laps of a run are all alike, so
        // their spread has no meaningful size to compare with.
        for (const char* key : {"sd", "ci95", "p", "p_holm"})
            EXPECT_TRUE(bo["segments"][s].contains(key)) << key;
    }

    // The same loss of 1.667 s over four sectors is 0.417 s in each, and index 3 is the last of
    // them.
    const json four = Json({"segments", "--runs", "1,2", "--sectors", "4", "--json"});
    EXPECT_EQ(four.at("segments").size(), 4u);
    EXPECT_NEAR(four["runs"][1]["segments"][3].at("diff").get<double>(), (kBoLap - kAnnLap) / 4, 1e-9);
    EXPECT_EQ(Json({"segments", "--runs", "1,2", "--turns", "--json"}).at("kind"), "turns");
}

TEST_F(CliTrace, SegmentsTextShowsTheTableAtAGlance)
{
    RecordAnnAndBo();
    const auto r = Cli({"segments", "--runs", "1,2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // "+0.556" is Bo's loss per sector rounded to three places. The text after "loses most in S"
    // is left open because the three losses are equal.
    for (const char* text :
         {"Sectors: S1 0%-33%, S2 33%-67%, S3 67%-100%", "Theoretical best of all runs: 6.667 s",
          "5 laps, best lap 6.667 s, theoretical best 6.667 s", "5 laps, best lap 8.333 s, theoretical best 8.333 s",
          "reference", "+0.556", "loses most in S"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
    }
}

TEST_F(CliTrace, ALapFilesRunsTakeThePositionsOfTheLibraryRunsTheyMatch)
{
    RecordAnnAndBo();
    // Exporting 2 before 1 turns the numbers round: Bo is run 1 of the lap file and Ann run 2, so
    // a result that used library numbers would show.
    ASSERT_EQ(Cli({"library", "export", "--runs", "2,1", "--into", dir.File("x.LAP")}).exitCode, 0);
    const json doc = Json({"trace", dir.File("x.LAP"), "--points", "10", "--json"});
    ASSERT_EQ(doc.at("runs").size(), 2u);
    EXPECT_EQ(doc.at("reference"), 2) << "Ann is run 2 of the lap file";
    EXPECT_EQ(Laps(doc["runs"][0]), kTracedLaps);
    EXPECT_NEAR(doc["runs"][0]["speed"][0].get<double>(), 432, 1e-6);

    // Without the library the lap file's runs have no positions at all.
    const auto none = testing::RunProcess(
        KESTRION_CLI, {"--dir", dir.Path(), "--library", dir.File("none.sqlite"), "trace", dir.File("x.LAP")});
    // Exit code 2 stands for a well-formed command whose runs cannot be traced, as opposed to 64
    // for wrong options. The message points to the command that would supply positions.
    EXPECT_EQ(none.exitCode, 2) << none.err;
    EXPECT_NE(none.err.find("nothing to trace"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("library add"), std::string::npos) << none.err;
    EXPECT_EQ(none.out, "");
}

TEST_F(CliTrace, RunsWithoutPositionsAreNamedAndLeftEmpty)
{
    RecordAnnAndBo();
    // Dee has the same lap speeds as Ann and lacks only the positions, so what differs in the
    // output comes from those.
    Record("Dee", "DEE.STG", kAnnSteps, false);
    // Cli is used instead of Json because the note about run 3 is on stderr while stdout must
    // still parse. Listing 3 in the middle shows that the run keeps its place.
    const auto r = Cli({"trace", "--runs", "1,3,2", "--points", "10", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("#3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("library add"), std::string::npos) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc.at("runs").size(), 3u);
    const json& dee = doc["runs"][1];
    EXPECT_EQ(dee.at("run"), 3);
    EXPECT_TRUE(dee.at("laps").empty());
    // The series keeps its full length with nulls in place of values, so an index means the same
    // grid point in each run.
    ASSERT_EQ(dee.at("speed").size(), 10u);
    EXPECT_TRUE(std::all_of(dee["speed"].begin(), dee["speed"].end(), [](const json& v) { return v.is_null(); }));
    EXPECT_EQ(doc.at("reference"), 1);

    const auto segments = Cli({"segments", "--runs", "3,1"});
    ASSERT_EQ(segments.exitCode, 0) << segments.err;
    EXPECT_NE(segments.out.find("no positions"), std::string::npos) << segments.out;

    // With no other run to fall back on, the missing positions become an error instead of a note.
    const auto none = Cli({"segments", "--runs", "3", "--json"});
    EXPECT_EQ(none.exitCode, 2) << none.err;
    EXPECT_NE(none.err.find("#3"), std::string::npos) << none.err;
}

TEST_F(CliTrace, WrongOptionsAreUsageErrorsAndAReferenceWithoutLapsIsRefused)
{
    RecordAnnAndBo();
    Record("Cy", "ONE.STG", {10, 10});  // one lap with a path
    // 64 is expected where the options themselves are wrong, including a reference that is not
    // among the runs, and 2 where the reference is listed but cannot serve. Run 3 is refused with
    // its single traced lap. The values 9 and 101 sit just beyond ones that are near the limits;
    // 10 points are accepted elsewhere in these tests.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"trace", "--runs", "1,2", "--points", "9"}, 64, "--points"},
        {{"trace", "--runs", "1,2", "--points", "5001"}, 64, "--points"},
        {{"trace", "--runs", "1,2", "--units", "knots"}, 64, "knots"},
        {{"trace", "--runs", "1,2", "--reference", "7"}, 64, "#7"},
        {{"trace", "--runs", "1,2", "--sectors", "3"}, 64, "--sectors"},
        {{"trace", "--runs", "1,2,3", "--reference", "3"}, 2, "#3"},
        {{"segments", "--runs", "1,2", "--sectors", "0"}, 64, "--sectors"},
        {{"segments", "--runs", "1,2", "--sectors", "101"}, 64, "--sectors"},
        {{"segments", "--runs", "1,2", "--sectors", "2", "--turns"}, 64, "--turns"},
        {{"segments", "--runs", "1,2", "--points", "20"}, 64, "--points"},
        {{"segments", "--runs", "1,2,3", "--reference", "3"}, 2, "#3"},
        {{"plot", "--runs", "1,2", "--view", "speed", "--points", "20", "--out", "x.svg"}, 64, "--points"},
        {{"plot", "--runs", "1,2", "--view", "time", "--turns", "--out", "x.svg"}, 64, "--turns"},
        {{"plot", "--runs", "1,2", "--view", "gap", "--distance", "miles", "--out", "x.svg"}, 64, "miles"},
        {{"plot", "--runs", "1,2", "--view", "segments", "--sectors", "0", "--out", "x.svg"}, 64, "--sectors"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // "x.svg" stands for a path in the test's folder, which is not known when the table is
        // written. The cases are const, so the change is made on a copy.
        for (std::string& arg : args) {
            if (arg == "x.svg")
                arg = dir.File(arg);
        }
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // All plot cases share this one file name, so a single check after the loop covers them.
    EXPECT_FALSE(dir.Exists("x.svg")) << "nothing is drawn on an error";
}

TEST_F(CliTrace, PlotDrawsTheViewsAlongTheLapWithWhatTheyShow)
{
    RecordAnnAndBo();
    const struct {
        const char* view;
        const char* file;
        const char* start;
    } cases[] = {
        {"trace", "t.svg", "<?xml"},
        {"gap", "g.png", "\x89PNG"},
        {"segments", "s.pdf", "%PDF-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        // The extension of the output file decides the format, and --points is accepted with the
        // segments view as well.
        const json doc = Json({"plot", "--runs", "1,2", "--view", c.view, "--points", "20", "--out", dir.File(c.file),
                               "--size", "500x300", "--json"});
        // Compares only the first bytes, by which each format is recognised.
        EXPECT_EQ(Read(c.file).substr(0, std::string(c.start).size()), c.start);
        EXPECT_EQ(doc.at("view"), c.view);
        EXPECT_EQ(doc.at("reference"), 1);
    }
    // What reaches the drawing: the gap's 95% band at every point of the runs behind the reference,
    // the segments' bars and categories.
    const json gap =
        Json({"plot", "--runs", "1,2", "--view", "gap", "--points", "20", "--out", dir.File("g.svg"), "--json"});
    EXPECT_NEAR(gap.at("lap_length").get<double>(), 5280, 1e-9) << "a lap in feet";
    ASSERT_EQ(gap.at("series").size(), 2u);
    EXPECT_TRUE(gap["series"][0].at("ci95").is_null());
    ASSERT_FALSE(gap["series"][1].at("ci95").is_null());
    EXPECT_EQ(gap["series"][1]["ci95"].size(), gap["series"][1]["points"].size());
    // Each point is a pair of place and gap. The last of 20 cell middles is at 975 units, where Bo
    // is 975 / 600 = 1.625 s behind.
    EXPECT_NEAR(gap["series"][1]["points"].back()[1].get<double>(), 975.0 / 600, 1e-6);

    const json bars =
        Json({"plot", "--runs", "1,2", "--view", "segments", "--sectors", "4", "--out", dir.File("b.svg"), "--json"});
    ASSERT_EQ(bars.at("segments").size(), 4u);
    EXPECT_EQ(bars["segments"][0].at("name"), "S1");
    const auto& list = bars.at("bars");
    // Counting by run leaves open whether the reference has bars of its own.
    const auto bo = std::count_if(list.begin(), list.end(), [](const json& bar) { return bar.at("run") == 2; });
    EXPECT_EQ(bo, 4) << "one bar of Bo's in every sector";
    for (const json& bar : list) {
        if (bar.at("run") == 2) {
            EXPECT_NEAR(bar.at("value").get<double>(), (kBoLap - kAnnLap) / 4, 1e-9);
        }
    }
}

long PdfPages(const std::string& pdf)
{
    // The last character class keeps "/Type /Pages", the node of the page tree, out of the count.
    // Only page objects written uncompressed are found. The pattern needs a name because the
    // iterators refer to it while they run.
    const std::regex page("/Type\\s*/Page[^s]");
    return std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
}

TEST_F(CliTrace, TheReportGetsAPageAlongTheLapOnlyWhenRunsHavePositions)
{
    RecordAnnAndBo();
    Record("Dee", "DEE.STG", kAnnSteps, false);
    ASSERT_EQ(Cli({"report", "--runs", "1,2", "--out", dir.File("along.pdf")}).exitCode, 0);
    ASSERT_EQ(Cli({"report", "--runs", "3", "--out", dir.File("plain.pdf")}).exitCode, 0);
    // A reference without laps to trace leaves the page its own reference.
    const auto third = Cli({"report", "--runs", "1,3,2", "--reference", "3", "--out", dir.File("third.pdf")});
    ASSERT_EQ(third.exitCode, 0) << third.err;
    // The table's page and the lap-speed, lap-time, delta and distribution charts, then the page
    // along the lap (its notes may run onto one more).
    EXPECT_EQ(PdfPages(Read("plain.pdf")), 5);
    // One page more than the plain report, whose five are the table and four charts.
    EXPECT_EQ(PdfPages(Read("along.pdf")), 6);
    EXPECT_GE(PdfPages(Read("third.pdf")), 6);
}

}  // namespace
}  // namespace kestrion
