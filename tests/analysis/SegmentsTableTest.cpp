/*
 * Checks how a finished segment analysis is laid out as a table of text cells, with its row runs,
 * colours and emphasis. The fixture fills in a selection and an analysis by hand, so no lap is
 * measured here and each figure in a cell can be traced to a line of the fixture. The two parts
 * are tied together by run number: the analysis says which figures a run has, the selection gives
 * the setup for its label. Tests change the fixture first and then build the table from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/SegmentsTable.h"

namespace kestrion {
namespace {

// Joins a row with tabs so that it compares as one string. An empty cell shows as two tabs in a
// row, so a missing or shifted column fails the comparison.
std::string Joined(const std::vector<std::string>& cells)
{
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i)
        text += (i ? "\t" : "") + cells[i];
    return text;
}

// Two runs of a lap file, TIGHT (run 1, the reference) and LOOSE (run 2), cut into `kind`
// segments 1 and 2. Run 2 is 0.25 s faster in segment 1 and 0.5 s slower in segment 2.
struct SegmentsFixture {
    // The figures agree with each other and have to be changed together. A run's theoretical best
    // is the sum of its best segments: 10.0 + 10.0 = 20.0 for run 1 and 9.5 + 10.75 = 20.25 for
    // run 2.
    explicit SegmentsFixture(SegmentKind kind)
    {
        selection.source = RunSource::LapFile;
        selection.track = "oval";
        for (const auto& [number, setup] : {std::pair{1, "TIGHT"}, std::pair{2, "LOOSE"}}) {
            SelectedRun run;
            run.number = number;
            run.setup = setup;
            selection.runs.push_back(run);
        }
        segments.kind = kind;
        segments.segments = {{1, 0, 500}, {2, 500, 1000}};
        segments.reference = 1;
        // The best of each segment over both runs: 9.5 by run 2 in segment 1 plus 10.0 by run 1 in
        // segment 2. The list of runs below follows the order of the segments.
        segments.theoreticalBest = 19.5;
        segments.theoreticalBestRuns = {2, 1};

        RunSegments reference;
        reference.run = 1;
        reference.laps = {2, 3, 4};
        reference.tracedBestLap = 20.125;
        reference.theoreticalBest = 20.0;
        reference.segments = {Stat(1, 10.25, 10.0, VerdictWord::Reference),
                              Stat(2, 10.25, 10.0, VerdictWord::Reference)};
        RunSegments other;
        other.run = 2;
        other.laps = {2, 3};
        other.tracedBestLap = 20.5;
        other.theoreticalBest = 20.25;
        SegmentStat gain = Stat(1, 10.0, 9.5, VerdictWord::Faster);
        // The run's mean less the reference's, 10.0 - 10.25, so a minus sign means faster.
        gain.diff = -0.25;
        gain.ci95 = stats::Interval{-0.375, -0.125};
        // Below the three decimals shown, so the cell reads "< 0.001" and not "0.000".
        gain.pHolm = 0.0004;
        SegmentStat loss = Stat(2, 10.75, 10.75, VerdictWord::Slower);
        loss.diff = 0.5;
        loss.ci95 = stats::Interval{0.25, 0.75};
        loss.pHolm = 0.0125;
        other.segments = {gain, loss};
        // These are segment numbers, not places. They show up twice: in the row of that segment
        // and in the run's Lap row.
        other.gainsMost = 1;
        other.losesMost = 2;
        segments.runs = {reference, other};
    }

    // Leaves the difference, interval and p-value alone. The reference keeps them that way, and
    // the compared run gets them from the caller.
    static SegmentStat Stat(int segment, double mean, double best, VerdictWord verdict)
    {
        SegmentStat stat;
        stat.segment = segment;
        stat.mean = mean;
        stat.sd = 0.125;
        stat.best = best;
        stat.verdict = verdict;
        return stat;
    }

    RunSelection selection;
    SegmentAnalysis segments;
};

TEST(SegmentsTable, EachSegmentHasARowPerRunThenEachRunsLapAndTheBestOfEveryRun)
{
    const SegmentsFixture f(SegmentKind::Sectors);
    const AnalysisTable table = BuildSegmentsTable(f.selection, f.segments, '.');
    // The first nine of the eleven columns make up the compact table; the last two, laps and p,
    // are the details.
    EXPECT_EQ(Joined(table.header),
              "Run\tSector\tMean (s)\tStd dev (s)\tBest (s)\tTheoretical best (s)\t"
              "To reference (s) [95%]\tVerdict\tGains or loses most\tLaps\tp (Holm)");
    // Two segments by two runs give four rows, then come two Lap rows and one for every run, seven
    // in all.
    const std::vector<std::string> expected{
        "TIGHT \xc2\xb7 run 1\tS1\t10.250\t0.125\t10.000\t\treference\treference\t\t3\t-",
        "LOOSE \xc2\xb7 run 2\tS1\t10.000\t0.125\t9.500\t\t-0.250 [-0.375, -0.125]\tfaster\tgains most\t2\t< 0.001",
        "TIGHT \xc2\xb7 run 1\tS2\t10.250\t0.125\t10.000\t\treference\treference\t\t3\t-",
        "LOOSE \xc2\xb7 run 2\tS2\t10.750\t0.125\t10.750\t\t+0.500 [+0.250, +0.750]\tslower\tloses most\t2\t0.013",
        "TIGHT \xc2\xb7 run 1\tLap\t-\t-\t20.125\t20.000\t-\t\t\t3\t-",
        "LOOSE \xc2\xb7 run 2\tLap\t-\t-\t20.500\t20.250\t-\t\tgains most in S1, loses most in S2\t2\t-",
        "Every run\tLap\t-\t-\t-\t19.500\t-\t\tbest of S1 run 2, S2 run 1\t\t-",
    };
    ASSERT_EQ(table.rows.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(Joined(table.rows[row]), expected[row]) << "row " << row;
    // The last row belongs to no single run and carries 0, which is no run's number.
    EXPECT_EQ(table.runs, (std::vector<int>{1, 2, 1, 2, 1, 2, 0}));
    EXPECT_EQ(table.emphasised, (std::vector<bool>{false, false, false, false, false, false, true}));
    // Each run in its colour, by its place.
    EXPECT_EQ(table.runColours[1], RunColourOfPlace(1));
    // The index is the table row and the argument the run's place from 0: row 2 is run 1 again, in
    // the second segment.
    EXPECT_EQ(table.runColours[2], RunColourOfPlace(0));
    // The verdicts coloured as the statistics table colours them; none for the reference and the laps.
    EXPECT_EQ(table.verdictColumn, 7);
    // Rows 1 and 3 are run 2 in segments 1 and 2.
    EXPECT_EQ(table.verdictColours[1], VerdictColour(VerdictWord::Faster));
    EXPECT_EQ(table.verdictColours[3], VerdictColour(VerdictWord::Slower));
    EXPECT_FALSE(table.verdictColours[0].has_value());
    EXPECT_FALSE(table.verdictColours[4].has_value());
    // The laps and Holm's p are details.
    EXPECT_EQ(table.compactColumns, 9u);
}

TEST(SegmentsTable, TurnsAreNamedAsTurnsAndNumbersTakeTheGivenSeparator)
{
    SegmentsFixture f(SegmentKind::Turns);
    // A run without a figure in a segment shows dashes and no verdict colour.
    f.segments.runs[1].segments[1] = SegmentsFixture::Stat(2, 0, 0, VerdictWord::NotEnoughLaps);
    // `Stat` has put in 0, 0 and 0.125, and a 0 is still a figure. The fields must be emptied for
    // the cells to show a dash.
    f.segments.runs[1].segments[1].mean.reset();
    f.segments.runs[1].segments[1].sd.reset();
    f.segments.runs[1].segments[1].best.reset();
    // Otherwise the run would still be named as losing most in a segment where it has no figure.
    f.segments.runs[1].losesMost.reset();
    const AnalysisTable table = BuildSegmentsTable(f.selection, f.segments, ',');
    EXPECT_EQ(table.header[1], "Turn");
    ASSERT_EQ(table.rows.size(), 7u);
    // Only the decimal point changes. The comma and space between the two ends of the interval
    // stay, so they can still be told apart.
    EXPECT_EQ(
        Joined(table.rows[1]),
        "LOOSE \xc2\xb7 run 2\tT1\t10,000\t0,125\t9,500\t\t-0,250 [-0,375, -0,125]\tfaster\tgains most\t2\t< 0,001");
    // The verdict is still written out although there is nothing to compare.
    EXPECT_EQ(Joined(table.rows[3]), "LOOSE \xc2\xb7 run 2\tT2\t-\t-\t-\t\t-\tnot enough laps\t\t2\t-");
    EXPECT_EQ(table.rows[5][8], "gains most in T1");
    EXPECT_EQ(table.rows[6][8], "best of T1 run 2, T2 run 1");
}

TEST(SegmentsTable, NoRunsNoRows)
{
    SegmentsFixture f(SegmentKind::Sectors);
    // The selection keeps its two runs, so this shows that rows come from the analysis. The
    // closing row for every run goes too, while the header stays complete.
    f.segments.runs.clear();
    f.segments.theoreticalBest.reset();
    f.segments.theoreticalBestRuns.clear();
    const AnalysisTable table = BuildSegmentsTable(f.selection, f.segments, '.');
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.header.size(), 11u);
}

}  // namespace
}  // namespace kestrion
