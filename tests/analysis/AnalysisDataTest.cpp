#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "StatsLapFile.h"
#include "analysis/AnalysisData.h"
#include "analysis/Statistics.h"

namespace kestrion {
namespace {

// The statistics record of StatsLapFile.h on its track of 5280 feet: Ann's clean laps 2, 3 and 6
// take 30, 32 and 30 s (lap 4 of 45 s is not clean), Bob's laps 2 to 4 take 28.125, 30 and 30 s,
// Cy has no lap that counts.
AnalysisData AnalysisOfStatsRecord(const AnalysisSettings& settings)
{
    const auto record = testing::StatsRecord();
    return ComputeAnalysis(*record, Real::FromExtended(5280.0L), settings);
}

std::string Joined(const std::vector<std::string>& cells)
{
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i)
        text += (i ? "\t" : "") + cells[i];
    return text;
}

// Ann against Bob: the laps needed to resolve a gap of 0.1 s. The sample size routine has tests
// of its own against R's power.t.test.
std::string LapsNeededOfAnn()
{
    const double pooled = std::sqrt((4.0 / 3 + 1.171875) / 2);
    return std::to_string(stats::SampleSizeForPower(0.10, pooled).value_or(-1));
}

// Ann's clean laps still to drive: the laps needed less the 3 clean laps she and Bob have.
std::string LapsToDriveOfAnn()
{
    return std::to_string(stats::SampleSizeForPower(0.10, std::sqrt((4.0 / 3 + 1.171875) / 2)).value_or(-1) - 3);
}

struct TableCase {
    const char* name;
    AnalysisSettings settings;
    char separator;
    // The cells of each row, tab-separated, in the order shown; "{needed}": LapsNeededOfAnn,
    // "{drive}": LapsToDriveOfAnn.
    std::vector<std::string> rows;
};

std::ostream& operator<<(std::ostream& out, const TableCase& c)
{
    return out << c.name;
}

AnalysisSettings WithReference(int run)
{
    AnalysisSettings settings;
    settings.reference = run;
    return settings;
}

AnalysisSettings WithWindow(int window)
{
    AnalysisSettings settings;
    settings.window = window;
    return settings;
}

// Bob's mean is the lowest, Ann's next, Cy has none: that order whichever run is the reference.
// Runs are named as in the legend, the driver too since the drivers differ.
const char* const kCyRow = "Run 3 \u00B7 Cy\t0 of 0\t-\t-\t-\tnot enough laps\t\t-\t-\t-\t-\t-\t-\t-\t-\t-\tCy\t\t-";

const TableCase kTableCases[] = {
    {"BobIsTheAutomaticReference",
     {},
     '.',
     {"TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\treference\treference\t\t"
      "2\t128.000\t30.000\t1.083\t122.667\tbest\t-\t+0.938 [+0.000, +1.875]\t-\tBob\tTIGHT.STG\treference",
      "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\t+1.258 [-2.194, +4.710]\tinconclusive\t{drive}\t"
      "2\t120.000\t30.000\t1.155\t117.500\t+1.292\t{needed}\t+0.000 [-0.667, +2.000]\t-\tAnn\tLOOSE.STG\t+1.292 "
      "[-1.250, +3.833]",
      kCyRow}},
    {"DecimalComma",
     {},
     ',',
     {"TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28,125\t29,375\treference\treference\t\t"
      "2\t128,000\t30,000\t1,083\t122,667\tbest\t-\t+0,938 [+0,000, +1,875]\t-\tBob\tTIGHT.STG\treference",
      "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30,000\t30,667\t+1,258 [-2,194, +4,710]\tinconclusive\t{drive}\t"
      "2\t120,000\t30,000\t1,155\t117,500\t+1,292\t{needed}\t+0,000 [-0,667, +2,000]\t-\tAnn\tLOOSE.STG\t"
      "+1,292 [-1,250, +3,833]",
      kCyRow}},
    // Swapping run and reference negates the difference and its interval; the best run of the
    // statistics stays Bob, on top.
    {"AnnChosenAsReference",
     WithReference(1),
     '.',
     {"TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\t-1.258 [-4.710, +2.194]\tinconclusive\t{drive}\t"
      "2\t128.000\t30.000\t1.083\t122.667\tbest\t{needed}\t+0.938 [+0.000, +1.875]\t-\tBob\tTIGHT.STG\t"
      "-1.292 [-3.833, +1.250]",
      "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\treference\treference\t\t"
      "2\t120.000\t30.000\t1.155\t117.500\t+1.292\t-\t+0.000 [-0.667, +2.000]\t-\tAnn\tLOOSE.STG\treference",
      kCyRow}},
    // Cy as reference: nobody has laps to compare with.
    {"ARunWithoutLapsAsReference",
     WithReference(3),
     '.',
     {"TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\t-\tnot enough laps\t\t"
      "2\t128.000\t30.000\t1.083\t122.667\tbest\t-\t+0.938 [+0.000, +1.875]\t-\tBob\tTIGHT.STG\t-",
      "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\t-\tnot enough laps\t\t"
      "2\t120.000\t30.000\t1.155\t117.500\t+1.292\t-\t+0.000 [-0.667, +2.000]\t-\tAnn\tLOOSE.STG\t-",
      "Run 3 \u00B7 Cy\t0 of 0\t-\t-\treference\treference\t\t-\t-\t-\t-\t-\t-\t-\t-\t-\tCy\t\treference"}},
    // Ann's laps 2 and 3 are her only clean laps in a row; Bob's 29.0625 s rounds to even.
    {"BestTwoLaps",
     WithWindow(2),
     '.',
     {"TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\treference\treference\t\t"
      "2\t128.000\t30.000\t1.083\t122.667\tbest\t-\t+0.938 [+0.000, +1.875]\tlaps 2-3: 29.062 "
      "s\tBob\tTIGHT.STG\treference",
      "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\t+1.258 [-2.194, +4.710]\tinconclusive\t{drive}\t"
      "2\t120.000\t30.000\t1.155\t117.500\t+1.292\t{needed}\t+0.000 [-0.667, +2.000]\tlaps 2-3: 31.000 s\tAnn\t"
      "LOOSE.STG\t+1.292 [-1.250, +3.833]",
      kCyRow}},
    {"BestThreeLaps",
     WithWindow(3),
     '.',
     {"TIGHT.STG \u00B7 run 2 \u00B7 Bob\t3 of 3\t28.125\t29.375\treference\treference\t\t"
      "2\t128.000\t30.000\t1.083\t122.667\tbest\t-\t+0.938 [+0.000, +1.875]\tlaps 2-4: 29.375 "
      "s\tBob\tTIGHT.STG\treference",
      "LOOSE.STG \u00B7 run 1 \u00B7 Ann\t3 of 4\t30.000\t30.667\t+1.258 [-2.194, +4.710]\tinconclusive\t{drive}\t"
      "2\t120.000\t30.000\t1.155\t117.500\t+1.292\t{needed}\t+0.000 [-0.667, +2.000]\t-\tAnn\tLOOSE.STG\t+1.292 "
      "[-1.250, +3.833]",
      kCyRow}},
};

class AnalysisTableRows : public ::testing::TestWithParam<TableCase> {};

TEST_P(AnalysisTableRows, OneRowPerRunWithTheStatisticsAndTheVerdict)
{
    const TableCase& c = GetParam();
    const auto record = testing::StatsRecord();
    const AnalysisTable table =
        BuildAnalysisTable(*record, ComputeAnalysis(*record, Real::FromExtended(5280.0L), c.settings), c.separator);
    ASSERT_EQ(table.rows.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        std::string expected = c.rows[r];
        for (const auto& [mark, value] : {std::pair{std::string("{needed}"), LapsNeededOfAnn()},
                                          std::pair{std::string("{drive}"), LapsToDriveOfAnn()}}) {
            if (const auto at = expected.find(mark); at != std::string::npos)
                expected.replace(at, mark.size(), value);
        }
        EXPECT_EQ(Joined(table.rows[r]), expected) << "row " << r;
        EXPECT_EQ(table.rows[r].size(), table.header.size()) << "row " << r;
    }
    EXPECT_EQ(table.runs, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(table.header[15], "Best " + std::to_string(c.settings.window) + " laps");
    // Bob has the lowest clean average whichever run is the reference.
    EXPECT_EQ(table.emphasised, (std::vector<bool>{true, false, false}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalysisTableRows, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& param) { return param.param.name; });

TEST(AnalysisTable, TheCompactColumnsFirstThenTheDetails)
{
    const auto record = testing::StatsRecord();
    const AnalysisTable table = BuildAnalysisTable(*record, AnalysisOfStatsRecord({}), '.');
    EXPECT_EQ(Joined(table.header),
              "Run\tClean laps\tBest (s)\tMean (s)\tTo reference (s/lap) [95%]\tVerdict\tLaps to drive\t"
              "Best lap\tBest speed (mph)\tMedian (s)\tStd dev (s)\tAvg speed (mph)\tTo best (s)\tLaps needed\t"
              "Fall-off (s/lap) [95%]\tBest 5 laps\tDriver\tSetup\tDifference of means (s/lap) [95%]");
    EXPECT_EQ(table.compactColumns, 7u);
    EXPECT_EQ(table.header[static_cast<std::size_t>(table.verdictColumn)], "Verdict");
    // Names and words to the left, figures to the right.
    std::vector<bool> numeric(table.header.size(), true);
    for (const std::size_t text : {0, 5, 16, 17})
        numeric[text] = false;
    EXPECT_EQ(table.numeric, numeric);
    // Bob the reference without a colour of its own, Ann inconclusive in amber, Cy's too few laps
    // in grey.
    const std::vector<std::optional<Rgb>> colours = {std::nullopt, Rgb{176, 112, 0}, Rgb{128, 128, 128}};
    EXPECT_TRUE(table.verdictColours == colours);
}

TEST(AnalysisTable, SpeedsInTheUnitsChosen)
{
    const auto record = testing::StatsRecord();
    const AnalysisData analysis = AnalysisOfStatsRecord({});
    const struct {
        SpeedUnits units;
        const char* best;
        const char* average;
        std::vector<std::string> bob;  // best and average speed
    } cases[] = {
        {SpeedUnits::Mph, "Best speed (mph)", "Avg speed (mph)", {"128.000", "122.667"}},
        // 1.609344 km a mile.
        {SpeedUnits::Kmh, "Best speed (km/h)", "Avg speed (km/h)", {"205.996", "197.413"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best);
        const AnalysisTable table = BuildAnalysisTable(*record, analysis, '.', c.units);
        EXPECT_EQ(table.header[8], c.best);
        EXPECT_EQ(table.header[11], c.average);
        EXPECT_EQ((std::vector<std::string>{table.rows[0][8], table.rows[0][11]}), c.bob);
        EXPECT_EQ(table.rows[0][2], "28.125") << "times stay in seconds";
    }
}

TEST(AnalysisTable, RowsFromTheLowestMeanUpRunsWithoutOneLastEqualOnesByRun)
{
    // Lap 1 never counts: run 1 has no mean, runs 2 and 4 the same one, run 3 the lowest.
    auto record = testing::StatsRecord();
    record->RunCount = 0;
    testing::AddTimedRun(*record, "Ann", "A.STG", {36});
    testing::AddTimedRun(*record, "Ann", "B.STG", {40, 30, 30});
    testing::AddTimedRun(*record, "Ann", "C.STG", {40, 29, 29});
    testing::AddTimedRun(*record, "Ann", "D.STG", {40, 30, 30});
    const AnalysisTable table =
        BuildAnalysisTable(*record, ComputeAnalysis(*record, Real::FromExtended(5280.0L), {}), '.');
    EXPECT_EQ(table.runs, (std::vector<int>{3, 2, 4, 1}));
    std::vector<std::string> labels;
    for (const auto& row : table.rows)
        labels.push_back(row[0]);
    EXPECT_EQ(labels, (std::vector<std::string>{"C.STG \u00B7 run 3", "B.STG \u00B7 run 2", "D.STG \u00B7 run 4",
                                                "A.STG \u00B7 run 1"}))
        << "one driver: the labels leave the name out";
    EXPECT_EQ(table.emphasised, (std::vector<bool>{true, false, false, false}));
}

TEST(AnalysisTable, TheVerdictColumnSaysTheVerdictAtEqualTyreAge)
{
    // Ann's 20 laps are 6 laps older on average than Bob's 8: 0.277 s slower by the means, the
    // same within 0.1 s at equal tyre age.
    const auto record = testing::DriftRecord();
    const AnalysisData analysis = ComputeAnalysis(*record, Real::FromExtended(5280.0L), {});
    ASSERT_EQ(analysis.verdict.reference, 2);
    ASSERT_EQ(analysis.verdict.runs[0].verdict, VerdictWord::Slower);
    const AnalysisTable table = BuildAnalysisTable(*record, analysis, '.');
    // Bob's lower mean puts him on top.
    ASSERT_EQ(table.runs, (std::vector<int>{2, 1}));
    const auto verdictColumn = static_cast<std::size_t>(table.verdictColumn);
    EXPECT_EQ(table.rows[1][verdictColumn], "equivalent");
    EXPECT_EQ(table.rows[0][verdictColumn], "reference");
    const std::vector<std::optional<Rgb>> colours = {std::nullopt, Rgb{0, 90, 200}};
    EXPECT_TRUE(table.verdictColours == colours);
    // Beside it the difference it was found from, within 0.1 s; the 0.277 s of the means among the
    // details.
    EXPECT_EQ(table.rows[1][verdictColumn - 1].substr(0, 6), "-0.022");
    EXPECT_EQ(table.rows[1].back().substr(0, 6), "+0.277");
    EXPECT_EQ(table.header.back(), "Difference of means (s/lap) [95%]");
}

TEST(AnalysisTable, NamesAreDecodedFromWindows1252)
{
    auto record = testing::StatsRecord();
    record->Driver(1).Assign("Jos\xE9");
    record->Setup(2).Assign(
        "F\xDC"
        "R.STG");
    const AnalysisTable table =
        BuildAnalysisTable(*record, ComputeAnalysis(*record, Real::FromExtended(5280.0L), {}), '.');
    // Bob's run 2 first, then José's run 1.
    EXPECT_EQ(table.rows[1][16], "Jos\u00E9");
    EXPECT_EQ(table.rows[0][17], "F\u00DCR.STG");
    EXPECT_EQ(table.rows[0][0], "F\u00DCR.STG \u00B7 run 2 \u00B7 Bob");
}

// White, yellow and black text on a light and a dark table: kept where it has 4.5:1, else the
// nearest shade of its hue that has.
TEST(ReadableShade, KeepsTheHueAndReachesTheContrast)
{
    const Rgb white{255, 255, 255};
    const Rgb dark{30, 31, 34};
    const struct {
        const char* name;
        Rgb colour;
        Rgb background;
        Rgb expected;
    } cases[] = {
        {"black on white stays", {0, 0, 0}, white, {0, 0, 0}},
        {"maroon on white stays", {128, 0, 0}, white, {128, 0, 0}},
        {"white on white turns grey", white, white, {118, 118, 118}},
        {"yellow on white turns olive", {255, 255, 0}, white, {122, 122, 0}},
        {"amber on white darkens", {176, 112, 0}, white, {166, 105, 0}},
        {"white on dark stays", white, dark, white},
        {"yellow on dark stays", {255, 255, 0}, dark, {255, 255, 0}},
        {"black on dark turns grey", {0, 0, 0}, dark, {134, 134, 134}},
        {"navy on dark lightens", {0, 0, 128}, dark, {128, 128, 192}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgb shade = ReadableShade(c.colour, c.background);
        EXPECT_TRUE(shade == c.expected) << int(shade.r) << ", " << int(shade.g) << ", " << int(shade.b);
        EXPECT_GE(ContrastRatio(shade, c.background), 4.5);
    }
}

TEST(AnalysisNotes, TheWholeTextForTheDefaultSettings)
{
    const std::vector<std::string> notes = AnalysisNotes(AnalysisOfStatsRecord({}));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0],
              "Clean laps: laps from lap 2 on within 107% of the run's best lap. Every figure of the verdict is taken "
              "over them.");
    EXPECT_EQ(notes[1],
              "How to read it: \"To reference\" is the run's clean average minus Run 2's (positive: slower) with the "
              "range the true difference lies in at 95% confidence. \"faster\" or \"slower\": the difference is "
              "real; \"equivalent\": it is within 0.10 s a lap either way; \"inconclusive\": not known yet, and "
              "\"Laps to drive\" says how many more clean laps each run needs (\"Laps needed\" among the details: "
              "how many in all) to show a gap of 0.10 s. Fall-off is the time a "
              "run loses per lap as it goes on (negative: it gets faster); the best laps are its fastest stretch of "
              "consecutive clean laps.");
    EXPECT_EQ(notes[2],
              "At equal tyre age: where a run and the reference each have 3 clean laps, the verdict compares them at "
              "the same lap number, taking out the time both lose a lap as the tyres wear (a fall-off common to "
              "both), so that a short run on fresh tyres is not called faster for its tyres alone. \"To reference\" "
              "is then that difference at equal tyre age; \"Difference of means\", among the details, the plain "
              "one.");
}

TEST(AnalysisNotes, SayWhenARunCoversOtherTyreAgesThanTheReference)
{
    // Ann's clean laps are 2 to 4, Bob's and Cy's 11 to 13 (laps 2 to 10 are out-laps): nine laps
    // apart. Their cautions share one note.
    auto record = testing::StatsRecord();
    record->RunCount = 0;
    testing::AddTimedRun(*record, "Ann", "", {36, 30, 30.25, 30.125});
    testing::AddTimedRun(*record, "Bob", "", {36, 40, 40, 40, 40, 40, 40, 40, 40, 40, 30.5, 30.625, 30.5});
    testing::AddTimedRun(*record, "Cy", "", {36, 40, 40, 40, 40, 40, 40, 40, 40, 40, 30.5, 30.75, 30.625});
    const std::vector<std::string> notes =
        AnalysisNotes(ComputeAnalysis(*record, Real::FromExtended(5280.0L), AnalysisSettings{}));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[3],
              "Run 2: its laps and the reference's cover different tyre ages (the uncertainty is 5.6 times what "
              "equal ages would give): wear cannot be told from the setup. Run 3: its laps and the reference's "
              "cover different tyre ages (the uncertainty is 5.6 times what equal ages would give): wear cannot be "
              "told from the setup.");
}

TEST(AnalysisNotes, NameTheReferenceTheMarginAndTheGapChosen)
{
    const auto settings = [](std::optional<int> reference, double margin, double gap) {
        AnalysisSettings s;
        s.reference = reference;
        s.margin = margin;
        s.gap = gap;
        return s;
    };
    const struct {
        const char* name;
        AnalysisSettings settings;
        std::vector<std::string> phrases;  // each one in the second note
    } cases[] = {
        {"a chosen reference", settings(1, 0.10, 0.10), {"minus Run 1's (positive", "a gap of 0.10 s."}},
        {"margin and gap with two decimals, rounded",
         settings(std::nullopt, 0.25, 0.125),
         {"minus Run 2's", "within 0.25 s a lap", "a gap of 0.12 s."}},
        {"whole seconds", settings(std::nullopt, 1, 2), {"within 1.00 s a lap", "a gap of 2.00 s."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> notes = AnalysisNotes(AnalysisOfStatsRecord(c.settings));
        ASSERT_EQ(notes.size(), 3u);
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(notes[1].find(phrase), std::string::npos) << phrase << " in:\n" << notes[1];
    }
}

TEST(AnalysisNotes, WithoutAReferenceTheyNameNoRun)
{
    // No run has two clean laps: the verdict has no reference.
    auto record = testing::StatsRecord();
    record->RunCount = 0;
    testing::AddTimedRun(*record, "Ann", "", {36, 30});
    const std::vector<std::string> notes =
        AnalysisNotes(ComputeAnalysis(*record, Real::FromExtended(5280.0L), AnalysisSettings{}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[1].find("minus the reference run's (positive"), std::string::npos) << notes[1];
}

}  // namespace
}  // namespace kestrion
