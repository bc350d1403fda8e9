// stats, compare, plot and report over runs of the run library (--runs), and the laps the
// library leaves out of a lap file's runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "StatsRecordCli.h"
#include "library/RunLibrary.h"

namespace kestrion {
namespace {

// The statistics record of StatsLapFile.h as "s.LAP", and a library "lib.sqlite" beside it that
// holds its run 1 with lap 2 left out, a run of another track and one of "tst" imported with
// other track constants.
class CliRuns : public testing::StatsRecordCli {
protected:
    // The library object lives only until the end of this constructor, so it is destroyed before a
    // test starts the program on the same file.
    CliRuns()
    {
        RunLibrary library(Library());
        // Exactly run 1 of s.LAP, as an import of it recorded it.
        ann = Record(library, 1, "tst", "Ann", "LOOSE.STG", {36, 30, 32, 45, 0, 30});
        // Lap 6 ties with lap 2 at 30 s, so leaving lap 2 out moves the best lap from 2 to 6 while
        // the best time stays 30 s.
        library.Exclude(ann, 2, "traffic");
        // Bob's laps 2 to 5 average 30.575 s, against 31 s for Ann's laps 3 and 6 (32 and 30 s),
        // which fits the headline expected below that names TIGHT.STG the fastest.
        bob = Record(library, 2, "tst", "Bob", "TIGHT.STG", {40, 30.5, 30.6, 30.5, 30.7});
        elsewhere = Record(library, 3, "oth", "Cy", "X.STG", {40, 30, 31});
        // Same track name as Ann's run but 2000 lap units instead of 1000, so a refusal of this
        // pair can't come from the track name.
        otherConstants = Record(library, 4, "tst", "Di", "Y.STG", {40, 30, 31}, 2000);
    }

    std::string Library() const { return dir.File("lib.sqlite"); }

    // Builds an import from lap times in seconds and returns the id the library gives the run. The
    // seed goes into the file name, size and fingerprint, so different seeds stand for different
    // replays. The fingerprint holds the seed as one byte, so seeds must stay below 256 to differ
    // there.
    static std::int64_t Record(RunLibrary& library, int seed, const std::string& track, const std::string& driver,
                               const std::string& setup, const std::vector<double>& seconds,
                               std::int32_t lapUnits = 1000)
    {
        ImportRecord record;
        record.replay.fileName = "R" + std::to_string(seed) + ".RPL";
        record.replay.size = 1000 + seed;
        record.replay.fingerprint.fill(static_cast<std::uint8_t>(seed));
        record.replay.track = track;
        record.replay.driver = driver;
        record.replay.lapUnits = lapUnits;
        record.replay.trackLength = Real::FromExtended(5280.0L);
        record.setup = setup;
        // On a lap of 5280 feet, one mile, the speed in mph is 3600 divided by the seconds: 30 s
        // is stored as 120 mph. A time of 0 is stored as speed 0, which also avoids the division
        // by zero.
        for (const double t : seconds)
            record.lapSpeeds.push_back(Real::FromExtended(t == 0 ? 0.0L : 3600.0L / static_cast<Extended>(t)));
        return library.Record(record);
    }

    testing::ProcessResult WithLibrary(std::vector<std::string> args, const std::string& library) const
    {
        // --library is a global option, so it goes in front of the command.
        args.insert(args.begin(), {"--library", library});
        return Cli(args);
    }

    // The order of the two ids matters: the output lists the runs in the order given here.
    std::string Ids(std::int64_t a, std::int64_t b) const { return std::to_string(a) + "," + std::to_string(b); }

    std::int64_t ann = 0;
    std::int64_t bob = 0;
    std::int64_t elsewhere = 0;
    std::int64_t otherConstants = 0;
};

// Run 1 of s.LAP matches the library's run by its names and lap speeds: lap 2 (30 s) is left
// out, lap 6 (30 s) becomes its best, and laps 3 and 6 stay clean. Without the library the lap
// file is taken whole.
TEST_F(CliRuns, ALapFilesRunsLeaveOutTheLapsTheLibraryLeavesOut)
{
    const auto left = WithLibrary({"compare", dir.File("s.LAP"), "--json"}, Library());
    ASSERT_EQ(left.exitCode, 0) << left.err;
    EXPECT_EQ(left.err, "");
    EXPECT_NE(left.out.find("{\"run\": 1, \"driver\": \"Ann\", \"setup\": \"LOOSE.STG\", \"clean_laps\": 2,"),
              std::string::npos)
        << left.out;
    EXPECT_NE(left.out.find("\"excluded_laps\": [{\"lap\": 2, \"reason\": \"traffic\"}]}"), std::string::npos)
        << left.out;

    // The total stays 4 although lap 2 is left out. Laps 2, 3, 4 and 6 count; lap 2 is excluded
    // and lap 4, at 45 s, is beyond 107% of 30 s (32.1 s), so laps 3 and 6 remain clean.
    const auto stats = WithLibrary({"stats", dir.File("s.LAP")}, Library());
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("Run 1: driver \"Ann\", setup \"LOOSE.STG\", 2 of 4 laps clean\n  best lap 6:"),
              std::string::npos)
        << stats.out;

    // A library file that does not exist is no error beside a lap file: the exit code is 0 and
    // stderr stays empty. Lap 2 is then clean again, which gives three clean laps.
    const auto whole = WithLibrary({"compare", dir.File("s.LAP"), "--json"}, dir.File("none.sqlite"));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_NE(whole.out.find("\"setup\": \"LOOSE.STG\", \"clean_laps\": 3,"), std::string::npos) << whole.out;
    EXPECT_EQ(whole.out.find("\"lap\": 2, \"reason\""), std::string::npos) << whole.out;
}

TEST_F(CliRuns, LibraryRunsAreNamedByTheirIdsWithTheirLapsLeftOut)
{
    const std::string a = "#" + std::to_string(ann);
    const std::string b = "#" + std::to_string(bob);
    // Bob's id was recorded after Ann's but is given first, so finding his run at the head of the
    // list shows that the order of --runs is kept and not that of the ids.
    const auto json = WithLibrary({"compare", "--runs", Ids(bob, ann), "--json"}, Library());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"runs\": [{\"run\": " + std::to_string(bob) + ", \"driver\": \"Bob\""), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"run\": " + std::to_string(ann) +
                            ", \"driver\": \"Ann\", \"setup\": \"LOOSE.STG\", "
                            "\"clean_laps\": 2,"),
              std::string::npos)
        << json.out;
    // One list for each run: Ann's holds the lap with the reason passed to Exclude, and Bob's is
    // present but empty.
    EXPECT_NE(json.out.find("\"excluded_laps\": [{\"lap\": 2, \"reason\": \"traffic\"}]"), std::string::npos);
    EXPECT_NE(json.out.find("\"excluded_laps\": []"), std::string::npos);
    EXPECT_NE(json.out.find("\"headline\": \"TIGHT.STG (" + b + ") is the fastest. LOOSE.STG (" + a + "):"),
              std::string::npos)
        << json.out;

    const auto text = WithLibrary({"compare", "--runs", Ids(bob, ann), "--reference", std::to_string(bob)}, Library());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The reference is given as a bare id and printed with its number sign, and "(chosen)" is
    // printed for a reference named on the command line.
    EXPECT_NE(text.out.find("Reference: " + b + " TIGHT.STG (chosen)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n" + a + " LOOSE.STG  "), std::string::npos) << text.out;

    const auto stats = WithLibrary({"stats", "--runs", Ids(ann, bob), "--json"}, Library());
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("\"runs\": [{\"run\": " + std::to_string(ann) + ", \"laps\": 4, \"clean_laps\": 2,"),
              std::string::npos)
        << stats.out;
}

TEST_F(CliRuns, RunsThatCannotBeComparedAreRefused)
{
    const std::string lib = Library();
    // Each row holds the arguments, the exit code and a piece of the error message. Requests that
    // cannot be met as written end with 64; a library file that is missing ends with 1, because
    // --runs has no lap file to fall back on.
    ExpectFailures({
        {{"--library", lib, "compare", "s.LAP", "--runs", std::to_string(ann)}, 64, "not both"},
        {{"--library", lib, "stats"}, 64, "expected one lap file, or --runs"},
        {{"--library", lib, "stats", "--runs", std::to_string(ann) + ",99"}, 64, "names #99, but the run library"},
        {{"--library", lib, "compare", "--runs", Ids(ann, elsewhere)}, 64, "runs of different tracks"},
        {{"--library", lib, "compare", "--runs", Ids(ann, otherConstants)}, 64, "different track constants"},
        {{"--library", lib, "stats", "--runs", Ids(ann, ann)}, 64, "twice"},
        {{"--library", lib, "stats", "--runs", "1,x"}, 64, "option --runs takes a number"},
        {{"--library", lib, "compare", "--runs", Ids(ann, bob), "--reference", "99"}, 64, "--reference names #99"},
        {{"--library", lib, "plot", "--runs", std::to_string(ann) + ",99", "--view", "time", "--out",
          dir.File("p.svg")},
         64,
         "names #99"},
        {{"--library", lib, "report", "--runs", Ids(ann, elsewhere), "--out", dir.File("r.pdf")},
         64,
         "different tracks"},
        {{"--library", dir.File("none.sqlite"), "stats", "--runs", std::to_string(ann)}, 1, "does not exist"},
    });
}

TEST_F(CliRuns, ADamagedLibraryBesideALapFileIsSaidOnceAndLeavesNothingOut)
{
    // 4096 bytes of 'x' lack the header an SQLite database starts with, so the file exists but
    // cannot be read as a library.
    dir.Write("bad.sqlite", std::string(4096, 'x'));
    const auto stats = WithLibrary({"stats", dir.File("s.LAP")}, dir.File("bad.sqlite"));
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find("3 of 4 laps clean"), std::string::npos) << stats.out;
    EXPECT_NE(stats.err.find("run library"), std::string::npos) << stats.err;
    // One newline on stderr means one line of message, so a second report of the same damage would
    // fail here.
    EXPECT_EQ(std::count(stats.err.begin(), stats.err.end(), '\n'), 1) << stats.err;

    // With --runs the library is the source of the laps themselves, so the same damage is now an
    // error instead of a note.
    const auto runs = WithLibrary({"stats", "--runs", "1"}, dir.File("bad.sqlite"));
    EXPECT_EQ(runs.exitCode, 1) << runs.err;
}

#ifdef KESTRION_CLI_PNG
// plot hands over to the companion, which reads the same runs: the series are the library's runs
// by id, the lap left out drawn as a lap that is not clean, and the note of a damaged library is
// given once.
TEST_F(CliRuns, PlotDrawsLibraryRunsThroughTheCompanion)
{
    const auto plot = WithLibrary(
        {"plot", "--runs", Ids(ann, bob), "--view", "time", "--out", dir.File("p.svg"), "--json"}, Library());
    ASSERT_EQ(plot.exitCode, 0) << plot.err;
    EXPECT_NE(plot.out.find("{\"run\": " + std::to_string(ann) + ", \"label\": \"LOOSE.STG \u00B7 #" +
                            std::to_string(ann) + " \u00B7 Ann\""),
              std::string::npos)
        << plot.out;
    // The four flags are Ann's laps 2, 3, 4 and 6: left out, clean at 32 s, too slow at 45 s,
    // clean at 30 s. Bob's four laps all lie within 107% of his best.
    EXPECT_NE(plot.out.find("\"clean\": [false, true, false, true]"), std::string::npos) << plot.out;

    // --hide takes the library id here, not the position in the list, and the hidden run is
    // missing from the JSON as well.
    const auto hidden = WithLibrary({"plot", "--runs", Ids(ann, bob), "--view", "time", "--hide", std::to_string(bob),
                                     "--out", dir.File("h.svg"), "--json"},
                                    Library());
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(hidden.out.find("\"run\": " + std::to_string(bob)), std::string::npos) << hidden.out;

    dir.Write("bad.sqlite", std::string(4096, 'x'));
    const auto damaged =
        WithLibrary({"plot", dir.File("s.LAP"), "--view", "time", "--out", dir.File("d.svg")}, dir.File("bad.sqlite"));
    ASSERT_EQ(damaged.exitCode, 0) << damaged.err;
    EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;
}
#endif

}  // namespace
}  // namespace kestrion
