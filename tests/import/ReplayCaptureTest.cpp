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
#include "import/ReplayCapture.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

using testing::ReplaySpec;

// "testoval": 1000 units and 5280 feet a lap; "longlap" has room for a lap of a million steps.
const char* const kTable =
    "testoval\r\n1000\r\n5280.0\r\n"
    "longlap\r\n16000000\r\n5280.0\r\n"
    "atlanta\r\n188546\r\n8131.2\r\n";

// The positions in driving order up to and including the sample of the laps-th fall.
std::vector<std::uint32_t> UpToFall(const std::vector<std::uint32_t>& positions, std::size_t laps)
{
    if (laps == 0)
        return {};
    std::size_t falls = 0;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] < positions[i - 1] && ++falls == laps)
            return {positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(i) + 1};
    }
    ADD_FAILURE() << "the positions have fewer than " << laps << " falls";
    return {};
}

// The walk's order: last record first.
std::vector<std::uint32_t> Reversed(std::vector<std::uint32_t> positions)
{
    std::reverse(positions.begin(), positions.end());
    return positions;
}

// Records with lengths that run through 9 to 9 + spread - 1.
ReplaySpec Replay(const std::string& track, const std::vector<std::uint32_t>& positions, std::uint16_t spread = 1)
{
    ReplaySpec replaySpec = ReplaySpec::Named(track, "Ward Burton");
    for (std::size_t i = 0; i < positions.size(); ++i)
        replaySpec.records.push_back({positions[i], static_cast<std::uint16_t>(9 + i * 7 % spread)});
    return replaySpec;
}

std::vector<std::uint32_t> Scrambled()
{
    return testing::ScrambledPositions(4321);
}

using testing::RealisticSession;

// The log alone, fed in batches of the given size. Few laps kept and few values kept as they come
// make small walks drop what no lap can need, and turn old values into varints and back.
TEST(PositionLog, GivesDrivingOrderUpToTheSampleOfTheLastKeptFall)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> positions;  // driving order
        std::size_t mostLaps;
        std::size_t laps;
        std::vector<std::uint32_t> expected;
        std::size_t batch = 1000;
        std::size_t rawValues = 1 << 17;
        std::size_t firstBatch = 0;  // 0: batch
    };
    const auto manyLaps = testing::SteadyLaps(7, 60, 3);
    // A long first lap that the walk reads last, in a batch of its own, after it has met every fall.
    std::vector<std::uint32_t> longFirstLap;
    for (std::uint32_t p = 0; p < 4000; ++p)
        longFirstLap.push_back(p);
    const auto shortLaps = testing::SteadyLaps(100, 20, 0, 1);
    longFirstLap.insert(longFirstLap.end(), shortLaps.begin(), shortLaps.end());
    const std::vector<std::uint32_t> extremes = {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFFFFu, 0, 0x80000000u, 7, 9};
    const Case cases[] = {
        {"NoFall", {1, 2, 3}, 200, 0, {}},
        {"NoLapAskedFor", {5, 6, 1, 2}, 200, 0, {}},
        {"OneLap", {5, 6, 7, 1, 2}, 200, 1, {5, 6, 7, 1}},
        {"FallAtTheLastRecord", {5, 6, 7, 1}, 200, 1, {5, 6, 7, 1}},
        {"FirstOfTwoLaps", {5, 6, 1, 2, 0, 9}, 200, 1, {5, 6, 1}},
        {"RollBackIsAFall", {10, 20, 15, 12, 30, 40, 1, 2}, 200, 2, {10, 20, 15, 12}},
        {"StandstillsAndAFallAtTheFirstStep", {500, 10, 10, 20, 999, 998, 998}, 200, 2, {500, 10, 10, 20, 999, 998}},
        {"ExtremeSteps", extremes, 200, 4, {extremes.begin(), extremes.end() - 1}},
        {"ExtremeStepsAsVarints", extremes, 200, 4, {extremes.begin(), extremes.end() - 1}, 1, 1},
        {"OneByOne", {5, 6, 1, 2, 0, 9}, 200, 2, {5, 6, 1, 2, 0}, 1},
        {"ManyLapsFewKept", manyLaps, 2, 2, UpToFall(manyLaps, 2), 3},
        {"ManyLapsOneOfTwoKept", manyLaps, 2, 1, UpToFall(manyLaps, 1), 1},
        {"ManyLapsLargeBatches", manyLaps, 5, 5, UpToFall(manyLaps, 5), 4096},
        {"ManyLapsFewKeptAsVarints", manyLaps, 2, 2, UpToFall(manyLaps, 2), 3, 5},
        {"ManyLapsSomeKeptAsVarints", manyLaps, 7, 7, UpToFall(manyLaps, 7), 50, 64},
        {"ManyLapsFewerAskedForThanKept", manyLaps, 7, 3, UpToFall(manyLaps, 3), 50, 64},
        {"AllLapsKept", manyLaps, 60, 60, UpToFall(manyLaps, 60), 17},
        {"AllLapsKeptAsVarints", manyLaps, 60, 60, UpToFall(manyLaps, 60), 17, 8},
        {"EveryFallMetBeforeTheLastBatch", longFirstLap, 2, 2, UpToFall(longFirstLap, 2), 4000, 16,
         shortLaps.size() + 1},
    };
    for (const auto& c : cases) {
        PositionLog log(c.mostLaps, c.rawValues);
        const auto walk = Reversed(c.positions);
        const std::size_t first = c.firstBatch != 0 ? c.firstBatch : c.batch;
        log.Take(walk.data(), std::min(first, walk.size()));
        for (std::size_t at = first; at < walk.size(); at += c.batch)
            log.Take(walk.data() + at, std::min(c.batch, walk.size() - at));
        EXPECT_EQ(log.Values(), walk.size()) << c.name;
        EXPECT_EQ(log.DrivingOrder(c.laps), c.expected) << c.name;
    }
}

TEST(PositionLog, RefusesLapsItDidNotKeep)
{
    const auto walk = Reversed(testing::SteadyLaps(100, 5));
    PositionLog log(3);
    log.Take(walk.data(), walk.size());
    EXPECT_EQ(log.Falls(), 5u);
    EXPECT_EQ(log.DrivingOrder(3), UpToFall(Reversed(walk), 3));
    EXPECT_THROW(log.DrivingOrder(4), ArgumentError) << "more than the log keeps";
    PositionLog few;
    few.Take(walk.data(), walk.size());
    EXPECT_THROW(few.DrivingOrder(6), ArgumentError) << "more than the walk met";
}

// Keeps every block the import reads, as the fingerprinter would see it.
class RecordingObserver : public ReplayBlockObserver {
public:
    struct Block {
        std::int64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    void BlockRead(std::int64_t offset, const std::uint8_t* bytes, std::size_t size) override
    {
        blocks.push_back({offset, std::vector<std::uint8_t>(bytes, bytes + size)});
    }
    std::vector<Block> blocks;
};

// A program directory with the track table and an empty record.
class ReplayCaptureTest : public ::testing::Test {
protected:
    ReplayCaptureTest() : lapData(std::make_unique<TLapData>())
    {
        ClearLapData(*lapData);
        state.ProgramDir = dir.Path();
        dir.Write("TrackDat.Dat", kTable);
        dir.Write("PPU.TXT", "5\r\n");
    }

    bool Import(const ReplaySpec& replaySpec, ReplayCapture* capture, bool diagnostics = false)
    {
        testing::WriteReplay(dir.File("run.RPL"), replaySpec);
        state.DiagnosticsOn = diagnostics;
        return ImportOneReplay(state, *lapData, dir.File("run.RPL"), prompts, {}, capture).runAdded;
    }

    testing::TempDir dir;
    ProgramState state;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TLapData> lapData;
};

// The record after importing the replay without a capture, to compare the lap speeds with.
std::vector<std::uint8_t> ImportedWithoutCapture(const ReplaySpec& replaySpec)
{
    testing::TempDir dir;
    dir.Write("TrackDat.Dat", kTable);
    testing::WriteReplay(dir.File("run.RPL"), replaySpec);
    ProgramState state;
    state.ProgramDir = dir.Path();
    testing::ScriptedPrompts prompts;
    auto lapData = std::make_unique<TLapData>();
    ClearLapData(*lapData);
    EXPECT_TRUE(ImportOneReplay(state, *lapData, dir.File("run.RPL"), prompts).runAdded);
    return LapFileImage(*lapData);
}

// Both import paths hand over the positions up to the sample of the last kept lap's fall, the
// track's constants and the replay's size, and the run is what an import without capture adds.
TEST_F(ReplayCaptureTest, ImportHandsOverThePositionsOfTheKeptLaps)
{
    struct Case {
        const char* name;
        std::string track;
        std::vector<std::uint32_t> positions;
        std::vector<std::uint32_t> expected;
        int laps;
        bool diagnostics = false;
    };
    const std::vector<std::uint32_t> threeLaps = {50, 400, 750, 100, 450, 800, 150, 500, 850, 200, 201, 202};
    const std::vector<std::uint32_t> threeLapsCaptured = {50, 400, 750, 100, 450, 800, 150, 500, 850, 200};
    const auto manyLaps = testing::SteadyLaps(250, 230, 120);
    std::vector<std::uint32_t> longLap;
    for (std::uint32_t p = 0; p <= 262144 + 10; ++p)
        longLap.push_back(p * 3);
    longLap.insert(longLap.end(), {0, 7, 1});
    const Case cases[] = {
        {"AllLapsFit", "testoval", threeLaps, threeLapsCaptured, 3},
        {"MoreLapsThanTheRunKeeps", "testoval", manyLaps, UpToFall(manyLaps, 200), 200},
        {"NoFall", "testoval", {1, 2, 3, 4}, {}, 0},
        {"RollBackFall", "testoval", {10, 20, 15, 12, 30, 40, 1, 2}, {10, 20, 15, 12, 30, 40, 1}, 3},
        {"TwoPassesByDiagnostics", "testoval", threeLaps, threeLapsCaptured, 3, true},
        {"TwoPassesMoreLapsThanTheRunKeeps", "testoval", manyLaps, UpToFall(manyLaps, 200), 200, true},
        {"TwoPassesByALapTooLongForOne", "longlap", longLap, UpToFall(longLap, 2), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLapData(*lapData);
        const ReplaySpec replay = Replay(c.track, c.positions, 40);
        ReplayCapture capture;
        ASSERT_TRUE(Import(replay, &capture, c.diagnostics));
        ASSERT_TRUE(capture.captured);
        EXPECT_EQ(lapData->Laps(1), c.laps);
        EXPECT_EQ(capture.positions, c.expected);
        EXPECT_EQ(capture.lapUnits, state.LapUnits);
        EXPECT_EQ(capture.trackLength, state.TrackLength);
        EXPECT_EQ(capture.lapUnits, c.track == "testoval" ? 1000 : 16000000);
        EXPECT_EQ(capture.trackLength, Real::FromExtended(5280.0L));
        EXPECT_EQ(capture.replaySize, static_cast<std::int64_t>(dir.ReadBytes("run.RPL").size()));
        EXPECT_EQ(LapFileImage(*lapData), ImportedWithoutCapture(replay)) << "the same run as without a capture";
    }
}

// The single walk and the reading through the work file (taken with diagnostics) hand over the
// same capture.
TEST_F(ReplayCaptureTest, BothPathsCaptureAlike)
{
    struct Case {
        const char* name;
        std::string track;
        std::vector<std::uint32_t> positions;
        std::uint16_t spread;
    };
    const Case cases[] = {
        {"Scrambled", "testoval", Scrambled(), 200},
        {"RealisticVariedRecords", "atlanta", RealisticSession(), 240},
        {"MoreLapsThanTheRunKeeps", "testoval", testing::SteadyLaps(13, 260, 999), 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplaySpec replay = Replay(c.track, c.positions, c.spread);
        RecordingObserver seen;
        ReplayCapture onePass;
        onePass.blocks = &seen;
        ClearLapData(*lapData);
        ASSERT_TRUE(Import(replay, &onePass));
        EXPECT_FALSE(seen.blocks.empty()) << "the single walk read the replay";
        ReplayCapture twoPasses;
        ClearLapData(*lapData);
        ASSERT_TRUE(Import(replay, &twoPasses, true));
        ASSERT_TRUE(onePass.captured && twoPasses.captured);
        EXPECT_FALSE(onePass.positions.empty());
        EXPECT_EQ(onePass.positions, twoPasses.positions);
        EXPECT_EQ(onePass.positions, UpToFall(c.positions, lapData->Laps(1)));
        EXPECT_EQ(onePass.lapUnits, twoPasses.lapUnits);
        EXPECT_EQ(onePass.trackLength, twoPasses.trackLength);
        EXPECT_EQ(onePass.replaySize, twoPasses.replaySize);
    }
}

// Records of every length up to the longest that a length field holds, so that records cross the
// chunk and block boundaries everywhere: the blocks are whole chunks, hold the file's bytes, come
// from the end down and cover the whole walked file, and the walk still visits every record.
TEST_F(ReplayCaptureTest, ObserverSeesEveryChunkWhole)
{
    const auto positions = testing::SteadyLaps(7, 40, 500);
    ReplaySpec replay = ReplaySpec::Named("testoval", "Ward Burton");
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const auto length = static_cast<std::uint16_t>(i % 500 == 250 ? 0xFFFF - i % 3 : 9 + i * 37 % 1500);
        replay.records.push_back({positions[i], length});
    }
    RecordingObserver seen;
    ReplayCapture capture;
    capture.blocks = &seen;
    ASSERT_TRUE(Import(replay, &capture));
    const auto file = dir.ReadBytes("run.RPL");
    const auto size = static_cast<std::int64_t>(file.size());
    ASSERT_GT(size, 16 * kReplayChunkSize);

    ASSERT_FALSE(seen.blocks.empty());
    std::int64_t coveredFrom = size;  // the blocks so far cover [coveredFrom, size)
    for (std::size_t b = 0; b < seen.blocks.size(); ++b) {
        const auto& block = seen.blocks[b];
        const std::int64_t end = block.offset + static_cast<std::int64_t>(block.bytes.size());
        SCOPED_TRACE("block " + std::to_string(b) + " at " + std::to_string(block.offset));
        EXPECT_EQ(block.offset % kReplayChunkSize, 0);
        EXPECT_TRUE(end % kReplayChunkSize == 0 || end == size) << end;
        ASSERT_LE(end, size);
        EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(), file.begin() + block.offset))
            << "the file's own bytes";
        EXPECT_GE(end, coveredFrom) << "no chunk left out above the block";
        EXPECT_LT(block.offset, coveredFrom) << "from the end of the file down";
        coveredFrom = std::min(coveredFrom, block.offset);
    }
    EXPECT_EQ(coveredFrom, 0) << "the walk reaches the first record";
    EXPECT_EQ(capture.positions, UpToFall(positions, 40));
    EXPECT_EQ(LapFileImage(*lapData), ImportedWithoutCapture(replay));
}

// An import that adds no run captures nothing, and leaves nothing of an earlier capture.
TEST_F(ReplayCaptureTest, ImportWithoutANewRunCapturesNothing)
{
    const ReplaySpec testoval = Replay("testoval", {1, 2, 0, 1});
    for (int run = 1; run <= kMaxRuns; ++run)
        ASSERT_TRUE(Import(testoval, nullptr));
    ReplayCapture full;
    full.captured = true;
    full.positions = {1, 2};
    EXPECT_FALSE(Import(testoval, &full));
    EXPECT_FALSE(full.captured);
    EXPECT_TRUE(full.positions.empty());

    ClearLapData(*lapData);
    ASSERT_TRUE(Import(testoval, nullptr));
    ReplayCapture otherTrack;
    EXPECT_FALSE(Import(Replay("atlanta", {1, 2, 0, 1}), &otherTrack));
    EXPECT_FALSE(otherTrack.captured);

    ReplayCapture damaged;
    damaged.captured = true;
    auto bytes = testing::BuildReplay(testoval);
    bytes[bytes.size() - 4] = bytes[bytes.size() - 3] = 0;
    testing::WriteBytes(dir.File("damaged.RPL"), bytes);
    EXPECT_THROW(ImportOneReplay(state, *lapData, dir.File("damaged.RPL"), prompts, {}, &damaged), FormatError);
    EXPECT_FALSE(damaged.captured);
}

}  // namespace
}  // namespace kestrion
