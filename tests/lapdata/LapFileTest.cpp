/*
 * Exercises saving a lap record to disk and loading it back with checks. Saves are judged by the
 * bytes on disk and by a listing of the temporary folder, which reveals any leftover file. Loads
 * are judged by the record afterwards: a refused file must leave it untouched, while a short but
 * valid one fills the missing part with zeros. Each test has its own folder and a cleared record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "TempDir.h"
#include "lapdata/Errors.h"
#include "lapdata/LapFile.h"

namespace kestrion {
namespace {

class LapFile : public ::testing::Test {
protected:
    LapFile() : data(std::make_unique<TLapData>()) { ClearLapData(*data); }

    // Names of the files in the folder, to see that no temporary file is left behind.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make comparison with
        // a literal list dependable.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempDir dir;
    std::unique_ptr<TLapData> data;
};

TEST_F(LapFile, SavedImageCarriesStatusOneAndLeavesTheRecordAlone)
{
    data->Status = kStatusChanged;
    data->RunCount = 2;
    data->Speed(3, 2) = Real::FromExtended(160.5L);
    WriteLapFileAtomically(dir.File("a.LAP"), *data);

    const auto bytes = dir.ReadBytes("a.LAP");
    ASSERT_EQ(bytes.size(), 12320u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(bytes[304], 2);
    // The file must equal the record's image except for the status, whose low byte is set to 1
    // here. The other status bytes are already zero in the expected image.
    auto expected = LapFileImage(*data);
    expected[0] = 1;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(data->Status, kStatusChanged) << "the caller marks the record saved once the file is whole";
    EXPECT_EQ(Listing(), std::vector<std::string>{"a.LAP"});
}

TEST_F(LapFile, ReplacesAnExistingFileWhole)
{
    // The old content is longer than a record, so writing over it without cutting it off would
    // leave 20000 bytes instead of 12320.
    dir.Write("a.LAP", std::string(20000, 'x'));
    WriteLapFileAtomically(dir.File("a.LAP"), *data);
    EXPECT_EQ(dir.ReadBytes("a.LAP").size(), 12320u);
    EXPECT_EQ(Listing(), std::vector<std::string>{"a.LAP"});
}

TEST_F(LapFile, FailedSavesLeaveThePreviousFileAndNoTemporary)
{
    std::filesystem::create_directory(dir.File("folder.LAP"));
    struct Case {
        const char* name;
        std::string path;
    };
    // The first path has no parent folder to write into; the second names an existing folder,
    // which a file cannot replace.
    const Case cases[] = {
        {"MissingFolder", dir.File("nowhere/a.LAP")},
        {"TargetIsAFolder", dir.File("folder.LAP")},
    };
    dir.Write("keep.LAP", "previous");
    for (const auto& c : cases) {
        try {
            WriteLapFileAtomically(c.path, *data);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const IoError& e) {
            // The message has to name the path the caller asked for, so that a failed save can be
            // traced to its target.
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{"folder.LAP", "keep.LAP"})) << c.name;
    }
    EXPECT_EQ(dir.ReadText("keep.LAP"), "previous");
}

TEST_F(LapFile, CheckedLoadReplacesTheRecordOnlyWhenTheFileIsSound)
{
    auto image = LapFileImage(*data);
    image[0] = 1;
    image[304] = 11;  // RunCount outside 0..10
    std::string text(image.begin(), image.end());
    dir.Write("bad.LAP", text);

    // These values differ from those in bad.LAP, so a partial load before the exception would show
    // in the checks below.
    data->Status = kStatusChanged;
    data->RunCount = 3;
    EXPECT_THROW(LoadCheckedLapFile(dir.File("bad.LAP"), *data), FormatError);
    EXPECT_THROW(LoadCheckedLapFile(dir.File("missing.LAP"), *data), IoError);
    EXPECT_THROW(LoadCheckedLapFile(dir.Path(), *data), IoError);
    EXPECT_EQ(data->Status, kStatusChanged);
    EXPECT_EQ(data->RunCount, 3);

    text[304] = 4;
    // The first 400 bytes include the run count at 304 but end within the speeds. Being short is
    // no reason for refusal.
    dir.Write("good.LAP", text.substr(0, 400));
    LoadCheckedLapFile(dir.File("good.LAP"), *data);
    EXPECT_EQ(data->Status, 1);
    EXPECT_EQ(data->RunCount, 4);
}

// The bytes read tell a short file (its missing part read as zeros) from a whole one; bytes after
// the record are not read.
TEST_F(LapFile, CheckedLoadGivesTheBytesReadUpToAWholeRecord)
{
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 0},
        {1, 1},
        {400, 400},
        {kLapDataSize - 1, kLapDataSize - 1},
        {kLapDataSize, kLapDataSize},
        {kLapDataSize + 1, kLapDataSize},
        {3 * kLapDataSize, kLapDataSize},
    };
    for (const auto& [size, read] : cases) {
        // Zero bytes pass the bounds check, as run and lap counts of 0 are allowed, so size alone
        // decides the result.
        dir.Write("a.LAP", std::string(size, '\0'));
        EXPECT_EQ(LoadCheckedLapFile(dir.File("a.LAP"), *data), read) << size;
    }
}

}  // namespace
}  // namespace kestrion
