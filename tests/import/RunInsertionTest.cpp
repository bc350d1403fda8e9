/*
 * Checks the two steps that follow the speed calculation: AddRunFromSpeeds stores the speeds from
 * speed.dat as a new run of the lap data, and FindSpeedRange derives the highest speed and the
 * shortest lap time from the stored runs. The RunInsertion fixture writes speed.dat and calls the
 * insertion; a successful call consumes the file, a refused or failed one leaves it. The
 * SpeedRange fixture fills the record by hand and needs no files. Many tests compare whole lap
 * file images, so that a change to an unrelated byte shows as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "import/RunInsertion.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// Expected values go through the same rounding to a 6-byte Real as the stored ones, so they can be
// compared for equality.
Real R(Extended value)
{
    return Real::FromExtended(value);
}

// A program directory with an empty record and a speed work file to be written.
class RunInsertion : public ::testing::Test {
protected:
    RunInsertion() : lapData(std::make_unique<TLapData>())
    {
        ClearLapData(*lapData);
        state.ProgramDir = dir.Path();
        track.Assign("atlanta");
    }

    void WriteSpeeds(const std::vector<Real>& speeds) const
    {
        // The file is nothing but 6-byte Reals in lap order, without a header or a count; the
        // number of laps follows from its size.
        std::string bytes;
        for (const auto& s : speeds)
            bytes.append(s.bytes.begin(), s.bytes.end());
        dir.Write("speed.dat", bytes);
    }

    // A successful insertion deletes speed.dat, so WriteSpeeds has to come before each call. The
    // result is false when the record is full; file errors leave as exceptions.
    bool Add(const std::string& driver = "Driver")
    {
        bool runAdded = false;
        AddRunFromSpeeds(track, *lapData, dir.File("speed.dat"), driver, runAdded, state, prompts);
        return runAdded;
    }

    // Adds runs of one lap each until the record holds count runs.
    void FillRuns(int count)
    {
        // The start is read once from RunCount, and each Add raises the count by one, so a partly
        // filled record is topped up: with one run present, FillRuns(10) adds runs 2 to 10. A
        // failed assertion leaves this helper but not the test that called it.
        for (int run = lapData->RunCount + 1; run <= count; ++run) {
            WriteSpeeds({R(100 + run)});
            ASSERT_TRUE(Add("Driver " + std::to_string(run)));
        }
    }

    testing::TempDir dir;
    ProgramState state;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TLapData> lapData;
    ShortString<8> track;
};

TEST_F(RunInsertion, RealsBecomeLapsByteForByte)
{
    // The second Real has exponent 0 and other bytes set: it is copied as it stands, not read.
    const Real odd = Real::FromBytes({0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
    WriteSpeeds({R(161.99999999976717L), odd, R(-3.5L)});
    track.Assign("michigan");
    // This name fills all 15 characters of the field, so the shorter name stored next shows which
    // bytes are overwritten.
    lapData->Driver(1).Assign("Fifteen letters");
    ASSERT_TRUE(Add("Dale"));

    const auto image = LapFileImage(*lapData);
    // Speeds start at byte 318 of the image, ordered by lap and then by run. One lap takes 10 runs
    // x 6 bytes = 60 bytes, so lap 2 of run 1 is at 318 + 60 and ends before 318 + 66.
    const std::vector<std::uint8_t> lap2(image.begin() + 318 + 60, image.begin() + 318 + 66);
    EXPECT_EQ(lap2, std::vector<std::uint8_t>(odd.bytes.begin(), odd.bytes.end()));
    EXPECT_EQ(lapData->Speed(1, 1), R(161.99999999976717L));
    EXPECT_EQ(lapData->Speed(3, 1), R(-3.5L));
    EXPECT_EQ(lapData->RunCount, 1);
    EXPECT_EQ(lapData->Laps(1), 3);
    EXPECT_EQ(lapData->TrackName.Str(), "michigan") << "8 characters stored whole";
    EXPECT_EQ(lapData->Driver(1).Str(), "Dale");
    EXPECT_EQ(std::string(lapData->Driver(1).chars.data(), 15), "Daleeen letters") << "older bytes stay";
    EXPECT_EQ(lapData->Status, kStatusEmpty) << "the driver sets Status, not the insertion";
    EXPECT_FALSE(dir.Exists("speed.dat"));
    EXPECT_TRUE(prompts.History().empty());
}

TEST_F(RunInsertion, EmptySpeedFileAddsARunWithoutLaps)
{
    // A file of no bytes is a valid run of 0 laps, whereas a missing file is an error.
    WriteSpeeds({});
    EXPECT_TRUE(Add("Rusty"));
    EXPECT_EQ(lapData->RunCount, 1);
    EXPECT_EQ(lapData->Laps(1), 0);
    EXPECT_EQ(lapData->Driver(1).Str(), "Rusty");
    EXPECT_FALSE(dir.Exists("speed.dat"));
}

TEST_F(RunInsertion, NextRunChangesOnlyItsOwnFields)
{
    FillRuns(1);
    lapData->Speed(5, 2) = R(77);  // left over in the new run's slot, above its laps
    // A copy with the new run's fields set by hand is compared as a whole image. That also proves
    // that the 77 above the new laps stays, since the insertion writes just the laps it read.
    auto expected = std::make_unique<TLapData>(*lapData);
    expected->RunCount = 2;
    expected->Laps(2) = 2;
    expected->Speed(1, 2) = R(1);
    expected->Speed(2, 2) = R(2);
    expected->Driver(2).Assign("Kyle Petty, the");

    WriteSpeeds({R(1), R(2)});
    ASSERT_TRUE(Add("Kyle Petty, the twentieth"));
    EXPECT_EQ(lapData->Driver(2).Str(), "Kyle Petty, the") << "cut to 15 characters";
    EXPECT_EQ(LapFileImage(*lapData), LapFileImage(*expected));
}

TEST_F(RunInsertion, FullRecordRefusesAndKeepsTheSpeedFile)
{
    FillRuns(10);
    lapData->Status = kStatusSaved;
    const auto before = LapFileImage(*lapData);
    WriteSpeeds({R(150)});
    track.Assign("dover");

    EXPECT_FALSE(Add());
    EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Data File Full: This Lap Data File is Full !\nThe lap data "
                                                           "holds 10 runs, the most one lap file can; delete a run, or "
                                                           "start a new lap file."});
    EXPECT_TRUE(dir.Exists("speed.dat"));
    EXPECT_EQ(lapData->TrackName.Str(), "dover") << "the track name is copied before the check";
    // The refusal leaves "dover" in the record, so the old name is put back before the comparison.
    // It covers the five letters that were overwritten, and the image is again the one from
    // before.
    lapData->TrackName.Assign("atlanta");
    EXPECT_EQ(LapFileImage(*lapData), before);
}

TEST_F(RunInsertion, OnlyTheFirst200LapsAreKept)
{
    struct Case {
        std::size_t reals;
        std::uint8_t laps;
        bool told;
    };
    // 200 laps just fit and bring no message; 201 is the first count that is cut, and the user is
    // told.
    const Case cases[] = {{200, 200, false}, {201, 200, true}, {250, 200, true}};
    for (const auto& c : cases) {
        // Clearing the record makes the new run number 1 again in each case.
        ClearLapData(*lapData);
        testing::ScriptedPrompts fresh;
        prompts = fresh;
        std::vector<Real> speeds;
        for (std::size_t lap = 1; lap <= c.reals; ++lap)
            speeds.push_back(R(static_cast<Extended>(lap)));
        WriteSpeeds(speeds);

        ASSERT_TRUE(Add()) << c.reals;
        EXPECT_EQ(lapData->Laps(1), c.laps) << c.reals;
        EXPECT_EQ(lapData->Speed(1, 1), R(1)) << c.reals;
        // Lap n was given the speed n, so 200 in lap 200 shows that the first laps are kept,
        // unshifted.
        EXPECT_EQ(lapData->Speed(200, 1), R(200)) << c.reals;
        EXPECT_FALSE(dir.Exists("speed.dat"));
        if (!c.told) {
            EXPECT_TRUE(prompts.Messages().empty());
            continue;
        }
        ASSERT_EQ(prompts.Messages().size(), 1u) << c.reals;
        const std::string message = prompts.Messages()[0];
        // With start position 0, rfind can match at the beginning only, so this tests for a
        // prefix.
        EXPECT_EQ(message.rfind("Kestrion: ", 0), 0u) << message;
        EXPECT_NE(message.find(std::to_string(c.reals) + " laps"), std::string::npos) << message;
        EXPECT_NE(message.find("first 200 laps were kept"), std::string::npos) << message;
    }
}

TEST_F(RunInsertion, DiagnosticsTraceEveryRealRead)
{
    state.DiagnosticsOn = true;
    WriteSpeeds({R(150), R(0), R(161.99999999976717L)});
    ASSERT_TRUE(Add());
    // Fourteen decimals and a four-digit exponent: 161.99999999976717 is cut to
    // 1.61999999999767E+0002.
    EXPECT_EQ(dir.ReadText("LapRun1.Txt"),
              " 1.50000000000000E+0002\r\n 0.00000000000000E+0000\r\n 1.61999999999767E+0002\r\n");

    FillRuns(10);
    WriteSpeeds({R(1)});
    EXPECT_FALSE(Add());
    EXPECT_EQ(dir.ReadText("LapRun1.Txt"), "") << "created anew, then the record is full";
}

TEST_F(RunInsertion, UnreadableSpeedFilesAreInputOutputErrors)
{
    EXPECT_THROW(Add(), IoError) << "no speed file";

    // Eight bytes are one whole Real and two bytes of a second. The insertion must fail rather
    // than store the first, and it keeps the file.
    dir.Write("speed.dat", std::string(8, '\x81'));
    try {
        Add();
        FAIL() << "a file that ends inside a Real";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("speed.dat")), std::string::npos) << e.what();
    }
    EXPECT_TRUE(dir.Exists("speed.dat"));
}

// A record with speed range inputs placed by hand; TrackLength 5280 feet.
class SpeedRange : public ::testing::Test {
protected:
    SpeedRange() : lapData(std::make_unique<TLapData>())
    {
        ClearLapData(*lapData);
        // 5280 feet are one mile, so a lap time in seconds is 3600 / mph: 180 mph gives 20 s.
        state.TrackLength = R(5280);
    }

    void SetRun(int run, const std::vector<Real>& laps)
    {
        // RunCount grows to cover the run and is not lowered, so runs may be set again in any
        // order. Speeds beyond a shorter new list stay in the record, above the lap count.
        lapData->RunCount = std::max(lapData->RunCount, run);
        lapData->Laps(run) = static_cast<std::uint8_t>(laps.size());
        for (std::size_t lap = 1; lap <= laps.size(); ++lap)
            lapData->Speed(static_cast<int>(lap), run) = laps[lap - 1];
    }

    std::unique_ptr<TLapData> lapData;
    ProgramState state;
};

TEST_F(SpeedRange, NoCountedLapGivesTheStartValues)
{
    const Real noLapTime = Real::FromBytes({0x91, 0x3B, 0xDF, 0xFF, 0x4F, 0x43});
    auto check = [&](const char* name) {
        // Both results get a wrong value first, so a FindSpeedRange that left them untouched would
        // be noticed.
        state.MaxSpeed = R(1);
        state.MinLapTime = R(1);
        FindSpeedRange(*lapData, state);
        EXPECT_EQ(state.MaxSpeed, Real{}) << name;
        EXPECT_EQ(state.MinLapTime, noLapTime) << name;
        EXPECT_EQ(state.MinLapTime.ToDouble(), 99999.99899995327) << name;
    };
    check("NoRuns");
    // The checks build on one another: the runs set here stay in the record for the later ones.
    // Lap 1 does not count towards the range, so 200 and 180 mph leave the start values.
    SetRun(1, {R(200)});
    SetRun(2, {});
    SetRun(3, {R(180)});
    check("SpeedsOnlyInLapOne");
    SetRun(4, {R(150), R(0), R(-60)});
    check("ZeroAndNegativeSpeedsAreLeftOut");
    // Run 4 has 3 laps and the record has 4 runs, so lap 4 of run 4 and lap 2 of run 5 both lie
    // outside the counts although they hold a speed.
    lapData->Speed(4, 4) = R(100);
    lapData->Speed(2, 5) = R(100);
    check("LapsAboveTheCountsAreLeftOut");
}

TEST_F(SpeedRange, LapTimesRoundOnceToAReal)
{
    struct Case {
        Extended speed;
        double seconds;
    };
    // 3600 / 54 is 66.666..., which a Real holds as 66.66666666662786; the other three times are
    // exact.
    const Case cases[] = {{60, 60.0}, {120, 30.0}, {180, 20.0}, {54, 66.66666666662786}};
    for (const auto& c : cases) {
        // The 1000 mph in lap 1 would win at once if that lap were counted.
        SetRun(1, {R(1000), R(c.speed)});
        FindSpeedRange(*lapData, state);
        EXPECT_EQ(state.MaxSpeed, R(c.speed));
        EXPECT_EQ(state.MinLapTime.ToDouble(), c.seconds) << c.speed << " mph";
    }
}

TEST_F(SpeedRange, HighestSpeedAndShortestTimeOverAllRuns)
{
    // Counted are 60 and 120 of run 1 and 54 and 180 of run 2. The higher 500 and 400 are first
    // laps, run 3 has nothing but a first lap, and -200 must give neither a speed nor a negative
    // time. That leaves 180 mph and 3600 / 180 = 20 s.
    SetRun(1, {R(500), R(60), R(0), R(120)});
    SetRun(2, {R(400), R(54), R(180), R(-200)});
    SetRun(3, {R(90)});
    FindSpeedRange(*lapData, state);
    EXPECT_EQ(state.MaxSpeed, R(180));
    EXPECT_EQ(state.MinLapTime, R(20));

    state.TrackLength = R(2640);
    FindSpeedRange(*lapData, state);
    EXPECT_EQ(state.MinLapTime, R(10)) << "lap times follow the track length";
}

TEST_F(SpeedRange, CountsOutsideTheRecordAreRefused)
{
    // The record has room for 10 runs, so a count of 11 would lead the search outside it.
    lapData->RunCount = 11;
    EXPECT_THROW(FindSpeedRange(*lapData, state), FormatError);
}

}  // namespace
}  // namespace kestrion
