/*
 * Runs the built program on lap files and compares what stats prints, as JSON and as text, and
 * what show prints as CSV. The fixture's base supplies the directory, the lap file s.LAP and the
 * track table; a test that needs other data writes its own lap file or replaces the table before
 * starting the program. Most expectations are whole outputs, so a change of wording, field order
 * or rounding shows up here. The figures follow from lap times chosen to be easy to check by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "ReplayWriter.h"
#include "StatsLapFile.h"
#include "StatsRecordCli.h"
#include "TempDir.h"

namespace kestrion {
namespace {

// The statistics record of StatsLapFile.h in a program directory whose table lists its track.
class CliStats : public testing::StatsRecordCli {};

// The standard deviation divides by the number of laps less one: 30, 32 and 30 s have squared
// deviations that sum to 2.667, and the root of 2.667 / 2 is 1.1547. The average speed is the mean
// of the lap speeds, (120 + 112.5 + 120) / 3 = 117.5, not the speed of the average time, which
// would be about 117.39. Run 3 has a first lap and nothing else, so no lap counts and its figures
// are null.
TEST_F(CliStats, JsonGivesEveryFigureAndNullWhereNoLapCounts)
{
    const auto result = Cli({"stats", dir.File("s.LAP"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Run 1: laps 2, 3, 4 and 6 count; the 45-second out-lap is beyond 107% of 30 s, and lap 2 is
    // the first of its two 30-second laps. Run 2 has the lower clean average (88.125 / 3).
    EXPECT_EQ(
        result.out,
        "{\"track\": \"tst\", \"best_run\": 2, \"runs\": ["
        "{\"run\": 1, \"laps\": 4, \"clean_laps\": 3, \"best_lap\": 2, \"best_time\": 30, \"best_speed\": 120, "
        "\"average_time\": 30.666666666666668, \"median_time\": 30, \"stdev_time\": 1.1547005383792515, "
        "\"average_speed\": 117.5, \"delta_to_best\": 1.2916666666666667}, "
        "{\"run\": 2, \"laps\": 3, \"clean_laps\": 3, \"best_lap\": 2, \"best_time\": 28.125, \"best_speed\": 128, "
        "\"average_time\": 29.375, \"median_time\": 30, \"stdev_time\": 1.0825317547305484, "
        "\"average_speed\": 122.66666666666667, \"delta_to_best\": 0}, "
        "{\"run\": 3, \"laps\": 0, \"clean_laps\": 0, \"best_lap\": null, \"best_time\": null, "
        "\"best_speed\": null, \"average_time\": null, \"median_time\": null, \"stdev_time\": null, "
        "\"average_speed\": null, \"delta_to_best\": null}]}\n");
}

// Rounding happens in the text alone: the difference 30.6667 - 29.375 = 1.29167 is shown as 1.292.
// Run 2's two 30-second laps are clean by a small margin, as 107% of 28.125 s is about 30.094 s.
TEST_F(CliStats, TextShowsTheSameFiguresToTheThousandth)
{
    const auto result = Cli({"stats", dir.File("s.LAP")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "Track: tst\nRuns: 3\nBest run: 2\n"
              "Run 1: driver \"Ann\", setup \"LOOSE.STG\", 3 of 4 laps clean\n"
              "  best lap 2: 30.000 s, 120.000 mph\n"
              "  clean laps: average 30.667 s, median 30.000 s, standard deviation 1.155 s, average speed "
              "117.500 mph\n"
              "  1.292 s slower on average than run 2\n"
              "Run 2: driver \"Bob\", setup \"TIGHT.STG\", 3 of 3 laps clean\n"
              "  best lap 2: 28.125 s, 128.000 mph\n"
              "  clean laps: average 29.375 s, median 30.000 s, standard deviation 1.083 s, average speed "
              "122.667 mph\n"
              "  the best run\n"
              "Run 3: driver \"Cy\", setup \"\", 0 of 0 laps clean\n"
              "  no lap counts\n");
}

TEST_F(CliStats, AnEmptyLapFileHasNoBestRun)
{
    // StatsRecord serves here to obtain a record, which ClearLapData then empties. The track name
    // is empty too, and the command still succeeds, since there are no laps to time.
    auto empty = testing::StatsRecord();
    ClearLapData(*empty);
    testing::WriteBytes(dir.File("empty.LAP"), LapFileImage(*empty));
    const auto result = Cli({"stats", dir.File("empty.LAP"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"track\": \"\", \"best_run\": null, \"runs\": []}\n");
}

// One clean lap has no spread: text leaves the standard deviation out, as compare leaves out its
// sd, and JSON gives null; the other figures stay. It is the clean laps that count, not the laps.
TEST_F(CliStats, OneCleanLapHasNoStandardDeviation)
{
    auto record = testing::StatsRecord();
    ClearLapData(*record);
    // Clearing the record removed the track name, and the lap times need the length listed under
    // "tst".
    record->TrackName.Assign("tst");
    // Lap 1 does not count, so Dee has one lap. Eve has two, but her 45 s is beyond 107% of 30 s
    // (32.1 s), which leaves one clean lap as well. Dividing by the number of clean laps less one
    // would mean dividing by zero in both runs.
    testing::AddTimedRun(*record, "Dee", "", {36, 30});
    testing::AddTimedRun(*record, "Eve", "", {36, 30, 45});
    testing::WriteBytes(dir.File("one.LAP"), LapFileImage(*record));

    const auto json = Cli({"stats", dir.File("one.LAP"), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // Both runs average 30 s, and the tie goes to the earlier one: run 1 is the best and run 2 has
    // a difference of 0.
    EXPECT_EQ(json.out,
              "{\"track\": \"tst\", \"best_run\": 1, \"runs\": ["
              "{\"run\": 1, \"laps\": 1, \"clean_laps\": 1, \"best_lap\": 2, \"best_time\": 30, \"best_speed\": 120, "
              "\"average_time\": 30, \"median_time\": 30, \"stdev_time\": null, \"average_speed\": 120, "
              "\"delta_to_best\": 0}, "
              "{\"run\": 2, \"laps\": 2, \"clean_laps\": 1, \"best_lap\": 2, \"best_time\": 30, \"best_speed\": 120, "
              "\"average_time\": 30, \"median_time\": 30, \"stdev_time\": null, \"average_speed\": 120, "
              "\"delta_to_best\": 0}]}\n");

    const auto text = Cli({"stats", dir.File("one.LAP")});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The noun follows the total, "1 of 1 lap" but "1 of 2 laps". In a tie the later run is still
    // described as slower, by 0.000 s.
    EXPECT_EQ(text.out,
              "Track: tst\nRuns: 2\nBest run: 1\n"
              "Run 1: driver \"Dee\", setup \"\", 1 of 1 lap clean\n"
              "  best lap 2: 30.000 s, 120.000 mph\n"
              "  clean laps: average 30.000 s, median 30.000 s, average speed 120.000 mph\n"
              "  the best run\n"
              "Run 2: driver \"Eve\", setup \"\", 1 of 2 laps clean\n"
              "  best lap 2: 30.000 s, 120.000 mph\n"
              "  clean laps: average 30.000 s, median 30.000 s, average speed 120.000 mph\n"
              "  0.000 s slower on average than run 1\n");
}

TEST_F(CliStats, FailuresAndRefusalsHaveTheirExitCodes)
{
    // Wrong arguments end with 64, a lap file that cannot be found with 1.
    ExpectFailures({
        {{"stats"}, 64, "lap file"},
        {{"stats", "a.LAP", "b.LAP"}, 64, "lap file"},
        {{"stats", "s.LAP", "--csv"}, 64, "--csv"},
        {{"stats", "missing.LAP"}, 1, "missing.LAP"},
        {{"show", "s.LAP", "--csv", "--json"}, 64, "exclude each other"},
    });
    // Lap times need the track's length: a track the table does not list is refused.
    dir.Write("TrackDat.Dat", "other\r\n1000\r\n5280\r\n");
    // The lap file is unchanged and readable; the refusal has its own exit code, 2, and names the
    // missing track.
    const auto refused = Cli({"stats", dir.File("s.LAP")});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("tst"), std::string::npos) << refused.err;
}

TEST_F(CliStats, ShowCsvHasEveryLapOfEveryRun)
{
    const auto result = Cli({"show", dir.File("s.LAP"), "--csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The CSV does not sort out laps as stats does: first laps, the slow 45-second lap and run 3's
    // single lap all have their rows. A lap with speed 0, such as lap 5 of run 1, keeps its row
    // with both figures empty, so the lap numbers have no gaps.
    EXPECT_EQ(result.out,
              "run,driver,setup,lap,speed_mph,lap_time_s\r\n"
              "1,Ann,LOOSE.STG,1,100,36\r\n"
              "1,Ann,LOOSE.STG,2,120,30\r\n"
              "1,Ann,LOOSE.STG,3,112.5,32\r\n"
              "1,Ann,LOOSE.STG,4,80,45\r\n"
              "1,Ann,LOOSE.STG,5,,\r\n"
              "1,Ann,LOOSE.STG,6,120,30\r\n"
              "2,Bob,TIGHT.STG,1,90,40\r\n"
              "2,Bob,TIGHT.STG,2,128,28.125\r\n"
              "2,Bob,TIGHT.STG,3,120,30\r\n"
              "2,Bob,TIGHT.STG,4,120,30\r\n"
              "2,Bob,TIGHT.STG,5,,\r\n"
              "3,Cy,,1,100,36\r\n");

    // Without the track in the table, show still lists the speeds and leaves the times empty.
    dir.Write("TrackDat.Dat", "other\r\n1000\r\n5280\r\n");
    // stats refuses this same file with exit code 2, but show can still give the speeds. The comma
    // after 120 stays, so the row keeps its six fields.
    const auto withoutTrack = Cli({"show", dir.File("s.LAP"), "--csv"});
    ASSERT_EQ(withoutTrack.exitCode, 0) << withoutTrack.err;
    EXPECT_NE(withoutTrack.out.find("1,Ann,LOOSE.STG,2,120,\r\n"), std::string::npos) << withoutTrack.out;
}

}  // namespace
}  // namespace kestrion
