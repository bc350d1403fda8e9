/*
 * Checks that deleting a run closes the gap, empties the freed slot and leaves everything else
 * alone. Record builds runs whose contents reveal their number, so after DeleteRun the two Expect
 * helpers can tell which former run now sits in a slot, or that it is empty. Other tests compare
 * whole file images, which also catches changes to bytes no accessor reads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "lapdata/RunDeletion.h"

namespace kestrion {
namespace {

// A record of `runs` runs whose every field tells its run: run k has k + 1 laps, speeds k.lap,
// driver "Driver k" and setup "SETUPk.STG".
std::unique_ptr<TLapData> Record(int runs)
{
    auto data = std::make_unique<TLapData>();
    ClearLapData(*data);
    // Starting as saved lets a test see that DeleteRun itself marks the record changed.
    data->Status = kStatusSaved;
    data->TrackName.Assign("kestrel");
    data->RunCount = runs;
    for (int k = 1; k <= runs; ++k) {
        data->Laps(k) = static_cast<std::uint8_t>(k + 1);
        // Speeds are filled beyond the run's lap count, so a deletion that moved just the counted
        // laps would be noticed. Lap 45 of run 3 holds 3.045.
        for (int lap = 1; lap <= kMaxLaps; ++lap)
            data->Speed(lap, k) = Real::FromExtended(k + lap / 1000.0L);
        data->Driver(k).Assign("Driver " + std::to_string(k));
        data->Setup(k).Assign("SETUP" + std::to_string(k) + ".STG");
    }
    return data;
}

void ExpectRunHolds(const TLapData& data, int slot, int formerRun)
{
    EXPECT_EQ(data.Laps(slot), formerRun + 1) << slot;
    EXPECT_EQ(data.Driver(slot).Str(), "Driver " + std::to_string(formerRun)) << slot;
    EXPECT_EQ(data.Setup(slot).Str(), "SETUP" + std::to_string(formerRun) + ".STG") << slot;
    for (int lap = 1; lap <= kMaxLaps; ++lap)
        ASSERT_EQ(data.Speed(lap, slot), Real::FromExtended(formerRun + lap / 1000.0L)) << slot << '/' << lap;
}

void ExpectSlotEmpty(const TLapData& data, int slot)
{
    EXPECT_EQ(data.Laps(slot), 0) << slot;
    // Names count as empty by their length byte alone, since old characters may remain behind it.
    EXPECT_EQ(data.Driver(slot).length, 0) << slot;
    EXPECT_EQ(data.Setup(slot).length, 0) << slot;
    for (int lap = 1; lap <= kMaxLaps; ++lap)
        ASSERT_TRUE(data.Speed(lap, slot) == Real{}) << slot << '/' << lap;
}

TEST(RunDeletion, MiddleRunMovesTheLaterRunsDown)
{
    auto data = Record(3);
    ASSERT_TRUE(DeleteRun(*data, 2));
    EXPECT_EQ(data->RunCount, 2);
    EXPECT_EQ(data->Status, kStatusChanged);
    EXPECT_EQ(data->TrackName.Str(), "kestrel");
    ExpectRunHolds(*data, 1, 1);
    // Slot 2 now holds what was run 3.
    ExpectRunHolds(*data, 2, 3);
    ExpectSlotEmpty(*data, 3);
}

TEST(RunDeletion, LastOfTenEmptiesOnlySlotTen)
{
    auto data = Record(10);
    ASSERT_TRUE(DeleteRun(*data, 10));
    EXPECT_EQ(data->RunCount, 9);
    for (int k = 1; k <= 9; ++k)
        ExpectRunHolds(*data, k, k);
    ExpectSlotEmpty(*data, 10);
    // Only the length byte of slot 10's names was cleared; its characters stay as they were.
    EXPECT_EQ(std::string(data->Driver(10).chars.data(), 9), "Driver 10");
}

TEST(RunDeletion, OnlyRunClearsTheWholeRecord)
{
    auto data = Record(1);
    ASSERT_TRUE(DeleteRun(*data, 1));
    // Unlike other deletions, this one also clears the track name and the status, so the record is
    // not left marked as changed.
    const auto image = LapFileImage(*data);
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0; }));
}

TEST(RunDeletion, ShorterNameKeepsTheOlderBytesBehindIt)
{
    auto data = Record(3);
    // Twelve characters in slot 2 and ten in slot 3 leave two old ones uncovered when run 3 moves
    // down.
    data->Setup(2).Assign("ABCDEFGHIJKL");
    data->Setup(3).Assign("abcdefghij");
    ASSERT_TRUE(DeleteRun(*data, 2));
    EXPECT_EQ(data->Setup(2).Str(), "abcdefghij");
    EXPECT_EQ(data->Setup(2).chars[10], 'K');
    EXPECT_EQ(data->Setup(2).chars[11], 'L');
    const auto image = LapFileImage(*data);
    EXPECT_EQ(image[173 + 13 + 1 + 10], 'K') << "the saved image carries them too";
}

TEST(RunDeletion, PickThatNamesNoHeldRunChangesNothing)
{
    // With three runs held, 4 is the first pick past the end although slot 4 exists, and 11 lies
    // beyond the slots themselves.
    for (const int pick : {0, -1, 4, 11}) {
        auto data = Record(3);
        // The image includes the status, so a refused pick must not mark the record changed
        // either.
        const auto before = LapFileImage(*data);
        EXPECT_FALSE(DeleteRun(*data, pick)) << pick;
        EXPECT_EQ(LapFileImage(*data), before) << pick;
    }
    auto empty = Record(0);
    EXPECT_FALSE(DeleteRun(*empty, 1));
    EXPECT_EQ(empty->RunCount, 0);
}

}  // namespace
}  // namespace kestrion
