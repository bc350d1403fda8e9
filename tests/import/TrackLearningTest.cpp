/*
 * Checks how a track that the program does not know is learned from a replay and added to the
 * track table. The path runs from positions to EstimateLapUnits, which measures the lap length at
 * the crossings of the line, through LearnTrackFromReplay, which feeds it from a file, and the
 * parsers for typed input to TrackEntryText and AppendTrackEntry, which write the entry that
 * FindTrackConstants later looks up. Most replays are simulated from a SpeedProfile, so the true
 * lap units are known. Input that cannot be used is expected to end in an empty optional or a
 * Refusal, and file trouble in an IoError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "TempDir.h"
#include "import/Refusal.h"
#include "import/TrackLearning.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

using testing::PositionsFromProfile;
using testing::SpeedProfile;

// Indexes i where the car crosses the line between positions[i] and positions[i + 1].
std::vector<std::size_t> Crossings(const std::vector<std::uint32_t>& positions)
{
    std::vector<std::size_t> at;
    // A fall of more than 1000 units is taken as the line; smaller falls are roll-backs. The 1000
    // is added on the left because the positions are unsigned and a subtraction could wrap round.
    for (std::size_t i = 0; i + 1 < positions.size(); ++i)
        if (positions[i + 1] + 1000 < positions[i])
            at.push_back(i);
    return at;
}

// The target: within a twentieth of a percent of the true units.
void ExpectWithinTarget(const LapUnitsEstimate& estimate, std::int32_t trueUnits)
{
    // Reading an empty optional would be undefined, so the helper stops here. The assertion
    // returns from the helper only, and the calling test goes on.
    ASSERT_TRUE(estimate.lapUnits.has_value());
    const auto error = std::abs(static_cast<double>(*estimate.lapUnits - trueUnits));
    // For 188546 units the limit is 94 units, less than a quarter of a step at 180 mph (about 408
    // units).
    EXPECT_LE(error, 0.0005 * trueUnits) << "estimate " << *estimate.lapUnits << ", true " << trueUnits;
}

struct AccuracyCase {
    const char* name;
    std::int32_t lapUnits;
    double trackLengthFeet;
    // One speed for each lap driven. Each lap ends in a crossing, so the size is also the number
    // of crossings expected.
    std::vector<double> lapSpeedsMph;
    // Where the car starts, as a part of a lap. The cases vary it so that the samples fall at
    // different distances from the line.
    double startFraction;
};

TEST(EstimateLapUnits, IsWithinTheTargetAtRacingSpeedsOnReplaysOfTwoLapsOrMore)
{
    // At these speeds one step is 0.1% to 0.5% of a lap: taking the last position before the line
    // for the lap's end would miss the target.
    const AccuracyCase cases[] = {
        {"mile oval, 60 mph", 188546, 8131.2, {60, 61}, 0.0},
        {"mile oval, 120 mph", 188546, 8131.2, {120, 118, 121}, 0.3},
        {"mile oval, 180 mph", 188546, 8131.2, {181, 183}, 0.62},
        {"mile oval, 220 mph", 188546, 8131.2, {219.5, 221, 220.2}, 0.9},
        {"half-mile, 95 mph", 61234, 2640, {95, 96}, 0.5},
        {"superspeedway, 200 mph", 250007, 14080, {198, 201.5}, 0.1},
        {"road course, 110 mph", 300001, 12936, {108, 111, 109}, 0.77},
        {"ten laps, tyres fading", 188546, 8131.2, {150, 178, 177.4, 176.9, 176, 175.2, 175, 174.1, 173.5, 172}, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedProfile profile;
        profile.lapUnits = c.lapUnits;
        profile.trackLengthFeet = c.trackLengthFeet;
        profile.lapSpeedsMph = c.lapSpeedsMph;
        profile.startFraction = c.startFraction;
        const LapUnitsEstimate estimate = EstimateLapUnits(PositionsFromProfile(profile));
        EXPECT_EQ(estimate.crossingsSeen, c.lapSpeedsMph.size());
        // The speed hardly changes across the line in these profiles, even in the fading run after
        // its first lap, so no crossing may be set aside.
        EXPECT_EQ(estimate.crossingsUsed, c.lapSpeedsMph.size());
        ExpectWithinTarget(estimate, c.lapUnits);
    }
}

// Three laps at 180 mph on a mile oval (one step is about 408 units), changed by each case.
struct RobustnessCase {
    const char* name;
    // A function instead of a list, so the positions are built inside the loop, after the case's
    // name has been put on the trace.
    std::function<std::vector<std::uint32_t>()> positions;
    // Crossings recognised as such, including those that cannot be measured.
    std::size_t seen;
    // Crossings that went into the median.
    std::size_t used;
};

SpeedProfile ThreeLaps()
{
    // The speeds are nearly equal, so the crossings that a case leaves alone stay measurable.
    // lapUnits keeps the profile's default, which the cases take to be 188546.
    SpeedProfile profile;
    profile.lapSpeedsMph = {180, 181, 180.5};
    profile.startFraction = 0.4;
    return profile;
}

std::vector<std::uint32_t> ThreeLapsChanged(const std::function<void(std::vector<std::uint32_t>&, std::size_t)>& change)
{
    auto positions = PositionsFromProfile(ThreeLaps());
    // The change is made at the second of three crossings, where i is the last sample before the
    // line and i + 1 the first after it. The first and third crossing stay whole and still give a
    // result.
    change(positions, Crossings(positions).at(1));
    return positions;
}

TEST(EstimateLapUnits, SetsAsideCrossingsThatCannotBeMeasuredAndTakesTheMedian)
{
    // A crossing is measured with the step before the line and the step after it, so each case
    // spoils one of the two, or makes them disagree. The third number is how many crossings are
    // seen, the fourth how many are used.
    const RobustnessCase cases[] = {
        {"standstill just before the line",
         [] {
             // The index is found in the undisturbed run and then used for the standstill. The car
             // halts on its last sample before the line, so the step before the crossing is 0 and
             // says nothing about its speed.
             auto profile = ThreeLaps();
             profile.standstills = {{Crossings(PositionsFromProfile(profile)).at(1), 40}};
             return PositionsFromProfile(profile);
         },
         3, 2},
        {"standstill just after the line",
         [] {
             // One sample further on, the halt is at the first position after the line, and now
             // the step after the crossing is 0.
             auto profile = ThreeLaps();
             profile.standstills = {{Crossings(PositionsFromProfile(profile)).at(1) + 1, 40}};
             return PositionsFromProfile(profile);
         },
         3, 2},
        {"roll-back before the line",
         [] { return ThreeLapsChanged([](auto& p, std::size_t i) { p[i - 1] = p[i] + 40; }); }, 3, 2},
        {"roll-back after the line",
         [] { return ThreeLapsChanged([](auto& p, std::size_t i) { p[i + 2] = p[i + 1] / 2; }); }, 3, 2},
        {"roll-back over the line and across it again",
         [] {
             // The new sample, 100 units before the line, follows the first one after it. The car
             // thus crosses, is back before the line and crosses again: one crossing more is seen,
             // 4 in place of 3, and neither of the two has usable steps on both sides.
             return ThreeLapsChanged([](auto& p, std::size_t i) {
                 p.insert(p.begin() + static_cast<std::ptrdiff_t>(i) + 2, 188546 - 100);
             });
         },
         4, 2},
        {"crossing between the first two samples",
         [] {
             // The car starts 100 units before the line, and the first step of about 408 units
             // takes it across. There is no earlier sample, so the step before the line is
             // unknown.
             auto profile = ThreeLaps();
             profile.startFraction = 1.0 - 100.0 / 188546;
             return PositionsFromProfile(profile);
         },
         3, 2},
        {"crossing between the last two samples",
         [] {
             // One sample after the last line leaves no second one from which to measure the step
             // after it.
             auto profile = ThreeLaps();
             profile.samplesAfterLastLap = 1;
             return PositionsFromProfile(profile);
         },
         3, 2},
        {"sharp change of speed across the line",
         [] {
             // One step is about 408 units at 180 mph and 136 at 60 mph. Where the two meet, the
             // mean of the steps does not tell how far the car went across the line, so the first
             // two of the four crossings drop out.
             auto profile = ThreeLaps();
             profile.lapSpeedsMph = {180, 60, 180, 181};
             return PositionsFromProfile(profile);
         },
         4, 2},
        {"one record missing after the line",
         [] {
             // Without sample i + 1 the car seems to go further past the line than one step could
             // take it, which gives the gap away.
             return ThreeLapsChanged(
                 [](auto& p, std::size_t i) { p.erase(p.begin() + static_cast<std::ptrdiff_t>(i) + 1); });
         },
         3, 2},
        // The last record before one line is missing: that crossing passes every check but is a
        // whole step short. Three crossings averaged would be 0.07% off; their median is not.
        {"one record missing before the line",
         [] {
             // The lost step of about 408 units would move a mean of three by 408 / 3 = 136 units,
             // more than the 94 allowed. The median takes the middle value and is not moved by a
             // single short one.
             return ThreeLapsChanged(
                 [](auto& p, std::size_t i) { p.erase(p.begin() + static_cast<std::ptrdiff_t>(i)); });
         },
         3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LapUnitsEstimate estimate = EstimateLapUnits(c.positions());
        EXPECT_EQ(estimate.crossingsSeen, c.seen);
        EXPECT_EQ(estimate.crossingsUsed, c.used);
        ExpectWithinTarget(estimate, 188546);
    }
}

TEST(EstimateLapUnits, GivesNothingWithoutAMeasurableCrossing)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> positions;
        std::size_t seen;
    };
    // The fall from 900 to 50 counts as a crossing although it is below the 1000 units used by
    // Crossings, while falls of 50 and 20 do not count. Such a crossing is seen but not used when
    // it lacks a sample on one side or the step beside it is 0.
    const Case cases[] = {
        {"no positions", {}, 0},
        {"one position", {500}, 0},
        {"never falls", {0, 100, 200, 300, 400}, 0},
        {"only roll-backs", {100, 200, 300, 250, 260, 240, 300}, 0},
        {"crossing at the end", {100, 500, 900, 50}, 1},
        {"crossing at the start", {900, 50, 450, 850}, 1},
        {"crossing at a standstill", {500, 900, 900, 50, 450, 850}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LapUnitsEstimate estimate = EstimateLapUnits(c.positions);
        EXPECT_FALSE(estimate.lapUnits.has_value());
        EXPECT_EQ(estimate.crossingsSeen, c.seen);
        EXPECT_EQ(estimate.crossingsUsed, 0u);
    }
}

TEST(EstimateLapUnits, ACrossingGivesTheLastPositionPlusTheMeanStepMinusTheFirst)
{
    // 980 + (30 + 32) / 2 - 11 = 1000, 980 + (30 + 30) / 2 - 10 = 1000, 982 + (32 + 32) / 2 - 12 = 1002:
    // the median is 1000 (their mean would round to 1001).
    const std::vector<std::uint32_t> positions = {920, 950, 980, 11, 43, 73, 950, 980, 10, 40, 950, 982, 12, 44};
    // The line lies between 980 and 11, 980 and 10, and 982 and 12. The jumps from 73 and 40 up to
    // 950 stand for the rest of a lap and are no crossings, as the position rises.
    const LapUnitsEstimate estimate = EstimateLapUnits(positions);
    EXPECT_EQ(estimate.crossingsUsed, 3u);
    EXPECT_EQ(estimate.lapUnits, 1000);
}

class LearnTrack : public ::testing::Test {
protected:
    testing::TempDir dir;
};

TEST_F(LearnTrack, ReadsTheNameAndThePositionsInDrivingOrderFromTheReplay)
{
    SpeedProfile profile;
    profile.lapUnits = 123457;
    profile.trackLengthFeet = 5000;
    profile.lapSpeedsMph = {150, 152, 151};
    profile.startFraction = 0.25;
    testing::ReplaySpec replaySpec;
    // The zero bytes are dropped from the name and the byte 0xC9 is kept as it is, without a
    // change of encoding.
    replaySpec.trackBytes = {0xC9, 't', 0, 'o', 'i', 'l', 'e', 0};
    const auto positions = PositionsFromProfile(profile);
    // Record lengths from 9 to 58 bytes make the reader follow the length stored in the file.
    for (std::size_t i = 0; i < positions.size(); ++i)
        replaySpec.records.push_back({positions[i], static_cast<std::uint16_t>(9 + i % 50)});
    testing::WriteReplay(dir.File("r.RPL"), replaySpec);

    const LearnedTrack learned = LearnTrackFromReplay(dir.File("r.RPL"));
    EXPECT_EQ(learned.trackName, "\xC9toile");
    // The replay is walked from its last record to its first, so the positions have to be turned
    // round before the estimate. Equality with the estimate made from the original order shows
    // that they were.
    EXPECT_EQ(learned.lapUnits, EstimateLapUnits(positions).lapUnits);
    EXPECT_EQ(learned.crossingsUsed, 3u);
    EXPECT_NEAR(learned.lapUnits, 123457, 0.0005 * 123457);
}

TEST_F(LearnTrack, ReplaysThatCannotTeachTheTrackAreRefusedWithTheReason)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> positions;
        const char* reason;
    };
    // The refusal tells two situations apart: no crossing at all, and crossings that were seen but
    // could not be measured.
    const Case cases[] = {
        {"no crossing", {0, 400, 800, 1200}, "never crosses the line"},
        {"one record", {77}, "never crosses the line"},
        {"crossing only at the end", {100, 500, 900, 50}, "None of the 1 crossings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteReplay(dir.File("r.RPL"), testing::ReplaySpec::Named("t", "d").WithPositions(c.positions));
        try {
            LearnTrackFromReplay(dir.File("r.RPL"));
            ADD_FAILURE() << "not refused";
        } catch (const Refusal& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(dir.File("r.RPL")), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened is an IoError and no Refusal, since nothing can be said about
    // its contents.
    EXPECT_THROW(LearnTrackFromReplay(dir.File("missing.RPL")), IoError);
}

TEST(TrackEntryInput, LapLengthsInFeetOrMiles)
{
    struct Case {
        const char* text;
        std::optional<Extended> feet;
    };
    // The limits of 1 foot and 1000 miles = 5280000 feet are included and apply after the
    // conversion: "0.5" is too short, but "0.5 mi" is 2640 feet. A decimal comma, a sign of minus,
    // another unit, "nan" and "inf" are refused as a whole instead of being read up to the first
    // odd character.
    const Case cases[] = {
        {"5280", 5280.0L},     {"8131.2", 8131.2L},      {" 2640\t", 2640.0L},       {"+1320", 1320.0L},
        {"1e3", 1000.0L},      {"1.54mi", 1.54L * 5280}, {"0.5 mi", 2640.0L},        {"2.5MI", 13200.0L},
        {"1", 1.0L},           {"1000mi", 5280000.0L},   {"", std::nullopt},         {"mi", std::nullopt},
        {"abc", std::nullopt}, {"1,54mi", std::nullopt}, {"8131,2", std::nullopt},   {"-5280", std::nullopt},
        {"0", std::nullopt},   {"0.5", std::nullopt},    {"1000.1mi", std::nullopt}, {"5280 ft", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt},    {"1.5 m i", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLapLength(c.text), c.feet);
    }
}

TEST(TrackEntryInput, LapUnitsAreWholeNumbersThatAPositionCanReach)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> units;
    };
    // Positions have 24 bits, 0 to 16777215, so a lap of 16777216 units is the longest whose
    // positions can all be stored. "99999999999" does not fit in 32 bits and must be refused, not
    // wrapped into range.
    const Case cases[] = {
        {"188546", 188546}, {" 61234 ", 61234}, {"1", 1}, {"16777216", 16777216}, {"16777217", {}},    {"0", {}},
        {"-5", {}},         {"1.5", {}},        {"", {}}, {"12abc", {}},          {"99999999999", {}}, {"1 2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLapUnits(c.text), c.units);
    }
}

TEST(TrackEntryText, IsANameLineWithARemarkThenTheUnitsThenTheFeet)
{
    struct Case {
        const char* name;
        TrackEntry entry;
        std::string text;
    };
    // The feet are rounded to six decimals without trailing zeros: 1.54 x 5280 is written as
    // 8131.2 and 2640.123456789 as 2640.123457. The path is cut to the file name, and CR, LF and
    // 0x7F in it become question marks, because a line end there would push the units and the feet
    // out of their lines.
    const Case cases[] = {
        {"typed in feet",
         {"kestrel", 188546, 8131.2L, "/home/ann/replays/run 1.RPL", "2024-05-01"},
         "kestrel    learned from \"run 1.RPL\" on 2024-05-01\r\n188546\r\n8131.2\r\n"},
        {"typed in miles",
         {"atl", 188546, 1.54L * 5280, "a.RPL", "2024-05-01"},
         "atl    learned from \"a.RPL\" on 2024-05-01\r\n188546\r\n8131.2\r\n"},
        {"whole feet",
         {"t", 1000, 5280.0L, "a.RPL", "2024-12-31"},
         "t    learned from \"a.RPL\" on 2024-12-31\r\n1000\r\n5280\r\n"},
        {"six decimals at most",
         {"t", 1000, 2640.123456789L, "a.RPL", "2024-12-31"},
         "t    learned from \"a.RPL\" on 2024-12-31\r\n1000\r\n2640.123457\r\n"},
        {"line ends in the replay's name",
         {"\xE9t\xE9", 5, 1.0L, "/r/a\r\nb\x7F.RPL", "2024-12-31"},
         "\xE9t\xE9    learned from \"a??b?.RPL\" on 2024-12-31\r\n5\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackEntryText(c.entry), c.text);
    }
    // The table is read by lines, so a name with CR or LF would break its entry apart, and an
    // empty name could not be looked up. Such a name is refused, not repaired, as a changed name
    // would no longer match the replay.
    for (const char* name : {"", "a\rb", "ab\n"}) {
        EXPECT_FALSE(CanHaveTrackEntry(name));
        EXPECT_THROW(TrackEntryText({name, 1000, 5280.0L, "a.RPL", "2024-12-31"}), Refusal) << name;
    }
    EXPECT_TRUE(CanHaveTrackEntry("a b\t\xFF"));
}

TEST(TrackEntryText, TodayIsAnIsoDate)
{
    const std::string today = TodayText();
    ASSERT_EQ(today.size(), 10u) << today;
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today[7], '-');
    // Four-digit years sort as text in the same order as numbers, so a string comparison is
    // enough.
    EXPECT_GE(today.substr(0, 4), "2024");
}

class AppendEntry : public ::testing::Test {
protected:
    std::string Table() const { return dir.File("TrackDat.Dat"); }
    std::string TableText() const { return dir.ReadText("TrackDat.Dat"); }
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        // The iterator gives no fixed order, so the result suits comparisons with a single
        // expected name.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        return names;
    }

    testing::TempDir dir;
};

// Built before main runs and shared by the tests below. The replay's name contains "dover" and
// "atl" on purpose, so that the remark holds the names of two other tracks.
const std::string kEntry = TrackEntryText({"\xC9toile", 123457, 5000.5L, "dover-vs-atl.RPL", "2024-05-01"});

TEST_F(AppendEntry, KeepsEveryByteAndTheNewEntryIsFoundByTheLookup)
{
    // The text has a heading, a blank line and a remark behind a number, and its last line is left
    // open so that each case can choose the ending.
    const std::string listed = "Track table\r\n\r\natl  Atlanta\r\n188546\r\n8131.2 remark\r\ndover\r\n1000\r\n5280";
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nothing: no table yet
        // Needed when the last line is open; without it the new name would be joined to the old
        // last line. A lone CR or LF counts as an end, blanks do not, and an empty or missing
        // table needs nothing.
        std::string lineEnd;                // put between the table and the entry
    };
    const Case cases[] = {
        {"last line ended by CR LF", listed + "\r\n", ""},
        {"last line ended by LF", listed + "\n", ""},
        {"last line ended by CR", listed + "\r", ""},
        {"last line without an end", listed, "\r\n"},
        {"Latin-1 bytes and a blank last line", "\xE9t\xE9\r\n  \t", "\r\n"},
        {"empty table", "", ""},
        {"no table", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the table of the previous case, so that the last case really starts without one;
        // removing a file that is not there is no error.
        std::filesystem::remove(Table());
        if (c.before)
            dir.Write("TrackDat.Dat", *c.before);

        AppendTrackEntry(Table(), "\xC9toile", kEntry);

        const std::string after = TableText();
        EXPECT_EQ(after, c.before.value_or("") + c.lineEnd + kEntry);
        EXPECT_EQ(FilesInDir(), std::vector<std::string>{"TrackDat.Dat"}) << "no temporary file is left";
        // The round trip through the lookup shows that the written entry can be read again,
        // including the Latin-1 name and the half foot.
        const TrackConstants learned = FindTrackConstants(after, "\xC9toile", Table());
        EXPECT_EQ(learned.lapUnits, 123457);
        EXPECT_EQ(learned.trackLength, Real::FromExtended(5000.5L));
        if (c.before == listed + "\r\n") {
            // The remark names "dover" and "atl", whose own entries stand earlier and still win.
            EXPECT_EQ(FindTrackConstants(after, "dover", Table()).lapUnits, 1000);
            EXPECT_EQ(FindTrackConstants(after, "atl", Table()).lapUnits, 188546);
        }
    }
}

TEST_F(AppendEntry, ATrackThatALineAlreadyContainsIsRefusedAndTheTableKept)
{
    // The second entry's remark names a replay that holds the name looked up.
    const std::string table =
        "atl  Atlanta\r\n188546\r\n8131.2\r\nt2    learned from \"\xC9toile.RPL\" on 2024-05-01\r\n5\r\n1\r\n";
    dir.Write("TrackDat.Dat", table);
    // The lookup takes the first line that contains the name, so an entry added behind such a line
    // would not be found. For the second name that line is a remark, and the lookup would return
    // that entry's 5 units and 1 foot.
    for (const auto& [name, line] : {std::pair{"atl", "line 1"}, std::pair{"\xC9toile", "line 4"}}) {
        SCOPED_TRACE(name);
        try {
            AppendTrackEntry(Table(), name, kEntry);
            ADD_FAILURE() << "not refused";
        } catch (const Refusal& e) {
            EXPECT_NE(std::string(e.what()).find(line), std::string::npos) << e.what();
        }
        EXPECT_EQ(TableText(), table);
    }
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"TrackDat.Dat"});
}

TEST_F(AppendEntry, KeepsThePermissionsAndALinkToTheTable)
{
    std::filesystem::create_directory(dir.File("shared"));
    dir.Write("shared/tracks.txt", "atl\r\n188546\r\n8131.2\r\n");
    // Under the common umask of 022 a newly created file would get 0640 in no case but 0644, so a
    // table replaced without its permissions shows up below.
    ASSERT_EQ(::chmod(dir.File("shared/tracks.txt").c_str(), 0640), 0);
    std::filesystem::create_symlink(dir.File("shared/tracks.txt"), Table());

    AppendTrackEntry(Table(), "\xC9toile", kEntry);

    EXPECT_TRUE(std::filesystem::is_symlink(Table()));
    // The text is read through the real path: the entry has to reach the file behind the link, and
    // the link must not be replaced by a file of its own.
    EXPECT_EQ(dir.ReadText("shared/tracks.txt"), "atl\r\n188546\r\n8131.2\r\n" + kEntry);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("shared/tracks.txt").c_str(), &info), 0);
    // The mask removes the file type, which st_mode holds in its upper bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(AppendEntry, AFolderThatDoesNotExistIsAnErrorNamingTheTable)
{
    try {
        AppendTrackEntry(dir.File("missing/TrackDat.Dat"), "t", kEntry);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("missing/TrackDat.Dat")), std::string::npos) << e.what();
    }
    // The folder is not created on the way, so a mistyped path does not leave a new table in an
    // unexpected place.
    EXPECT_FALSE(dir.Exists("missing"));
}

}  // namespace
}  // namespace kestrion
