/*
 * Checks ReadReplay, which turns a replay file into the position work file replytmp.dat in the
 * program directory and hands back the names of the track and the driver. The fixture writes a
 * replay from a ReplaySpec, runs the reader on it and decodes the work file, so that a test
 * compares plain numbers. Other tests feed damaged bytes or unusable paths and expect a
 * FormatError or an IoError whose text names the file concerned. The last test drives
 * ReplayFile::WalkRecords directly, without a work file.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ReplayWriter.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "import/ReadReplay.h"
#include "import/ReplayFile.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

using testing::ReplaySpec;

// A program directory with an empty record, and a replay file beside it.
class ReplayReader : public ::testing::Test {
protected:
    ReplayReader() : lapData(std::make_unique<TLapData>())
    {
        // An empty record holds no runs and is not marked as loaded, so the track check lets any
        // replay through until a test changes RunCount or Status.
        ClearLapData(*lapData);
        state.ProgramDir = dir.Path();
    }

    // Writes the replay under the same name each time and reads it. The names land in trackName
    // and driverName, and false means that the reader refused. Exceptions pass through, so the
    // tests that expect one call ReadReplay themselves.
    bool Read(const ReplaySpec& replaySpec)
    {
        testing::WriteReplay(dir.File("run.RPL"), replaySpec);
        return ReadReplay(dir.File("run.RPL"), trackName, *lapData, driverName, state, prompts);
    }

    // The entries of the position work file, in file order.
    std::vector<std::uint32_t> WorkEntries() const
    {
        // An entry is a 24-bit position in 4 bytes, lowest byte first: 00 00 01 00 is 0x010000 =
        // 65536.
        const auto bytes = dir.ReadBytes("replytmp.dat");
        EXPECT_EQ(bytes.size() % 4, 0u);
        std::vector<std::uint32_t> values;
        // Written as i + 3 < size because the size is unsigned: size - 3 would wrap round for an
        // empty file, which a refused replay leaves.
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            EXPECT_EQ(bytes[i + 3], 0) << "the top byte of an entry is 0";
            values.push_back(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16));
        }
        return values;
    }

    testing::TempDir dir;
    ProgramState state;
    testing::ScriptedPrompts prompts;
    std::unique_ptr<TLapData> lapData;
    ShortString<8> trackName;
    std::string driverName;
};

TEST_F(ReplayReader, TrackNameSkipsZeroBytes)
{
    struct Case {
        std::array<std::uint8_t, 8> bytes;
        std::string expected;
    };
    // A zero byte is skipped wherever it stands and does not end the name: "at", 0, "la" gives
    // "atla". A name that fills the 8 bytes has no zero at all.
    const Case cases[] = {
        {{'a', 't', 0, 'l', 'a', 0, 0, 0}, "atla"},
        {{'m', 'i', 'c', 'h', 'i', 'g', 'a', 'n'}, "michigan"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {{0xE9, 't', 0, 0, 0, 0, 0, 'z'}, "\xE9tz"},
    };
    for (const auto& c : cases) {
        ReplaySpec replaySpec;
        replaySpec.trackBytes = c.bytes;
        replaySpec.WithPositions({1, 2, 3});
        ASSERT_TRUE(Read(replaySpec));
        EXPECT_EQ(trackName.Str(), c.expected);
        EXPECT_EQ(trackName.length, c.expected.size());
    }
}

TEST_F(ReplayReader, DriverNameAlwaysHasFifteenCharacters)
{
    ReplaySpec first;
    // Unlike the track name, the driver's name keeps its zero bytes: 15 bytes in, 15 characters
    // out. The expected strings give the length 15 explicitly, since a std::string made from the
    // literal alone would stop at the first zero.
    first.driverBytes = {'B', 'o', 'b', 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'q'};
    first.WithPositions({5});
    ASSERT_TRUE(Read(first));
    EXPECT_EQ(driverName, std::string("Bob\0x\0\0\0\0\0\0\0\0\0q", 15));

    // driverName still holds the 15 characters of the first replay here, so a reader that
    // appended, or replaced just the first two letters, would fail.
    ASSERT_TRUE(Read(ReplaySpec::Named("t", "Al").WithPositions({5})));
    EXPECT_EQ(driverName, std::string("Al\0\0\0\0\0\0\0\0\0\0\0\0\0", 15)) << "only the second replay's name";
}

TEST_F(ReplayReader, WorkFileHoldsPositionsLastRecordFirst)
{
    ReplaySpec replaySpec = ReplaySpec::Named("trk", "drv");
    // The lengths differ, so a fixed step from record to record would go wrong. 0xFFFFFF is the
    // largest position that three bytes hold.
    replaySpec.records = {{100, 16}, {0x010000, 9}, {300, 40}, {0xFFFFFF, 12}};
    ASSERT_TRUE(Read(replaySpec));
    EXPECT_EQ(WorkEntries(), (std::vector<std::uint32_t>{0xFFFFFF, 300, 0x010000, 100}));
    const auto bytes = dir.ReadBytes("replytmp.dat");
    // The third entry lies at bytes 8 to 11. Checking it raw pins the byte order in the file
    // itself, independent of the decoding in WorkEntries.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 12)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00}));
    EXPECT_FALSE(dir.Exists("GetReply.Txt")) << "no trace without diagnostics";
}

TEST_F(ReplayReader, BaseEndsTheWalk)
{
    // Records of 16 bytes from offset 240: the k-th record (from 0) starts at 240 + 16 k.
    struct Case {
        const char* name;
        std::int32_t base;
        std::size_t entries;
    };
    // Five records start at 240, 256, 272, 288 and 304. With base 253 the limit is 273: the walk
    // goes on past 304 and 288, but 272 is below the limit, so that record is still written and
    // ends the walk, which makes 3 entries. With 0x7FFFFFFF, base + 20 no longer fits in 32 bits,
    // and the result must still be that of a base beyond the file.
    const Case cases[] = {
        // The walk goes on past a record that starts at or after base + 20.
        {"FirstRecordAtBasePlus16", 224, 5},
        {"SecondRecordAtBasePlus19EndsTheWalk", 237, 4},
        {"SecondRecordAtBasePlus20GoesOn", 236, 5},
        {"BaseInTheMiddle", 253, 3},
        {"HugeBaseGivesTheLastRecordOnly", 0x7FFFFFFF, 1},
        {"BaseBeyondTheFileGivesTheLastRecordOnly", 100000, 1},
    };
    for (const auto& c : cases) {
        ReplaySpec replaySpec = ReplaySpec::Named("t", "d").WithPositions({10, 20, 30, 40, 50});
        replaySpec.base = c.base;
        ASSERT_TRUE(Read(replaySpec)) << c.name;
        const auto entries = WorkEntries();
        EXPECT_EQ(entries.size(), c.entries) << c.name;
        // The walk starts at the end of the file, so the last position, 50, comes first however
        // early the walk ends.
        EXPECT_EQ(entries.front(), 50u) << c.name;
    }
}

TEST_F(ReplayReader, TrackCheckComparesWithTheLoadedRecord)
{
    // A record that holds runs is checked whatever its status says; one without runs only when its
    // status says it is loaded.
    struct Case {
        std::int32_t status;
        std::int32_t runs;
        const char* loaded;
        const char* replay;
        bool accepted;
    };
    // Names must agree in full length and in case: "Atlanta" and "atlant" are both refused against
    // "atlanta". In the first row neither the runs nor the status call for the check, so a
    // different name passes.
    const Case cases[] = {
        {0, 0, "other", "atlanta", true},    {1, 1, "atlanta", "atlanta", true},  {2, 1, "atlanta", "atlanta", true},
        {1, 1, "atlanta", "Atlanta", false}, {2, 1, "atlanta", "atlant", false},  {2, 1, "atlant", "atlanta", false},
        {0, 1, "other", "atlanta", false},   {0, 10, "atlanta", "atlant", false}, {0, 3, "atlanta", "atlanta", true},
        {1, 0, "atlanta", "atlant", false},
    };
    for (const auto& c : cases) {
        lapData->Status = c.status;
        lapData->RunCount = c.runs;
        lapData->TrackName.Assign(c.loaded);
        const auto before = LapFileImage(*lapData);
        testing::ScriptedPrompts fresh;
        // The prompts outlive a case, so they are replaced by fresh ones; a message from a refused
        // case would otherwise be found by the next accepted one.
        prompts = fresh;
        const bool accepted = Read(ReplaySpec::Named(c.replay, "d").WithPositions({1, 2}));
        EXPECT_EQ(accepted, c.accepted) << c.loaded << " / " << c.replay;
        // Comparing the whole lap file image shows that the reader leaves the lap data alone,
        // whether it accepts the replay or not.
        EXPECT_EQ(LapFileImage(*lapData), before);
        if (c.accepted) {
            EXPECT_TRUE(prompts.Messages().empty());
            EXPECT_EQ(WorkEntries().size(), 2u);
        } else {
            EXPECT_EQ(
                prompts.Messages(),
                std::vector<std::string>{"Track Mis-match: Replay Track Does Not Match Lap Data Track !\n"
                                         "The replay \"" +
                                         dir.File("run.RPL") + "\" was driven at \"" + c.replay +
                                         "\", the lap data holds runs of \"" + c.loaded + "\"; nothing was changed."});
            // An accepted case earlier in the loop left two entries in this file. Finding it empty
            // shows that the old positions are dropped even on a refusal, so they cannot be taken
            // for those of the refused replay.
            EXPECT_TRUE(dir.ReadBytes("replytmp.dat").empty()) << "a refused replay leaves an empty work file";
        }
    }
}

TEST_F(ReplayReader, DiagnosticsTraceEveryEntry)
{
    state.DiagnosticsOn = true;
    ASSERT_TRUE(Read(ReplaySpec::Named("t", "d").WithPositions({0, 7, 65536, 188545})));
    // The trace has the order of the work file, last record first, one decimal number to a line
    // with CR LF. A position of 0 is traced like the others.
    EXPECT_EQ(dir.ReadText("GetReply.Txt"), "188545\r\n65536\r\n7\r\n0\r\n");
}

TEST_F(ReplayReader, LargeReplaysAreWalkedCompletely)
{
    // Far more records than one read block holds, with record lengths that vary.
    ReplaySpec replaySpec = ReplaySpec::Named("t", "d");
    // Lengths run from 9 to 208 bytes, over 5 million bytes together, so block borders fall at
    // changing places inside the records.
    for (std::uint32_t i = 0; i < 50000; ++i)
        replaySpec.records.push_back({i % 188546, static_cast<std::uint16_t>(9 + i % 200)});
    ASSERT_TRUE(Read(replaySpec));
    const auto entries = WorkEntries();
    ASSERT_EQ(entries.size(), 50000u);
    for (std::size_t k = 0; k < entries.size(); ++k)
        ASSERT_EQ(entries[k], (49999 - k) % 188546) << k;
}

// Malformed replays end with an error that names the replay, never a hang or a read outside it.
TEST_F(ReplayReader, MalformedReplaysEndWithAnErrorNamingTheReplay)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    auto valid = [] { return testing::BuildReplay(ReplaySpec::Named("t", "d").WithPositions({1, 2, 3})); };
    auto withLastLength = [&](std::uint16_t length) {
        auto b = valid();
        // The last record's length stands 4 bytes before the end of the file, low byte first. The
        // walk begins there, so a bad value takes effect on its first step.
        b[b.size() - 4] = static_cast<std::uint8_t>(length);
        b[b.size() - 3] = static_cast<std::uint8_t>(length >> 8);
        return b;
    };
    auto negativeBase = [&] {
        auto b = valid();
        b[0] = b[1] = b[2] = b[3] = 0xFF;  // -1: below the start of the chain
        return b;
    };
    auto truncated = [&] {
        auto b = valid();
        b.resize(b.size() - 7);  // ends inside the last record
        return b;
    };
    // A length 40 below the file size leads from the end back to about offset 40, still inside the
    // header. The length 0xFFFF = 65535 is more than the whole file and leads to before its start.
    const Case cases[] = {
        {"Empty", {}, "too short"},
        {"ShorterThanHeader", std::vector<std::uint8_t>(47, 1), "too short"},
        {"EndsBeforeDriverName", std::vector<std::uint8_t>(220, 1), "driver name"},
        {"ZeroLength", withLastLength(0), "length of 0"},
        {"LengthShorterThanARecord", withLastLength(5), "too short for a record"},
        {"LengthIntoTheHeader", withLastLength(static_cast<std::uint16_t>(valid().size() - 40)), "into the header"},
        {"LengthBeforeTheFile", withLastLength(0xFFFF), "before the start of the file"},
        {"BaseBelowTheChain", negativeBase(), "damaged"},
        {"EndsInsideARecord", truncated(), "damaged"},
    };
    for (const auto& c : cases) {
        testing::WriteBytes(dir.File("bad.RPL"), c.bytes);
        try {
            ReadReplay(dir.File("bad.RPL"), trackName, *lapData, driverName, state, prompts);
            // ADD_FAILURE records the failure and lets the loop go on to the next case. An
            // exception of another type is not caught here and ends the whole test.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(dir.File("bad.RPL")), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
        }
    }
}

TEST_F(ReplayReader, MissingReplayIsAnInputOutputError)
{
    EXPECT_THROW(ReadReplay(dir.File("none.RPL"), trackName, *lapData, driverName, state, prompts), IoError);
    // The replay has to be opened before the work file is created, so that a mistyped path leaves
    // nothing behind.
    EXPECT_FALSE(dir.Exists("replytmp.dat"));
}

TEST_F(ReplayReader, UncreatableWorkFileIsAnInputOutputError)
{
    testing::WriteReplay(dir.File("run.RPL"), ReplaySpec::Named("t", "d").WithPositions({1}));
    // The replay is valid, so the missing folder is the one cause of failure, and the error has to
    // name the work file rather than the replay.
    state.ProgramDir = dir.File("no-such-folder");
    try {
        ReadReplay(dir.File("run.RPL"), trackName, *lapData, driverName, state, prompts);
        FAIL() << "the work file cannot be created";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("replytmp.dat"), std::string::npos) << e.what();
    }
}

TEST(ReplayFileWalk, VisitsInDrivingOrderReversed)
{
    testing::TempDir dir;
    // Starting half way round a lap of 1000 units puts the first position at 500, and finishing
    // three laps takes the car over the line three times. Each crossing shows as a fall from one
    // position to the next.
    testing::SpeedProfile profile;
    profile.lapUnits = 1000;
    profile.trackLengthFeet = 5280;
    profile.lapSpeedsMph = {100, 110, 120};
    profile.startFraction = 0.5;
    const auto positions = testing::PositionsFromProfile(profile);
    testing::WriteReplay(dir.File("p.RPL"), ReplaySpec::Named("t", "d").WithPositions(positions));
    ReplayFile replay(dir.File("p.RPL"));
    std::vector<std::uint32_t> visited;
    replay.WalkRecords([&](std::uint32_t v) { visited.push_back(v); });
    std::reverse(visited.begin(), visited.end());
    EXPECT_EQ(visited, positions);
    int crossings = 0;
    for (std::size_t i = 1; i < positions.size(); ++i)
        crossings += positions[i] < positions[i - 1] ? 1 : 0;
    EXPECT_EQ(crossings, 3);
    EXPECT_EQ(positions.front(), 500u);
}

}  // namespace
}  // namespace kestrion
