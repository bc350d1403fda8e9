#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ReplayWriter.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "import/ImportReplay.h"
#include "import/Refusal.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

using testing::ReplaySpec;

Real R(Extended value)
{
    return Real::FromExtended(value);
}

// "testoval" has 1000 units and 5280 feet a lap: a forward step of 1, 2 or 10 units is exactly 54,
// 108 or 540 mph, and so is the mean of a lap driven in steps of one size.
const char* const kTable =
    "Atlanta Motor Speedway: atlanta\r\n188546\r\n8131.2\r\n"
    "Test oval: testoval\r\n1000\r\n5280.0\r\n";

// A session on "testoval": lap k driven in steps of stepsPerLap[k] units from start, a few steps
// after the last crossing, and the car standing still for standFor records every standEvery
// records (0: never).
struct Session {
    std::vector<std::uint32_t> stepsPerLap;
    std::uint32_t start = 0;
    std::size_t standEvery = 0;
    std::size_t standFor = 0;

    std::vector<std::uint32_t> Positions() const
    {
        std::vector<std::uint32_t> out;
        std::uint32_t p = start;
        auto push = [&](std::uint32_t value) {
            out.push_back(value);
            if (standEvery != 0 && out.size() % standEvery == 0)
                out.insert(out.end(), standFor, value);
        };
        push(p);
        for (const std::uint32_t step : stepsPerLap) {
            for (bool crossed = false; !crossed;) {
                p += step;
                crossed = p >= 1000;
                p %= 1000;
                push(p);
            }
        }
        for (int i = 0; i < 3; ++i)
            push(p += 1);
        return out;
    }
};

// Records of the given positions with lengths that run through 9 to 9 + spread - 1.
ReplaySpec Replay(const std::string& track, const std::vector<std::uint32_t>& positions, std::uint16_t spread = 1)
{
    ReplaySpec replaySpec = ReplaySpec::Named(track, "Ward Burton");
    for (std::size_t i = 0; i < positions.size(); ++i)
        replaySpec.records.push_back({positions[i], static_cast<std::uint16_t>(9 + i * 7 % spread)});
    return replaySpec;
}

// A program directory with the track table and an empty record.
class ImportReplayTest : public ::testing::Test {
protected:
    ImportReplayTest() : lapData(std::make_unique<TLapData>())
    {
        ClearLapData(*lapData);
        state.ProgramDir = dir.Path();
        dir.Write("TrackDat.Dat", kTable);
    }

    bool Import(const ReplaySpec& replaySpec)
    {
        testing::WriteReplay(dir.File("run.RPL"), replaySpec);
        std::string fileName = dir.File("run.RPL");
        bool runAdded = true;  // the import sets it either way
        ImportReplay(fileName, trackName, *lapData, runAdded, driverName, state, prompts);
        return runAdded;
    }

    // The record expected after importing sessions of "testoval" into an empty record.
    static std::unique_ptr<TLapData> Expected(const std::vector<std::vector<std::uint32_t>>& stepsPerRun)
    {
        auto expected = std::make_unique<TLapData>();
        ClearLapData(*expected);
        expected->Status = kStatusChanged;
        expected->TrackName.Assign("testoval");
        for (const auto& steps : stepsPerRun) {
            const int run = ++expected->RunCount;
            expected->Driver(run).Assign(std::string("Ward Burton\0\0\0\0", 15));
            expected->Laps(run) = static_cast<std::uint8_t>(std::min<std::size_t>(steps.size(), kMaxLaps));
            for (int lap = 1; lap <= expected->Laps(run); ++lap)
                expected->Speed(lap, run) = R(54 * static_cast<Extended>(steps[static_cast<std::size_t>(lap - 1)]));
        }
        return expected;
    }

    testing::TempDir dir;
    ProgramState state;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TLapData> lapData;
    ShortString<8> trackName;
    std::string driverName;
};

TEST_F(ImportReplayTest, ReplaysBecomeRunsWithExactLapSpeeds)
{
    struct Case {
        const char* name;
        Session session;
        std::uint16_t recordSpread;
        double maxSpeed;
        double minLapTime;
    };
    const std::vector<std::uint32_t> manyLaps = [] {
        std::vector<std::uint32_t> steps;
        for (int lap = 0; lap < 150; ++lap)
            steps.push_back(lap % 3 == 0 ? 10u : lap % 3 == 1 ? 2u : 1u);
        return steps;
    }();
    const Case cases[] = {
        {"FromTheLine", {{10, 2, 1, 2}}, 1, 108, 33.33333333331393},
        // Lap 1 is the stretch up to the first crossing; it stays out of the speed range.
        {"MidLapStart", {{10, 1, 2}, 500}, 1, 108, 33.33333333331393},
        {"Standstills", {{2, 10, 1}, 333, 17, 40}, 1, 540, 6.666666666664241},
        {"ManyLapsVariedRecordLengths", {manyLaps, 7}, 240, 540, 6.666666666664241},
    };
    for (const auto& c : cases) {
        ClearLapData(*lapData);
        ASSERT_TRUE(Import(Replay("testoval", c.session.Positions(), c.recordSpread))) << c.name;
        const auto expected = Expected({c.session.stepsPerLap});
        EXPECT_EQ(LapFileImage(*lapData), LapFileImage(*expected)) << c.name;
        EXPECT_EQ(state.LapUnits, 1000) << c.name;
        EXPECT_EQ(state.TrackLength, R(5280)) << c.name;
        EXPECT_EQ(state.MaxSpeed.ToDouble(), c.maxSpeed) << c.name;
        EXPECT_EQ(state.MinLapTime.ToDouble(), c.minLapTime) << c.name;
        EXPECT_FALSE(dir.Exists("replytmp.dat")) << c.name;
        EXPECT_FALSE(dir.Exists("speed.dat")) << c.name;
        EXPECT_TRUE(prompts.History().empty()) << c.name;
    }
    for (const char* trace : {"GetReply.Txt", "Speed2.Txt", "LapRun1.Txt"})
        EXPECT_FALSE(dir.Exists(trace)) << "no trace without diagnostics";
}

TEST_F(ImportReplayTest, FirstImportIntoAnEmptyRecord)
{
    // A fast partial lap 1 and one slow lap: the range comes from lap 2 alone.
    ASSERT_TRUE(Import(Replay("testoval", Session{{10, 1}, 500}.Positions())));
    EXPECT_EQ(lapData->Status, kStatusChanged);
    EXPECT_EQ(lapData->RunCount, 1);
    EXPECT_EQ(trackName.Str(), "testoval");
    EXPECT_EQ(state.MaxSpeed, R(54));
    EXPECT_EQ(state.MinLapTime.ToDouble(), 66.66666666662786);
}

TEST_F(ImportReplayTest, SecondRunOfASavedRecord)
{
    ASSERT_TRUE(Import(Replay("testoval", Session{{1, 1}}.Positions())));
    lapData->Status = kStatusSaved;
    ASSERT_TRUE(Import(Replay("testoval", Session{{2, 10, 2}}.Positions())));
    EXPECT_EQ(LapFileImage(*lapData), LapFileImage(*Expected({{1, 1}, {2, 10, 2}})));
    EXPECT_EQ(state.MaxSpeed, R(540));
}

TEST_F(ImportReplayTest, RealisticSessionOnTheDefaultTrack)
{
    testing::SpeedProfile profile;
    profile.lapSpeedsMph = {150.0, 172.5, 171.25, 0.5, 168.0, 174.0};
    profile.startFraction = 0.3;
    profile.standstills = {{100, 30}, {5000, 450}};
    const auto positions = testing::PositionsFromProfile(profile);

    ASSERT_TRUE(Import(Replay("atlanta", positions, 120)));
    EXPECT_EQ(state.LapUnits, 188546);
    ASSERT_EQ(lapData->Laps(1), profile.lapSpeedsMph.size());
    for (std::size_t lap = 1; lap <= profile.lapSpeedsMph.size(); ++lap) {
        const double mph = lapData->Speed(static_cast<int>(lap), 1).ToDouble();
        EXPECT_NEAR(mph, profile.lapSpeedsMph[lap - 1], 0.001 * profile.lapSpeedsMph[lap - 1]) << "lap " << lap;
    }
    EXPECT_EQ(state.MaxSpeed, lapData->Speed(6, 1));
}

// Laps that slow into corners keep the lap speeds of the profile as the import measures them,
// also when each lap takes the corners a little differently. The step across the line, which no lap
// counts, goes at the top speed here, well above the laps' mean; where the line falls between two
// samples moves each lap's speed a little, but not their mean over the laps.
TEST_F(ImportReplayTest, SessionThroughCornersKeepsItsLapSpeeds)
{
    testing::SpeedProfile profile;
    profile.lapSpeedsMph = {150.0};
    for (int lap = 2; lap <= 16; ++lap)
        profile.lapSpeedsMph.push_back(170.0 + lap % 3 - 0.3 * (lap % 5));
    profile.startFraction = 0.3;
    profile.standstills = {{100, 30}};
    profile.corners = {{0.25, 0.3, 0.06, 0.06}, {0.5, 0.25, 0.05, 0.05}, {0.75, 0.3, 0.06, 0.06}};
    std::vector<std::vector<double>> varied;
    for (std::size_t lap = 0; lap < profile.lapSpeedsMph.size(); ++lap)
        varied.push_back({1.0 + 0.1 * static_cast<double>(lap % 3) - 0.1, 1.0 - 0.08 * static_cast<double>(lap % 2),
                          0.9 + 0.05 * static_cast<double>(lap % 4)});
    for (const auto& [name, factors] :
         {std::pair{"the same corners every lap", std::vector<std::vector<double>>{}}, std::pair{"varied", varied}}) {
        profile.lapDepthFactors = factors;
        ClearLapData(*lapData);
        ASSERT_TRUE(Import(Replay("atlanta", testing::PositionsFromProfile(profile), 120))) << name;
        ASSERT_EQ(lapData->Laps(1), profile.lapSpeedsMph.size()) << name;
        double sumOff = 0;
        for (std::size_t lap = 1; lap <= profile.lapSpeedsMph.size(); ++lap) {
            const double off = lapData->Speed(static_cast<int>(lap), 1).ToDouble() - profile.lapSpeedsMph[lap - 1];
            EXPECT_LT(std::abs(off), 0.1) << name << ", lap " << lap;
            if (lap >= 2)
                sumOff += off;
        }
        EXPECT_LT(std::abs(sumOff / static_cast<double>(profile.lapSpeedsMph.size() - 1)), 0.01) << name;
    }
}

// A lap that takes a corner deeper spends longer in that half of the lap and makes it up in the
// other, at the same lap speed; factors of 1, or none, leave the laps as the corners alone make them.
TEST(ProfileCorners, EachLapTakesItsOwnCorners)
{
    testing::SpeedProfile profile;
    profile.lapSpeedsMph = {170.0, 170.0, 170.0, 170.0};
    profile.corners = {{0.25, 0.3, 0.05, 0.05}, {0.75, 0.3, 0.05, 0.05}};
    const auto plain = testing::PositionsFromProfile(profile);
    profile.lapDepthFactors = {{1.0, 1.0}, {1.0, 1.0}, {1.0}};
    EXPECT_EQ(testing::PositionsFromProfile(profile), plain) << "factors of 1";

    // Lap 2 deeper into the first corner, lap 3 into the second, lap 4 as the corners are.
    profile.lapDepthFactors = {{1.0, 1.0}, {1.5, 0.5}, {0.5, 1.5}};
    const auto positions = testing::PositionsFromProfile(profile);
    const auto half = static_cast<std::uint32_t>(profile.lapUnits / 2);
    // Samples in the first and the second half of each lap, counted from the crossings.
    std::vector<std::array<int, 2>> samples(1);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0 && positions[i] < positions[i - 1])
            samples.push_back({0, 0});
        ++samples.back()[positions[i] < half ? 0 : 1];
    }
    ASSERT_EQ(samples.size(), 5u);  // four laps and the samples after the last
    const auto first = [&samples](std::size_t lap) { return samples[lap - 1][0]; };
    const auto second = [&samples](std::size_t lap) { return samples[lap - 1][1]; };
    EXPECT_GT(first(2), first(4) + 5);
    EXPECT_LT(second(2), second(4) - 5);
    EXPECT_LT(first(3), first(4) - 5);
    EXPECT_GT(second(3), second(4) + 5);
    for (const std::size_t lap : {2u, 3u})
        EXPECT_NEAR(first(lap) + second(lap), first(4) + second(4), 1) << "lap " << lap << " keeps its lap time";
    EXPECT_EQ(std::vector<std::uint32_t>(positions.begin(), positions.begin() + first(1) + second(1)),
              std::vector<std::uint32_t>(plain.begin(), plain.begin() + first(1) + second(1)))
        << "lap 1 keeps the plain corners";

    profile.lapDepthFactors = {{1.0, 4.0}};
    EXPECT_THROW(testing::PositionsFromProfile(profile), std::invalid_argument) << "a corner deeper than the speed";
}

TEST_F(ImportReplayTest, ReplayOfAnotherTrackChangesNothing)
{
    ASSERT_TRUE(Import(Replay("testoval", Session{{2, 2}}.Positions())));
    lapData->Status = kStatusSaved;
    const auto before = LapFileImage(*lapData);
    state.LapUnits = 4242;
    state.MaxSpeed = R(1);

    EXPECT_FALSE(Import(Replay("atlanta", Session{{2, 2}}.Positions())));
    EXPECT_EQ(LapFileImage(*lapData), before);
    EXPECT_EQ(state.LapUnits, 4242) << "the track table is not read";
    EXPECT_EQ(state.MaxSpeed, R(1));
    EXPECT_EQ(prompts.Messages(),
              std::vector<std::string>{"Track Mis-match: Replay Track Does Not Match Lap Data Track "
                                       "!\nThe replay \"" +
                                       dir.File("run.RPL") +
                                       "\" was driven at \"atlanta\", the lap data holds runs of "
                                       "\"testoval\"; nothing was changed."});
    EXPECT_TRUE(dir.ReadBytes("replytmp.dat").empty()) << "the position work file stays, empty";
    EXPECT_FALSE(dir.Exists("speed.dat"));
}

TEST_F(ImportReplayTest, TrackMissingFromTheTableIsRefused)
{
    for (const char* track : {"dover", ""}) {
        const auto before = LapFileImage(*lapData);
        state.LapUnits = 4242;
        try {
            Import(Replay(track, Session{{2, 2}}.Positions()));
            ADD_FAILURE() << "imported " << track;
        } catch (const Refusal& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(dir.File("TrackDat.Dat")), std::string::npos) << text;
            EXPECT_NE(text.find(*track != '\0' ? "\"dover\"" : "empty"), std::string::npos) << text;
        }
        EXPECT_EQ(LapFileImage(*lapData), before) << track;
        EXPECT_EQ(state.LapUnits, 4242) << track;
        EXPECT_FALSE(dir.Exists("speed.dat")) << track;
    }
}

TEST_F(ImportReplayTest, FullRecordKeepsStatusAndRange)
{
    std::vector<std::vector<std::uint32_t>> runs;
    for (std::uint32_t run = 1; run <= 10; ++run) {
        runs.push_back({10, run % 2 + 1});
        ASSERT_TRUE(Import(Replay("testoval", Session{runs.back()}.Positions())));
    }
    lapData->Status = kStatusSaved;
    state.MaxSpeed = R(1);

    EXPECT_FALSE(Import(Replay("testoval", Session{{1, 1}}.Positions())));
    auto expected = Expected(runs);
    expected->Status = kStatusSaved;
    EXPECT_EQ(LapFileImage(*lapData), LapFileImage(*expected));
    EXPECT_EQ(state.MaxSpeed, R(1)) << "the range is not recomputed";
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages().front().rfind("Data File Full: This Lap Data File is Full !\n", 0), 0u);
    EXPECT_TRUE(dir.Exists("speed.dat"));
    EXPECT_FALSE(dir.Exists("replytmp.dat"));
}

TEST_F(ImportReplayTest, MoreThan200LapsKeepTheFirst200)
{
    std::vector<std::uint32_t> steps(203, 10);
    steps[0] = 1;
    steps[200] = 2;  // lap 1 and lap 201 stand out, so keeping any other 200 laps would show
    ASSERT_TRUE(Import(Replay("testoval", Session{steps}.Positions(), 90)));
    EXPECT_EQ(LapFileImage(*lapData), LapFileImage(*Expected({steps})));
    EXPECT_EQ(prompts.Messages(),
              std::vector<std::string>{"Kestrion: The replay has 203 laps, more than the 200 that a run can "
                                       "hold. Its first 200 laps were kept."});
}

// With diagnostics every stage leaves its trace, and "PPU.TXT" keeps its first integer alone.
class ImportDiagnostics : public ImportReplayTest {
protected:
    ImportDiagnostics() { state.DiagnosticsOn = true; }
};

TEST_F(ImportDiagnostics, EveryStageTraces)
{
    dir.Write("PPU.TXT", "\r\n   -42 units per lap\r\n7\r\n");
    const Session session{{10, 2, 1}, 980};
    ASSERT_TRUE(Import(Replay("testoval", session.Positions())));

    const std::string lapLines = " 5.40000000000000E+0002\r\n 1.08000000000000E+0002\r\n 5.40000000000000E+0001\r\n";
    EXPECT_EQ(dir.ReadText("Speed2.Txt"), lapLines);
    EXPECT_EQ(dir.ReadText("LapRun1.Txt"), lapLines);
    const std::string replayTrace = dir.ReadText("GetReply.Txt");
    EXPECT_TRUE(replayTrace.starts_with("3\r\n2\r\n1\r\n0\r\n") && replayTrace.ends_with("\r\n990\r\n980\r\n"))
        << "the replay's positions, last record first";
    EXPECT_EQ(dir.ReadText("PPU.TXT"), "-42\r\n");
    EXPECT_EQ(state.MaxSpeed, R(108));
}

TEST_F(ImportDiagnostics, PpuTraceRunsAlsoWhenTheRecordIsFull)
{
    dir.Write("PPU.TXT", "5\r\n");
    for (int run = 1; run <= 10; ++run)
        ASSERT_TRUE(Import(Replay("testoval", Session{{2}}.Positions())));
    dir.Write("PPU.TXT", "  17 \r\n");
    EXPECT_FALSE(Import(Replay("testoval", Session{{2}}.Positions())));
    EXPECT_EQ(dir.ReadText("PPU.TXT"), "17\r\n");
}

TEST_F(ImportDiagnostics, PpuFileIsNeverCreated)
{
    state.MaxSpeed = R(1);
    try {
        Import(Replay("testoval", Session{{2, 2}}.Positions()));
        FAIL() << "PPU.TXT is missing";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("PPU.TXT")), std::string::npos) << e.what();
    }
    EXPECT_FALSE(dir.Exists("PPU.TXT"));
    EXPECT_EQ(lapData->RunCount, 1) << "what was done before the trace step stays done";
    EXPECT_EQ(lapData->Status, kStatusChanged);
    EXPECT_EQ(state.MaxSpeed, R(1)) << "the range comes after the trace step";

    for (const char* content : {"", "  \r\n\r\n", "units 42\r\n", "4.5\r\n", "99999999999\r\n"}) {
        dir.Write("PPU.TXT", content);
        EXPECT_THROW(Import(Replay("testoval", Session{{2, 2}}.Positions())), FormatError) << content;
        EXPECT_EQ(dir.ReadText("PPU.TXT"), content) << "left as it was";
    }
}

}  // namespace
}  // namespace kestrion
