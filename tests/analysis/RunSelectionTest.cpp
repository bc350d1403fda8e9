// The analysis over a selection of runs: laps left out, library runs named by their ids, and
// selections of more than ten runs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/ChartDescription.h"
#include "analysis/Headline.h"
#include "analysis/RunStats.h"
#include "analysis/Verdict.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// On a track of 5280 feet a lap of t seconds is driven at 3600 / t mph.
const Real kMile = Real::FromExtended(5280.0L);

// A run with these lap times in seconds, lap 1 first, and the laps left out.
SelectedRun TimedRun(int number, const std::string& setup, const std::vector<Extended>& seconds,
                     const std::vector<int>& excluded = {})
{
    SelectedRun run;
    run.number = number;
    run.driver = "Ann";
    run.setup = setup;
    for (const Extended t : seconds)
        run.lapSpeeds.push_back(Real::FromExtended(3600.0L / t));
    for (const int lap : excluded)
        run.excluded.push_back({lap, "spun"});
    return run;
}

RunSelection Library(std::vector<SelectedRun> runs)
{
    RunSelection selection;
    selection.source = RunSource::Library;
    selection.track = "tst";
    selection.runs = std::move(runs);
    return selection;
}

struct ExclusionCase {
    const char* name;
    std::vector<Extended> seconds;  // lap 1 first
    std::vector<int> excluded;
    std::vector<int> cleanLaps;  // the laps counted clean, in order
    std::optional<int> bestLap;  // of the run statistics
};

TEST(LapsLeftOut, AreNeverCleanAndTheBestIsTakenWithoutThem)
{
    const ExclusionCase cases[] = {
        // Without lap 2 (28 s) the best is 30 s and 107% of it (32.1 s) takes in lap 4.
        {"the fastest lap left out", {40, 28, 30, 31.5, 33}, {2}, {3, 4}, 3},
        {"nothing left out: 107% of 28 s", {40, 28, 30, 31.5, 33}, {}, {2}, 2},
        {"a clean lap left out", {40, 30, 30.5, 30.2}, {3}, {2, 4}, 2},
        {"every lap that counts left out", {40, 30, 30.5}, {2, 3}, {}, std::nullopt},
        {"the out-lap left out changes nothing", {20, 30, 30.5}, {1}, {2, 3}, 2},
        {"a lap beyond the run left out changes nothing", {40, 30, 30.5}, {9}, {2, 3}, 2},
    };
    for (const ExclusionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectedRun run = TimedRun(7, "A.STG", c.seconds, c.excluded);
        std::vector<int> clean;
        for (const CountedLap& lap : CountedLaps(run, kMile)) {
            EXPECT_EQ(lap.excluded, run.IsExcluded(lap.lap)) << lap.lap;
            if (lap.excluded) {
                EXPECT_FALSE(lap.clean) << lap.lap;
            }
            if (lap.clean)
                clean.push_back(lap.lap);
        }
        EXPECT_EQ(clean, c.cleanLaps);
        const RecordStats stats = ComputeRunStats(Library({run}), kMile);
        ASSERT_EQ(stats.runs.size(), 1u);
        EXPECT_EQ(stats.runs[0].run, 7);
        EXPECT_EQ(stats.runs[0].cleanLaps, static_cast<int>(c.cleanLaps.size()));
        EXPECT_EQ(stats.runs[0].figures.has_value(), c.bestLap.has_value());
        if (stats.runs[0].figures && c.bestLap) {
            EXPECT_EQ(stats.runs[0].figures->bestLap, *c.bestLap);
        }
    }
}

// Run #40's one slow lap (31.5 s, lap 5) makes #12 the lowest clean mean; left out, #40 is the
// faster one by 0.19 s a lap over steady laps, and #12 is found slower against it.
TEST(LapsLeftOut, ChangeTheReferenceAndTheVerdict)
{
    const std::vector<Extended> steady = {40, 30.0, 30.1, 30.0, 30.1, 30.0, 30.1};
    const std::vector<Extended> quick = {40, 29.8, 29.9, 29.8, 31.5, 29.9, 29.8};
    struct Case {
        const char* name;
        std::vector<int> excluded;  // of #40
        int reference;
        VerdictWord verdictOf12;
        int cleanLapsOf40;
    };
    const Case cases[] = {
        {"every lap kept", {}, 12, VerdictWord::Reference, 6},
        {"the slow lap left out", {5}, 40, VerdictWord::Slower, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunSelection selection =
            Library({TimedRun(12, "A.STG", steady), TimedRun(40, "B.STG", quick, c.excluded)});
        const AnalysisData analysis = ComputeAnalysis(selection, kMile, {});
        EXPECT_EQ(analysis.verdict.reference, c.reference);
        ASSERT_EQ(analysis.verdict.runs.size(), 2u);
        EXPECT_EQ(analysis.verdict.runs[0].run, 12);
        EXPECT_EQ(analysis.verdict.runs[0].verdict, c.verdictOf12);
        EXPECT_EQ(analysis.verdict.runs[1].run, 40);
        EXPECT_EQ(analysis.verdict.runs[1].cleanLaps, c.cleanLapsOf40);
        // The left-out lap is drawn as a lap that is not clean, and said so in the readout.
        AnalysisOptions options;
        options.view = AnalysisView::Time;
        const AnalysisModel model = BuildAnalysisModel(selection, analysis.laps, options, analysis.marks);
        ASSERT_EQ(model.series.size(), 2u);
        const ModelPoint& lap5 = model.series[1].points[3];
        ASSERT_EQ(lap5.lap, 5);
        EXPECT_EQ(lap5.leftOut, !c.excluded.empty());
        EXPECT_EQ(lap5.clean, c.excluded.empty());
        const std::vector<std::string> readout = ReadoutAt(model, 5, '.');
        ASSERT_EQ(readout.size(), 3u);
        EXPECT_EQ(readout[2].find("left out") != std::string::npos, !c.excluded.empty()) << readout[2];
    }
}

TEST(LibraryRuns, TheReferenceIsChosenByIdNotByPlace)
{
    const RunSelection selection =
        Library({TimedRun(12, "A.STG", {40, 30, 30.1}), TimedRun(40, "B.STG", {40, 30, 30.2})});
    AnalysisSettings settings;
    settings.reference = 40;
    EXPECT_EQ(ComputeAnalysis(selection, kMile, settings).verdict.reference, 40);
    settings.reference = 2;  // a place, not an id
    EXPECT_THROW(ComputeAnalysis(selection, kMile, settings), ArgumentError);
}

// A library run is named by its id wherever a lap file's run is named by its number.
TEST(LibraryRuns, AreNamedByTheirIds)
{
    const std::vector<Extended> steady = {40, 30.0, 30.1, 30.0, 30.1, 30.0, 30.1};
    const std::vector<Extended> slow = {40, 31.0, 31.1, 31.0, 31.1, 31.0, 31.1};
    RunSelection selection = Library({TimedRun(12, "LOOSE.STG", steady), TimedRun(3, "", slow)});
    selection.runs[1].driver = "Bob";
    const AnalysisData analysis = ComputeAnalysis(selection, kMile, {});

    EXPECT_EQ(SetupRunName(selection, 12), "LOOSE.STG (#12)");
    EXPECT_EQ(SetupRunName(selection, 3), "unnamed setup (#3)");
    EXPECT_EQ(RunLabel(selection, 12), "LOOSE.STG \u00B7 #12 \u00B7 Ann");
    EXPECT_EQ(RunLabel(selection, 3), "#3 \u00B7 Bob");
    EXPECT_TRUE(VerdictHeadline(selection, analysis.verdict, analysis.settings)
                    .starts_with("LOOSE.STG (#12) is the fastest. unnamed setup (#3) is slower"))
        << VerdictHeadline(selection, analysis.verdict, analysis.settings);

    const AnalysisTable table = BuildAnalysisTable(analysis, '.');
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0][0], "LOOSE.STG \u00B7 #12 \u00B7 Ann");
    EXPECT_EQ(table.runs, (std::vector<int>{12, 3}));
    EXPECT_EQ(table.runColours, (std::vector<Rgb>{RunColourOfPlace(0), RunColourOfPlace(1)}));
    EXPECT_NE(AnalysisNotes(analysis)[1].find("minus #12's"), std::string::npos) << AnalysisNotes(analysis)[1];

    AnalysisOptions options;
    options.view = AnalysisView::Delta;
    const AnalysisModel delta = BuildAnalysisModel(selection, analysis.laps, options, analysis.marks);
    EXPECT_EQ(delta.title, "Delta to LOOSE.STG \u00B7 #12 \u00B7 Ann - tst");
    EXPECT_EQ(delta.reference, 12);
    const std::string description = DescribeChart(selection, analysis.stats, "Lap time", {});
    EXPECT_NE(description.find("tst, 2 runs. #12, Ann, LOOSE.STG: best lap 2"), std::string::npos) << description;

    const AnalysisReport report = BuildAnalysisReport(analysis, "", "2026-12-18", SpeedUnits::Mph);
    EXPECT_EQ(report.source, "Runs #12, #3 of the run library");
}

// Twenty-five runs: the colours repeat every ten, and runs of one colour differ in dash pattern
// and marker shape.
TEST(ManyRuns, RunsOfOneColourHaveOtherDashesAndShapes)
{
    const Rgb white{255, 255, 255};
    for (int slot = 1; slot <= 15; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(RunColourOfPlace(slot - 1), RunColourOfPlace(slot + 9));
        EXPECT_NE(RunStrokeOf(slot, white).dashes, RunStrokeOf(slot + 10, white).dashes);
        EXPECT_NE(StyleOfSlot(slot), StyleOfSlot(slot + 10));
        EXPECT_NE(StyleOfSlot(slot), StyleOfSlot(slot + 20));
    }
    for (int slot = 1; slot <= kMaxRuns; ++slot)
        EXPECT_EQ(StyleOfSlot(slot), slot - 1);  // a lap file's runs keep their own patterns
    // Within any ten runs in a row each pattern is taken once.
    for (int first = 1; first <= 91; first += 10) {
        std::set<int> styles;
        for (int slot = first; slot < first + 10; ++slot)
            styles.insert(StyleOfSlot(slot));
        EXPECT_EQ(styles.size(), 10u) << first;
    }

    std::vector<SelectedRun> runs;
    for (int i = 0; i < 25; ++i)
        runs.push_back(TimedRun(100 + i, "S" + std::to_string(i) + ".STG", {40, 30.0 + i * 0.01, 30.1}));
    const RunSelection selection = Library(runs);
    const AnalysisData analysis = ComputeAnalysis(selection, kMile, {});
    AnalysisOptions options;
    options.view = AnalysisView::Speed;
    options.hidden[21] = true;        // #121
    options.legendHidden[11] = true;  // #111
    const AnalysisModel model = BuildAnalysisModel(selection, analysis.laps, options, analysis.marks);
    ASSERT_EQ(model.series.size(), 24u);
    for (const ModelSeries& s : model.series) {
        EXPECT_NE(s.run, 121);
        EXPECT_EQ(s.place, s.run - 100);
        EXPECT_EQ(s.colour, RunColourOfPlace(s.place));
        EXPECT_EQ(s.visible, s.run != 111) << s.run;
    }
}

}  // namespace
}  // namespace kestrion
