/*
 * Checks the sentences VerdictHeadline builds, and the lap count from LapsToDrive, against
 * verdicts filled in by hand, so no lap times are fitted here. RunOf makes a run with its plain
 * verdict, and Adjusted adds the result at equal tyre age on top. The tests put such runs into a
 * RecordVerdict, store the setup names in a cleared TLapData under the same run numbers, and
 * compare the whole text exactly. A change of wording, rounding or punctuation in the headline
 * therefore has to be made in the expected strings too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/Headline.h"
#include "analysis/Verdict.h"
#include "lapdata/LapData.h"

namespace kestrion {
namespace {

// A run's verdict as the headline reads it.
RunVerdict RunOf(int run, VerdictWord word, int cleanLaps, std::optional<double> diff = {},
                 std::optional<int> lapsNeeded = {})
{
    // The adjusted verdict stays unset, which makes the headline use its plain wording, without
    // "at equal tyre age".
    RunVerdict v;
    v.run = run;
    v.verdict = word;
    v.cleanLaps = cleanLaps;
    // Run minus reference in seconds a lap, so a negative value is a faster run: -0.31 reads
    // "faster by 0.310 s".
    v.diff = diff;
    // Left empty, an inconclusive run reads "over 10000 laps a run would be needed" in place of a
    // number of laps.
    v.lapsNeeded = lapsNeeded;
    return v;
}

struct HeadlineCase {
    const char* name;
    std::vector<const char*> setups;  // run 1 first
    // Holds the reference's run number, empty when no run can serve, and then the runs in order.
    RecordVerdict verdict;
    // Changes only how the reference is introduced: set, it "is the reference"; empty, it "is the
    // fastest".
    std::optional<int> chosenReference;
    std::string headline;
};

// One case for each sentence the headline can say.
TEST(VerdictHeadline, SaysEachVerdictInOneSentenceNamingTheSetup)
{
    using enum VerdictWord;
    // The laps still to drive are those needed less the smaller clean lap count of the run and the
    // reference: 21 - min(8, 10) = 13 in the first case, 3 - min(2, 3) = 1 with the singular "lap"
    // further down. With 12 needed and 15 and 40 driven the count stops at 0 and does not go
    // negative.
    const HeadlineCase cases[] = {
        {"slower and inconclusive",
         {"BASELINE.STG", "LOOSE.STG", "TIGHT.STG"},
         {2, {RunOf(1, Inconclusive, 8, 0.04, 21), RunOf(2, Reference, 10), RunOf(3, Slower, 9, 0.2454)}},
         {},
         "LOOSE.STG (run 2) is the fastest. BASELINE.STG (run 1): inconclusive; about 13 more clean laps in "
         "each run would tell a 0.100 s gap. TIGHT.STG (run 3) is slower by 0.245 s a lap."},
        {"faster than a chosen reference",
         {"A.STG", "B.STG"},
         {1, {RunOf(1, Reference, 6), RunOf(2, Faster, 6, -0.31)}},
         1,
         "A.STG (run 1) is the reference. B.STG (run 2) is faster by 0.310 s a lap."},
        {"equivalent",
         {"A.STG", "B.STG"},
         {1, {RunOf(1, Reference, 6), RunOf(2, Equivalent, 30, 0.01)}},
         {},
         "A.STG (run 1) is the fastest. B.STG (run 2): equivalent, within 0.100 s a lap."},
        {"inconclusive with the laps already driven",
         {"A.STG", "B.STG"},
         {2, {RunOf(1, Inconclusive, 40, 0.02, 12), RunOf(2, Reference, 15)}},
         {},
         "B.STG (run 2) is the fastest. A.STG (run 1): inconclusive; about 0 more clean laps in each run would "
         "tell a 0.100 s gap."},
        {"inconclusive beyond any number of laps",
         {"A.STG", "B.STG"},
         {1, {RunOf(1, Reference, 3), RunOf(2, Inconclusive, 3, 0.5)}},
         {},
         "A.STG (run 1) is the fastest. B.STG (run 2): inconclusive; over 10000 laps a run would be needed to "
         "tell a 0.100 s gap."},
        {"not enough laps, one more lap to drive",
         {"A.STG", "B.STG", "C.STG"},
         {1, {RunOf(1, Reference, 3), RunOf(2, NotEnoughLaps, 1), RunOf(3, Inconclusive, 2, 0.1, 3)}},
         {},
         "A.STG (run 1) is the fastest. B.STG (run 2): not enough laps; a run needs 2 clean laps to be compared. "
         "C.STG (run 3): inconclusive; about 1 more clean lap in each run would tell a 0.100 s gap."},
        {"one run",
         {"A.STG"},
         {1, {RunOf(1, Reference, 5)}},
         {},
         "A.STG (run 1) is the only run: import a replay of another setup to compare."},
        {"no run with 2 clean laps",
         {"A.STG", "B.STG"},
         {{}, {RunOf(1, NotEnoughLaps, 1), RunOf(2, NotEnoughLaps, 0)}},
         {},
         "No run has 2 clean laps yet: drive more laps to compare the setups."},
        {"no runs", {}, {{}, {}}, {}, "No run yet: import a replay of each setup to compare them."},
        {"setups empty, shared and with control bytes",
         {"", "SAME.STG", "SAME.STG", "\x1B[2J.STG"},
         {1, {RunOf(1, Reference, 5), RunOf(2, Slower, 5, 0.1), RunOf(3, Slower, 5, 0.2), RunOf(4, Slower, 5, 0.3)}},
         {},
         "unnamed setup (run 1) is the fastest. SAME.STG (run 2) is slower by 0.100 s a lap. SAME.STG (run 3) is "
         "slower by 0.200 s a lap. \\x1B[2J.STG (run 4) is slower by 0.300 s a lap."},
    };
    for (const HeadlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_unique<TLapData>();
        ClearLapData(*data);
        // RunCount goes up before it is used as the index, so the first name lands in run 1,
        // matching the numbers given to RunOf. This relies on ClearLapData having emptied the
        // record.
        for (const char* setup : c.setups)
            data->Setup(++data->RunCount).Assign(setup);
        // Only the reference is set below, so the 0.100 s gap in the expected sentences goes with
        // the default settings.
        AnalysisSettings settings;
        settings.reference = c.chosenReference;
        EXPECT_EQ(VerdictHeadline(*data, c.verdict, settings), c.headline);
    }
}

// A run's verdict at equal tyre age as the headline reads it: the mean difference of the Welch
// verdict is the effect plus the drift part.
RunVerdict Adjusted(RunVerdict v, VerdictWord word, double diff, stats::Interval ci95, double lapGap, double driftPart)
{
    // The value must exist before the lines below reach into it. Fields not set here, such as the
    // shared laps, keep their defaults.
    v.adjusted = AdjustedVerdict{};
    v.adjusted->verdict = word;
    DriftFit& fit = v.adjusted->fit;
    fit.diff = diff;
    fit.ci95 = ci95;
    // Negative when the run's laps were fresher than the reference's: -8 reads "8 laps fresher".
    fit.lapGap = lapGap;
    fit.driftPart = driftPart;
    // For example 0.04 + (-0.33) = -0.29, the plain difference handed to RunOf in the first case
    // below.
    fit.rawDiff = diff + driftPart;
    return v;
}

TEST(VerdictHeadline, FollowsTheVerdictAtEqualTyreAgeAndNamesTheDriftWhenItExplainsTheGap)
{
    using enum VerdictWord;
    // Both verdicts say slower by 0.2 s, yet the sentence expected for this run gives neither:
    // once the shared laps are filled in, the differences at those laps replace the single figure.
    RunVerdict fading = Adjusted(RunOf(2, Slower, 8, 0.2), Slower, 0.2, {0.1, 0.3}, 0, 0);
    fading.adjusted->fit.firstSharedLap = LapDifference{3, -0.1, {-0.14, -0.06}};
    fading.adjusted->fit.lastSharedLap = LapDifference{9, 0.3, {0.25, 0.35}};
    // The drift sentence appears where the plain verdict names a gap, the adjusted word disagrees
    // and the drift has the gap's sign. A drift of +0.1 against a gap of -0.29 cannot explain it,
    // so that case reports only the adjusted result.
    const struct {
        const char* name;
        RunVerdict run;
        // Replaces the decimal point inside numbers only; the comma between the two ends of an
        // interval is the same either way.
        char separator;
        std::string sentence;  // the run's, after "A.STG (run 1) is the fastest. "
    } cases[] = {
        {"fresher tyres made it look faster",
         Adjusted(RunOf(2, Faster, 8, -0.29), Inconclusive, 0.04, {-0.06, 0.13}, -8, -0.33), '.',
         "B.STG (run 2) looks 0.290 s a lap faster, but its laps were 8 laps fresher on average; at equal tyre age "
         "the difference is +0.040 s [-0.060, +0.130]: inconclusive."},
        {"older tyres made it look slower, with a decimal comma",
         Adjusted(RunOf(2, Slower, 8, 0.15), Equivalent, 0.01, {-0.02, 0.04}, 2.5, 0.14), ',',
         "B.STG (run 2) looks 0,150 s a lap slower, but its laps were 2,5 laps older on average; at equal tyre age "
         "the difference is +0,010 s [-0,020, +0,040]: equivalent."},
        {"one lap fresher, and the verdict turns",
         Adjusted(RunOf(2, Faster, 8, -0.2), Slower, 0.1, {0.05, 0.15}, -1, -0.3), '.',
         "B.STG (run 2) looks 0.200 s a lap faster, but its laps were 1 lap fresher on average; at equal tyre age "
         "the difference is +0.100 s [+0.050, +0.150]: slower."},
        {"the drift works against the gap: no drift sentence",
         Adjusted(RunOf(2, Faster, 8, -0.29), Inconclusive, -0.39, {-0.9, 0.12}, 2, 0.1), '.',
         "B.STG (run 2): inconclusive at equal tyre age, -0.390 s [-0.900, +0.120]."},
        {"both verdicts agree: the adjusted one",
         Adjusted(RunOf(2, Slower, 9, 0.3), Slower, 0.2454, {0.1, 0.4}, -1, 0.05), '.',
         "B.STG (run 2) is slower by 0.245 s a lap at equal tyre age."},
        {"faster at equal tyre age", Adjusted(RunOf(2, Inconclusive, 9, -0.1, 30), Faster, -0.31, {-0.5, -0.1}, 3, 0.2),
         '.', "B.STG (run 2) is faster by 0.310 s a lap at equal tyre age."},
        {"equivalent at equal tyre age",
         Adjusted(RunOf(2, Equivalent, 30, 0.01), Equivalent, 0.02, {-0.03, 0.07}, 0, 0), '.',
         "B.STG (run 2): equivalent at equal tyre age, within 0.100 s a lap."},
        {"both inconclusive: the laps still to drive",
         Adjusted(RunOf(2, Inconclusive, 8, 0.04, 21), Inconclusive, 0.05, {-0.06, 0.16}, 0.5, -0.01), '.',
         "B.STG (run 2): inconclusive at equal tyre age, +0.050 s [-0.060, +0.160]; about 13 more clean laps in each "
         "run would tell a 0.100 s gap."},
        {"different fall-off: the difference where both runs have laps", fading, '.',
         "B.STG (run 2) and A.STG (run 1) fade differently: the difference is -0.100 s [-0.140, -0.060] at lap 3 "
         "and +0.300 s [+0.250, +0.350] at lap 9."},
    };
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    data->Setup(++data->RunCount).Assign("A.STG");
    data->Setup(++data->RunCount).Assign("B.STG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference's 10 clean laps exceed the 8 of the run that is inconclusive both ways, so
        // that run's 8 set the count: 21 - 8 = 13.
        const RecordVerdict verdict{1, {RunOf(1, VerdictWord::Reference, 10), c.run}};
        // Empty settings mean no chosen reference, which is why the common opening says "is the
        // fastest".
        EXPECT_EQ(VerdictHeadline(*data, verdict, {}, c.separator), "A.STG (run 1) is the fastest. " + c.sentence);
    }
}

TEST(VerdictHeadline, LapsToDriveOnlyForAnInconclusiveRun)
{
    // Here the reference has fewer clean laps than run 1, the opposite of the headline cases, so
    // the count must follow the reference.
    const RecordVerdict verdict{2,
                                {RunOf(1, VerdictWord::Inconclusive, 8, 0.04, 21), RunOf(2, VerdictWord::Reference, 5),
                                 RunOf(3, VerdictWord::Slower, 9, 0.3, 4)}};
    EXPECT_EQ(LapsToDrive(verdict, verdict.runs[0]), 16);  // 21 needed, the reference has driven 5
    EXPECT_EQ(LapsToDrive(verdict, verdict.runs[1]), std::nullopt);
    // This run carries a lapsNeeded of 4, so the empty result comes from its verdict word and not
    // from a missing number.
    EXPECT_EQ(LapsToDrive(verdict, verdict.runs[2]), std::nullopt);
}

}  // namespace
}  // namespace kestrion
