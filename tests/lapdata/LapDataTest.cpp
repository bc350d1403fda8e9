/*
 * Pins the lap record to its 12320-byte file image and checks how it is filled, checked and read.
 * Tests set fields through the record's accessors, which count runs and laps from 1, then compare
 * bytes at fixed offsets in LapFileImage, or go the other way and load bytes to look at fields.
 * The fixture gives each test its own cleared record, so an untouched field is known to be zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "TempDir.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"

namespace kestrion {
namespace {

class LapDataRecord : public ::testing::Test {
protected:
    LapDataRecord() : data(std::make_unique<TLapData>()) { ClearLapData(*data); }
    std::unique_ptr<TLapData> data;
};

TEST_F(LapDataRecord, ClearedRecordIsAllZeroBytes)
{
    // The fixture has already cleared the record, so it is dirtied first; otherwise a ClearLapData
    // that skipped some bytes would still pass.
    std::memset(static_cast<void*>(data.get()), 0xAB, sizeof(TLapData));
    ClearLapData(*data);
    const auto image = LapFileImage(*data);
    ASSERT_EQ(image.size(), 12320u);
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0; }));
}

TEST_F(LapDataRecord, FieldsStandAtTheirFileOffsets)
{
    data->Status = kStatusSaved;
    data->TrackName.Assign("atlanta");
    data->RunCount = 2;
    data->Laps(1) = 4;
    data->Laps(2) = 7;
    data->Driver(2).Assign("Jo");
    data->Setup(10).Assign("FAST.STG");
    data->Speed(3, 2) = Real::FromExtended(1.0L);
    data->Speed(200, 10) = Real::FromExtended(-1.0L);

    const auto image = LapFileImage(*data);
    ASSERT_EQ(image.size(), 12320u);
    EXPECT_EQ((std::vector<std::uint8_t>(image.begin(), image.begin() + 4)), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(image[4], 7);
    EXPECT_EQ(image[5], 'a');
    // Each driver entry takes 16 bytes from offset 13, a length byte and then characters, so
    // Driver(2) begins at 29.
    EXPECT_EQ(image[13 + 16], 2);
    EXPECT_EQ(image[13 + 16 + 1], 'J');
    // Setup entries are 13 bytes apart, which puts Setup(10) at 173 + 117 = 290.
    EXPECT_EQ(image[173 + 13 * 9], 8);
    EXPECT_EQ(image[173 + 13 * 9 + 1], 'F');
    EXPECT_EQ(image[304], 2);
    EXPECT_EQ(image[308], 4);
    EXPECT_EQ(image[309], 7);
    // Lap 3 of run 2: 318 + 60 * 2 + 6 * 1 = 444.
    EXPECT_EQ((std::vector<std::uint8_t>(image.begin() + 444, image.begin() + 450)),
              (std::vector<std::uint8_t>{0x81, 0, 0, 0, 0, 0}));
    // Lap 200 of run 10 is the last speed: 318 + 60 * 199 + 6 * 9 = 12312. Its sixth byte, 12317,
    // carries the sign bit.
    EXPECT_EQ(image[12312], 0x81);
    EXPECT_EQ(image[12317], 0x80);
}

TEST(ShortString, AssignWritesLengthAndCharactersOnly)
{
    ShortString<12> field;
    field.Assign("ABCDEFGHIJKL");
    field.Assign("abcdefghij");
    EXPECT_EQ(field.length, 10);
    EXPECT_EQ(field.Str(), "abcdefghij");
    // The older name's 11th and 12th characters stay behind the shorter one.
    EXPECT_EQ(field.chars[10], 'K');
    EXPECT_EQ(field.chars[11], 'L');
}

TEST(ShortString, LongerNamesAreCutAndComparisonIncludesTheLength)
{
    ShortString<8> a;
    a.Assign("ABCDEFGHIJ");
    EXPECT_EQ(a.Str(), "ABCDEFGH");

    ShortString<8> b;
    b.Assign("ABCDEFG");
    // The two names agree in their first seven characters, so the length has to take part in the
    // comparison.
    EXPECT_FALSE(a.SameAs(b));
    b.Assign("ABCDEFGH");
    EXPECT_TRUE(a.SameAs(b));
    b.Assign("abcdefgh");
    EXPECT_FALSE(a.SameAs(b));
}

TEST(ShortString, LengthByteAboveTheFieldReadsOnlyTheField)
{
    ShortString<8> a;
    a.Assign("ABCDEFGH");
    // A length byte loaded from a file can exceed the field, so Str() has to stop at the 8
    // characters that exist.
    a.length = 200;
    EXPECT_EQ(a.Str(), "ABCDEFGH");
}

TEST_F(LapDataRecord, ImagesOfAnySizeLoadTheirLeadingBytes)
{
    std::vector<std::uint8_t> longImage(20000, 0);
    longImage[0] = 1;
    longImage[304] = 3;
    longImage[12319] = 0x77;
    // The record ends at offset 12319, so this byte lies just past it and must not be needed or
    // stored.
    longImage[12320] = 0x99;
    LoadLapFileImage(*data, longImage.data(), longImage.size());
    EXPECT_EQ(data->Status, 1);
    EXPECT_EQ(data->RunCount, 3);
    EXPECT_EQ(data->Reserved2[1], 0x77);

    // Eight bytes cover Status and the start of TrackName. The run count and reserved byte set by
    // the long image must fall back to zero, not survive from the earlier load.
    const std::vector<std::uint8_t> shortImage{2, 0, 0, 0, 3, 'a', 'b', 'c'};
    LoadLapFileImage(*data, shortImage.data(), shortImage.size());
    EXPECT_EQ(data->Status, 2);
    EXPECT_EQ(data->TrackName.Str(), "abc");
    EXPECT_EQ(data->RunCount, 0);
    EXPECT_EQ(data->Reserved2[1], 0);
}

TEST_F(LapDataRecord, BoundsCheckNamesTheCountOutside)
{
    EXPECT_EQ(CheckLapDataBounds(*data), "");
    // Ten runs and 200 laps are the inclusive upper limits; 11 and 201 below are the first values
    // refused.
    data->RunCount = 10;
    data->Laps(10) = 200;
    EXPECT_EQ(CheckLapDataBounds(*data), "");
    data->RunCount = 11;
    EXPECT_NE(CheckLapDataBounds(*data).find("run count 11"), std::string::npos);
    data->RunCount = -1;
    EXPECT_NE(CheckLapDataBounds(*data).find("run count -1"), std::string::npos);
    data->RunCount = 1;
    data->Laps(7) = 201;  // beyond RunCount still counts: the grid reads every slot
    EXPECT_NE(CheckLapDataBounds(*data).find("run 7 has 201 laps"), std::string::npos);
}

TEST_F(LapDataRecord, ReadingALapFile)
{
    testing::TempDir dir;
    dir.Write("empty.LAP", "");
    // A non-zero status shows that reading an empty file really resets the record.
    data->Status = 2;
    ReadLapFile(dir.File("empty.LAP"), *data);
    EXPECT_EQ(data->Status, 0);

    data->Status = 2;
    EXPECT_THROW(ReadLapFile(dir.File("missing.LAP"), *data), IoError);
    EXPECT_EQ(data->Status, 2) << "a file that cannot be opened leaves the record as it was";

    try {
        ReadLapFile(dir.Path(), *data);
        FAIL() << "a folder is not a lap file";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.Path()), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kestrion
