// The replay reader on arbitrary files: the names, the walk of the record chain backwards, and the
// position work file that the import's first stage writes. The walk is compared with a plain
// reading of the same bytes in memory, so a fault in the reader's block reads shows as a
// difference, not only as a crash. One header byte that the reader never reads makes the records
// repeat, so that files larger than the reader's blocks are walked too.
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "FuzzInputs.h"
#include "FuzzSupport.h"
#include "import/ReadReplay.h"
#include "import/ReplayFile.h"
#include "lapdata/Errors.h"

namespace kestrion::fuzz {
namespace {

// The replay file that an input stands for: the input itself, or with its records repeated.
std::vector<std::uint8_t> ReplayBytes(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size <= kReplayRecordsFrom || data[kReplayRepeatAt] == 0)
        return bytes;
    const std::size_t records = size - kReplayRecordsFrom;
    const std::size_t copies = 1 + std::size_t{data[kReplayRepeatAt]} * 4096 / records;
    bytes.reserve(kReplayRecordsFrom + records * copies);
    for (std::size_t i = 1; i < copies; ++i)
        bytes.insert(bytes.end(), data + kReplayRecordsFrom, data + size);
    return bytes;
}

// Prompts for a record that is empty: the reader never asks anything then.
class SilentPrompts : public Prompts {
public:
    void ShowMessage(const std::string& title, const std::string&) override { Fail("unexpected message " + title); }
    Answer Ask(const Question& q) override { Fail("unexpected question " + q.text); }
    void ReportError(const std::string& text) override { Fail("unexpected error report " + text); }
    std::optional<std::string> PickFile(const FileDialogRequest&) override { Fail("unexpected file dialog"); }
};

void CheckNames(ReplayFile& replay, const std::vector<std::uint8_t>& bytes)
{
    std::string track;
    for (std::size_t i = 24; i < 32; ++i) {
        if (bytes[i] != 0)
            track += static_cast<char>(bytes[i]);
    }
    Require(replay.TrackName().Str() == track, "the track name is not header bytes 24..31 without zero bytes");
    try {
        const std::string driver = replay.DriverName();
        Require(bytes.size() >= 223, "a driver name was read from a file that ends before byte 223");
        Require(driver == std::string(reinterpret_cast<const char*>(bytes.data()) + 208, 15),
                "the driver name is not bytes 208..222 as they stand");
    } catch (const FormatError&) {
        Require(bytes.size() < 223, "a file that holds bytes 208..222 was refused for its driver name");
    }
}

void CheckWorkFile(const std::vector<std::uint32_t>& positions)
{
    const std::string work = ReadFile(ScratchFile(kPositionWorkFile));
    Require(work.size() == 4 * positions.size(), "the work file does not hold 4 bytes for each record visited");
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::uint8_t entry[4];
        std::memcpy(entry, work.data() + 4 * i, 4);
        const std::uint32_t value = entry[0] | entry[1] << 8 | entry[2] << 16;
        Require(entry[3] == 0 && value == positions[i], "a work file entry differs from the record's position");
    }
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrion;
    using namespace kestrion::fuzz;
    const std::vector<std::uint8_t> bytes = ReplayBytes(data, size);
    const std::string path = ScratchFile("fuzzed.RPL");
    WriteFile(path, bytes);
    std::optional<ReplayChain> expected;
    if (bytes.size() >= 48)
        expected = WalkReplayBytes(bytes);

    // The walk hands out every record up to a damaged one, then refuses the file.
    std::vector<std::uint32_t> visited;
    try {
        ReplayFile replay(path);
        Require(expected.has_value(), "a file shorter than the header was taken for a replay");
        CheckNames(replay, bytes);
        replay.WalkRecords([&](std::uint32_t v) {
            Require(v < (1u << 24), "a position value wider than 24 bits");
            visited.push_back(v);
        });
        Require(!expected->damaged, "the walk went through a chain that leads outside the records");
        Require(visited == expected->positions, "the walk visited other positions than the chain holds");
    } catch (const FormatError&) {
        Require(!expected || expected->damaged, "a sound chain was refused");
        Require(!expected || visited == expected->positions, "the walk before the damaged record went astray");
    }

    // The reader's first stage writes what the walk visits, and refuses what the walk refuses.
    ProgramState state;
    state.ProgramDir = ScratchDir();
    auto record = std::make_unique<TLapData>();
    ClearLapData(*record);
    ShortString<8> trackName;
    std::string driverName;
    SilentPrompts prompts;
    try {
        Require(ReadReplay(path, trackName, *record, driverName, state, prompts), "an empty record refused a replay");
        Require(expected && !expected->damaged && bytes.size() >= 223, "a replay that cannot be walked was read");
        Require(driverName.size() == 15, "the driver name has not 15 characters");
        CheckWorkFile(expected->positions);
    } catch (const FormatError&) {
        Require(!expected || expected->damaged || bytes.size() < 223, "the reader refused a sound replay");
    }
    return 0;
}
