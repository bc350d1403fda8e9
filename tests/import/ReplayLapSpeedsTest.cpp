#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "import/ImportReplay.h"
#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
#include "import/ReplayLapSpeeds.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

using testing::ReplaySpec;

// "testoval": 1000 units and 5280 feet a lap; "longlap" has room for a lap of a million steps;
// "hugelap" makes every sample speed overflow a Real.
const char* const kTable =
    "testoval\r\n1000\r\n5280.0\r\n"
    "longlap\r\n16000000\r\n5280.0\r\n"
    "atlanta\r\n188546\r\n8131.2\r\n"
    "hugelap\r\n1\r\n1e38\r\n";

// Records with lengths that run through 9 to 9 + spread - 1, so that large replays put record
// boundaries everywhere in the reader's blocks.
ReplaySpec Replay(const std::string& track, const std::vector<std::uint32_t>& positions, std::uint16_t spread = 1)
{
    ReplaySpec replaySpec = ReplaySpec::Named(track, "Ward Burton");
    for (std::size_t i = 0; i < positions.size(); ++i)
        replaySpec.records.push_back({positions[i], static_cast<std::uint16_t>(9 + i * 7 % spread)});
    return replaySpec;
}

// A program directory with the track table, an empty record and one replay.
struct ImportDir {
    explicit ImportDir(const ReplaySpec& replaySpec) : lapData(std::make_unique<TLapData>())
    {
        ClearLapData(*lapData);
        state.ProgramDir = dir.Path();
        dir.Write("TrackDat.Dat", kTable);
        testing::WriteReplay(dir.File("run.RPL"), replaySpec);
    }

    ReplaySpeedsOutcome OnePass(const ReplaySpeedsLimits& limits = {})
    {
        return ReadReplayLapSpeeds(dir.File("run.RPL"), trackName, *lapData, driverName, state, prompts, limits);
    }

    // The reader, the track lookup and the builder through the position work file.
    void TwoPasses()
    {
        ASSERT_TRUE(ReadReplay(dir.File("run.RPL"), trackName, *lapData, driverName, state, prompts));
        LoadTrackData(trackName, state);
        std::string workPath = dir.File("replytmp.dat");
        BuildLapSpeeds(workPath, state);
    }

    testing::TempDir dir;
    ProgramState state;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TLapData> lapData;
    ShortString<8> trackName;
    std::string driverName;
};

using testing::RealisticSession;

std::vector<std::uint32_t> Scrambled()
{
    return testing::ScrambledPositions(12345);
}

struct SessionCase {
    const char* name;
    std::string track;
    std::vector<std::uint32_t> positions;
    std::uint16_t spread = 1;
};

std::vector<SessionCase> Sessions()
{
    return {
        {"SingleRecord", "testoval", {7}},
        {"NeverDecreases", "testoval", {1, 2, 3, 4}},
        {"UnfinishedLapDropped", "testoval", {10, 20, 30, 5, 15, 25}},
        {"Standstills", "testoval", {10, 20, 20, 30, 5, 5, 7}},
        // Laps without a sample: a decrease at the first step and on every step of a backwards roll.
        {"LapsWithoutSamples", "testoval", {500, 10, 20, 999, 998, 997, 3, 4, 2, 8}},
        {"RollsBackwards", "testoval", {10, 20, 15, 12, 30, 40, 1, 2}},
        {"Scrambled", "testoval", Scrambled(), 200},
        {"RealisticVariedRecords", "atlanta", RealisticSession(), 240},
    };
}

// Every session gives the same "speed.dat", byte for byte, in one pass as in two; in one pass the
// position work file is gone afterwards and the track constants are set.
TEST(ReplayLapSpeeds, OnePassWritesTheSpeedsOfTwoPasses)
{
    for (const auto& c : Sessions()) {
        const ReplaySpec replay = Replay(c.track, c.positions, c.spread);
        ImportDir twoPasses(replay);
        twoPasses.TwoPasses();
        ImportDir onePass(replay);
        ASSERT_EQ(onePass.OnePass(), ReplaySpeedsOutcome::Written) << c.name;
        EXPECT_EQ(onePass.dir.ReadBytes("speed.dat"), twoPasses.dir.ReadBytes("speed.dat")) << c.name;
        EXPECT_FALSE(onePass.dir.Exists("replytmp.dat")) << c.name;
        EXPECT_EQ(onePass.state.LapUnits, twoPasses.state.LapUnits) << c.name;
        EXPECT_EQ(onePass.state.TrackLength, twoPasses.state.TrackLength) << c.name;
        EXPECT_EQ(onePass.driverName, twoPasses.driverName) << c.name;
        EXPECT_EQ(onePass.trackName.Str(), c.track) << c.name;
        EXPECT_TRUE(onePass.prompts.History().empty()) << c.name;
    }
}

// Past a limit the reading gives up having changed nothing but the empty position work file; within
// them it writes what two passes write.
TEST(ReplayLapSpeeds, LimitsHandTheReplayToTwoPasses)
{
    struct Case {
        const char* name;
        ReplaySpeedsLimits limits;
        std::vector<std::uint32_t> positions;
        bool written;
    };
    const std::vector<std::uint32_t> threeLaps = {0, 1, 2, 3, 0, 1, 2, 0, 1, 0, 5};
    const Case cases[] = {
        {"StepsWithin", {3, 10}, threeLaps, true},
        {"OneStepTooMany", {2, 10}, threeLaps, false},
        {"LapsWithin", {10, 3}, threeLaps, true},
        {"OneLapTooMany", {10, 2}, threeLaps, false},
        // The stretch after the last decrease is held like a lap.
        {"UnfinishedLapTooLong", {2, 10}, {0, 1, 0, 1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        const ReplaySpec replay = Replay("testoval", c.positions);
        ImportDir onePass(replay);
        onePass.state.LapUnits = 4242;
        const ReplaySpeedsOutcome outcome = onePass.OnePass(c.limits);
        if (c.written) {
            ImportDir twoPasses(replay);
            twoPasses.TwoPasses();
            ASSERT_EQ(outcome, ReplaySpeedsOutcome::Written) << c.name;
            EXPECT_EQ(onePass.dir.ReadBytes("speed.dat"), twoPasses.dir.ReadBytes("speed.dat")) << c.name;
        } else {
            EXPECT_EQ(outcome, ReplaySpeedsOutcome::NeedsTwoPasses) << c.name;
            EXPECT_EQ(onePass.state.LapUnits, 4242) << c.name;
            EXPECT_FALSE(onePass.dir.Exists("speed.dat")) << c.name;
            EXPECT_TRUE(onePass.dir.ReadBytes("replytmp.dat").empty()) << c.name;
        }
    }
}

// What one pass cannot decide alone is left to two passes, which report it where they always did.
TEST(ReplayLapSpeeds, UndecidedReadingsChangeNothing)
{
    struct Case {
        const char* name;
        std::string track;
        bool diagnostics;
        std::vector<std::uint32_t> positions = {1, 2, 3, 0, 1};
    };
    const Case cases[] = {
        {"TrackNotInTheTable", "dover", false},
        {"ArithmeticFails", "hugelap", false},
        // Two passes compute the samples of a replay that never closes a lap, and fail on them.
        {"ArithmeticFailsWithoutALap", "hugelap", false, {0, 100}},
        {"Diagnostics", "testoval", true},
    };
    for (const auto& c : cases) {
        ImportDir onePass(Replay(c.track, c.positions));
        onePass.state.DiagnosticsOn = c.diagnostics;
        onePass.state.LapUnits = 4242;
        EXPECT_EQ(onePass.OnePass(), ReplaySpeedsOutcome::NeedsTwoPasses) << c.name;
        EXPECT_EQ(onePass.state.LapUnits, 4242) << c.name;
        EXPECT_FALSE(onePass.dir.Exists("speed.dat")) << c.name;
    }
}

TEST(ReplayLapSpeeds, ReplayOfAnotherTrackIsRefusedWithAnEmptyWorkFile)
{
    // A saved record, and one that holds a run though its status says it holds none.
    for (const std::int32_t status : {kStatusSaved, kStatusEmpty}) {
        ImportDir onePass(Replay("atlanta", {1, 2, 0, 1}));
        onePass.lapData->Status = status;
        onePass.lapData->RunCount = 1;
        onePass.lapData->TrackName.Assign("testoval");
        EXPECT_EQ(onePass.OnePass(), ReplaySpeedsOutcome::Refused) << status;
        EXPECT_EQ(onePass.prompts.Messages(),
                  std::vector<std::string>{
                      "Track Mis-match: Replay Track Does Not Match Lap Data Track !\nThe replay \"" +
                      onePass.dir.File("run.RPL") +
                      "\" was driven at \"atlanta\", the lap data holds runs of \"testoval\"; nothing was changed."})
            << status;
        EXPECT_TRUE(onePass.dir.ReadBytes("replytmp.dat").empty()) << status;
        EXPECT_FALSE(onePass.dir.Exists("speed.dat")) << status;
    }
}

// A damaged chain fails with the reader's own text, and the work file is there, as the reader
// creates it before the walk.
TEST(ReplayLapSpeeds, DamagedReplayFailsAsInTheReader)
{
    auto bytes = testing::BuildReplay(Replay("testoval", {1, 2, 3, 0, 1}));
    bytes[bytes.size() - 4] = bytes[bytes.size() - 3] = 0;
    ImportDir onePass(ReplaySpec::Named("testoval", "x"));
    testing::WriteBytes(onePass.dir.File("run.RPL"), bytes);
    std::string readerText;
    try {
        ReadReplay(onePass.dir.File("run.RPL"), onePass.trackName, *onePass.lapData, onePass.driverName, onePass.state,
                   onePass.prompts);
    } catch (const FormatError& e) {
        readerText = e.what();
    }
    ASSERT_NE(readerText, "");
    try {
        onePass.OnePass();
        ADD_FAILURE() << "a damaged replay was read";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.what(), readerText);
    }
    EXPECT_TRUE(onePass.dir.Exists("replytmp.dat"));
}

// The whole import: a lap longer than one pass holds and a failing sample speed both go through the
// position work file and end as they always did.
TEST(ReplayLapSpeeds, ImportFallsBackToTwoPasses)
{
    std::vector<std::uint32_t> longLap;
    for (std::uint32_t p = 0; p <= ReplaySpeedsLimits{}.lapSteps + 10; ++p)
        longLap.push_back(p * 3);
    longLap.push_back(0);
    ImportDir twoPasses(Replay("longlap", longLap));
    twoPasses.TwoPasses();
    const auto speeds = twoPasses.dir.ReadBytes("speed.dat");
    ASSERT_EQ(speeds.size(), 6u);

    ImportDir importDir(Replay("longlap", longLap));
    std::string replayPath = importDir.dir.File("run.RPL");
    bool runAdded = false;
    ImportReplay(replayPath, importDir.trackName, *importDir.lapData, runAdded, importDir.driverName, importDir.state,
                 importDir.prompts);
    ASSERT_TRUE(runAdded);
    ASSERT_EQ(importDir.lapData->Laps(1), 1);
    EXPECT_TRUE(std::equal(speeds.begin(), speeds.end(), importDir.lapData->Speed(1, 1).bytes.begin()));
    EXPECT_FALSE(importDir.dir.Exists("replytmp.dat"));
    EXPECT_FALSE(importDir.dir.Exists("speed.dat"));

    ImportDir failing(Replay("hugelap", {1, 2, 0, 1}));
    replayPath = failing.dir.File("run.RPL");
    EXPECT_THROW(ImportReplay(replayPath, failing.trackName, *failing.lapData, runAdded, failing.driverName,
                              failing.state, failing.prompts),
                 ArithmeticError);
    EXPECT_TRUE(failing.dir.Exists("replytmp.dat")) << "the builder's failure leaves the work files";
}

}  // namespace
}  // namespace kestrion
