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

struct TableCase {
    const char* name;
    AnalysisSettings settings;
    char separator;
    std::vector<std::string> rows;  // the cells of each row, tab-separated; "{needed}": LapsNeededOfAnn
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

const char* const kCyRow = "Run 3\tCy\t\t0/0\t-\t-\t-\t-\t-\t-\t-\t-\t-\tnot enough laps\t-\t-\t-";

const TableCase kTableCases[] = {
    {"BobIsTheAutomaticReference",
     {},
     '.',
     {"Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292\t"
      "+1.292 [-1.250, +3.833]\tinconclusive\t{needed}\t+0.000 [-0.667, +2.000]\t-",
      "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest\t"
      "reference\treference\t-\t+0.938 [+0.000, +1.875]\t-",
      kCyRow}},
    {"DecimalComma",
     {},
     ',',
     {"Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30,000\t120,000\t30,667\t30,000\t1,155\t117,500\t+1,292\t"
      "+1,292 [-1,250, +3,833]\tinconclusive\t{needed}\t+0,000 [-0,667, +2,000]\t-",
      "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28,125\t128,000\t29,375\t30,000\t1,083\t122,667\tbest\t"
      "reference\treference\t-\t+0,938 [+0,000, +1,875]\t-",
      kCyRow}},
    // Swapping run and reference negates the difference and its interval; the best run of the
    // statistics stays Bob.
    {"AnnChosenAsReference",
     WithReference(1),
     '.',
     {"Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292\t"
      "reference\treference\t-\t+0.000 [-0.667, +2.000]\t-",
      "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest\t"
      "-1.292 [-3.833, +1.250]\tinconclusive\t{needed}\t+0.938 [+0.000, +1.875]\t-",
      kCyRow}},
    // Cy as reference: nobody has laps to compare with.
    {"ARunWithoutLapsAsReference",
     WithReference(3),
     '.',
     {"Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292\t"
      "-\tnot enough laps\t-\t+0.000 [-0.667, +2.000]\t-",
      "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest\t"
      "-\tnot enough laps\t-\t+0.938 [+0.000, +1.875]\t-",
      "Run 3\tCy\t\t0/0\t-\t-\t-\t-\t-\t-\t-\t-\treference\treference\t-\t-\t-"}},
    // Ann's laps 2 and 3 are her only clean laps in a row; Bob's 29.0625 s rounds to even.
    {"BestTwoLaps",
     WithWindow(2),
     '.',
     {"Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292\t"
      "+1.292 [-1.250, +3.833]\tinconclusive\t{needed}\t+0.000 [-0.667, +2.000]\tlaps 2-3: 31.000 s",
      "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest\t"
      "reference\treference\t-\t+0.938 [+0.000, +1.875]\tlaps 2-3: 29.062 s",
      kCyRow}},
    {"BestThreeLaps",
     WithWindow(3),
     '.',
     {"Run 1\tAnn\tLOOSE.STG\t3/4\t2\t30.000\t120.000\t30.667\t30.000\t1.155\t117.500\t+1.292\t"
      "+1.292 [-1.250, +3.833]\tinconclusive\t{needed}\t+0.000 [-0.667, +2.000]\t-",
      "Run 2\tBob\tTIGHT.STG\t3/3\t2\t28.125\t128.000\t29.375\t30.000\t1.083\t122.667\tbest\t"
      "reference\treference\t-\t+0.938 [+0.000, +1.875]\tlaps 2-4: 29.375 s",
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
        if (const auto at = expected.find("{needed}"); at != std::string::npos)
            expected.replace(at, 8, LapsNeededOfAnn());
        EXPECT_EQ(Joined(table.rows[r]), expected) << "row " << r;
        EXPECT_EQ(table.rows[r].size(), table.header.size()) << "row " << r;
        EXPECT_EQ(table.runs[r], static_cast<int>(r) + 1);
    }
    EXPECT_EQ(table.header.back(), "Best " + std::to_string(c.settings.window) + " laps");
    // Bob has the lowest clean average whichever run is the reference.
    EXPECT_EQ(table.emphasised, (std::vector<bool>{false, true, false}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalysisTableRows, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& param) { return param.param.name; });

TEST(AnalysisTable, TheColumnsOfTheStatisticsThenTheVerdictInWordsAndColour)
{
    const auto record = testing::StatsRecord();
    const AnalysisTable table = BuildAnalysisTable(*record, AnalysisOfStatsRecord({}), '.');
    EXPECT_EQ(Joined(table.header),
              "Run\tDriver\tSetup\tClean/total laps\tBest lap\tBest time (s)\tBest speed (mph)\tAverage (s)\t"
              "Median (s)\tStd dev (s)\tAvg speed (mph)\tTo best (s)\tTo reference (s/lap) [95%]\tVerdict\t"
              "Laps needed\tFall-off (s/lap) [95%]\tBest 5 laps");
    EXPECT_EQ(table.statisticsColumns, 12u);
    EXPECT_EQ(table.header[static_cast<std::size_t>(table.verdictColumn)], "Verdict");
    // Inconclusive in amber, the reference without a colour of its own, too few laps in grey.
    const std::vector<std::optional<Rgb>> colours = {Rgb{176, 112, 0}, std::nullopt, Rgb{128, 128, 128}};
    EXPECT_TRUE(table.verdictColours == colours);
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
    const auto verdictColumn = static_cast<std::size_t>(table.verdictColumn);
    EXPECT_EQ(table.rows[0][verdictColumn], "equivalent");
    EXPECT_EQ(table.rows[1][verdictColumn], "reference");
    const std::vector<std::optional<Rgb>> colours = {Rgb{0, 90, 200}, std::nullopt};
    EXPECT_TRUE(table.verdictColours == colours);
    // The mean difference stays beside it.
    EXPECT_EQ(table.rows[0][verdictColumn - 1].substr(0, 6), "+0.277");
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
    EXPECT_EQ(table.rows[0][1], "Jos\u00E9");
    EXPECT_EQ(table.rows[1][2], "F\u00DCR.STG");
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
              "\"Laps needed\" says how many clean laps per run would show a gap of 0.10 s. Fall-off is the time a "
              "run loses per lap as it goes on (negative: it gets faster); the best laps are its fastest stretch of "
              "consecutive clean laps.");
    EXPECT_EQ(notes[2],
              "At equal tyre age: where a run and the reference each have 3 clean laps, the verdict compares them at "
              "the same lap number, taking out the time both lose a lap as the tyres wear (a fall-off common to "
              "both), so that a short run on fresh tyres is not called faster for its tyres alone. \"To reference\" "
              "stays the plain difference of the averages.");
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
