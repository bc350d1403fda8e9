// Writes the seed corpus of every fuzz target, made by our own replay writer and import, into
// OUTDIR/<target>/. The seeds in fuzz/corpus are this program's output.
// Usage: kestrion-fuzz-seeds OUTDIR
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInputs.h"
#include "ReplayWriter.h"
#include "TempDir.h"
#include "import/ImportReplay.h"
#include "lapdata/LapData.h"

namespace {

using kestrion::testing::ReplaySpec;
using Bytes = std::vector<std::uint8_t>;

// One instance stands for one target's directory. The constructor makes it, so Add can write
// straight into it, one file per seed under the seed's name.
class Seeds {
public:
    Seeds(std::string root, const std::string& target) : m_dir(std::move(root) + '/' + target)
    {
        // Creates missing parents too and accepts a directory that already exists, so a second run
        // into the same OUTDIR works. Failure throws, which main turns into exit code 1.
        std::filesystem::create_directories(m_dir);
    }
    void Add(const std::string& name, const Bytes& bytes) const
    {
        kestrion::testing::WriteBytes(m_dir + '/' + name, bytes);
    }
    void Add(const std::string& name, const std::string& text) const { Add(name, Bytes(text.begin(), text.end())); }

private:
    std::string m_dir;
};

// Positions round a track of 1000 units, with two samples after the last crossing.
std::vector<std::uint32_t> Laps(std::uint32_t step, int laps, std::uint32_t start = 0)
{
    return kestrion::testing::SteadyLaps(step, laps, start, 2);
}

// A replay of `positions` whose record lengths run through 9 to 9 + spread - 1.
ReplaySpec Replay(const char* track, const char* driver, const std::vector<std::uint32_t>& positions,
                  std::uint16_t spread = 1)
{
    ReplaySpec replaySpec = ReplaySpec::Named(track, driver);
    // Stepping by 5 mixes the lengths instead of raising them one by one: spread 12 gives 9, 14,
    // 19, 12, 17 and so on. A spread that is a multiple of 5 reaches only every fifth length, so
    // 40 gives 9, 14 up to 44. Spread 1 makes every record 9 long, and spread must not be 0, as it
    // is the divisor.
    for (std::size_t i = 0; i < positions.size(); ++i)
        replaySpec.records.push_back({positions[i], static_cast<std::uint16_t>(9 + (i * 5) % spread)});
    return replaySpec;
}

// Lowest byte first, whatever the host's byte order: 188546 is 0x0002E082 and is stored as 82 E0
// 02 00. Nothing checks the range, so the caller must provide bytes at `at` to `at` + 3.
void PutLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A replay with the import target's settings in its unused header bytes.
Bytes ImportSeed(const ReplaySpec& replaySpec, std::int32_t lapUnits, long double trackLength, unsigned flags)
{
    // The settings overwrite bytes of the finished image, so the replay has to be built first.
    Bytes bytes = kestrion::testing::BuildReplay(replaySpec);
    PutLittleEndian(bytes, kestrion::fuzz::kReplayLapUnitsAt, static_cast<std::uint32_t>(lapUnits));
    const kestrion::Real length = kestrion::Real::FromExtended(trackLength);
    std::memcpy(bytes.data() + kestrion::fuzz::kReplayTrackLengthAt, length.bytes.data(), 6);
    bytes[kestrion::fuzz::kReplayFlagsAt] = static_cast<std::uint8_t>(flags);
    return bytes;
}

void ReplayWalkSeeds(const std::string& root)
{
    const Seeds seeds(root, "replay_walk");
    seeds.Add("three-laps", kestrion::testing::BuildReplay(Replay("tst", "Ann Driver", Laps(200, 3), 12)));
    ReplaySpec based = Replay("tst", "Bob", Laps(250, 2));
    // With the default spread each record is 9 bytes long, so 9 * 4 is four whole records and the
    // base stays on a record boundary. Another spread would need another sum here.
    based.base = 240 + 9 * 4;  // the walk ends in the middle of the chain
    seeds.Add("base-mid-chain", kestrion::testing::BuildReplay(based));
    // 65536 is 0x010000, so of the three position bytes only the highest is non-zero.
    seeds.Add("one-record", kestrion::testing::BuildReplay(Replay("t", "d", {65536})));
    // Records repeated to about 600 KB: a walk through several of the reader's blocks.
    ReplaySpec chain = Replay("tst", "Eve", Laps(111, 2), 40);
    // The walk target repeats everything from this offset to the end of the file. Bytes lying
    // between it and the first record would be copied between the repeats and break the chain.
    chain.recordsStart = kestrion::fuzz::kReplayRecordsFrom;  // the records follow the driver name
    Bytes repeated = kestrion::testing::BuildReplay(chain);
    // The target makes 1 + 150 * 4096 / n copies of n record bytes. For n = 2000 that is 308
    // copies, or 616,000 bytes, while the seed itself stays small. A zero here would switch the
    // repeating off.
    repeated[kestrion::fuzz::kReplayRepeatAt] = 150;
    seeds.Add("records-repeated", repeated);
    Bytes zeroLength = kestrion::testing::BuildReplay(Replay("tst", "Cy", Laps(300, 1)));
    zeroLength[zeroLength.size() - 4] = zeroLength[zeroLength.size() - 3] = 0;
    seeds.Add("zero-length", zeroLength);
    Bytes namesOnly = kestrion::testing::BuildReplay(Replay("tst", "Dee", {}));
    // The driver name takes bytes 208 to 222, so a file of 220 bytes has the whole header but
    // lacks the last three characters of the name.
    namesOnly.resize(220);
    seeds.Add("ends-in-driver-name", namesOnly);
}

void ImportReplaySeeds(const std::string& root)
{
    using namespace kestrion::fuzz;
    const Seeds seeds(root, "import_replay");
    // Shared by three seeds below that differ only in their settings, so each shows the effect of
    // one setting on the same records.
    const ReplaySpec threeLaps = Replay("tst", "Ann Driver", Laps(200, 3, 500), 8);
    seeds.Add("three-laps", ImportSeed(threeLaps, 1000, 5280.0L, 0));
    seeds.Add("diagnostics", ImportSeed(threeLaps, 1000, 5280.0L, kFlagDiagnostics));
    seeds.Add("second-run", ImportSeed(Replay("tst", "Bob", Laps(100, 4)), 1000, 2640.0L, kFlagRecordHoldsRun));
    seeds.Add("record-full", ImportSeed(Replay("tst", "Cy", Laps(250, 2)), 1000, 5280.0L, kFlagRecordFull));
    seeds.Add("no-lap-units", ImportSeed(threeLaps, 0, 5280.0L, 0));
    ReplaySpec standing = Replay("kestrel", "Sam Sample", Laps(90, 2), 30);
    const kestrion::testing::ReplayRecord stopped = standing.records[5];
    // Six copies go in before the original, which gives seven records in a row with the same
    // position.
    standing.records.insert(standing.records.begin() + 5, 6, stopped);
    seeds.Add("standstill", ImportSeed(standing, 188546, 8131.2L, kFlagRecordHoldsRun));
}

// The runs come from real imports into one record: a track table and replays are written to a
// temporary directory, imported one after another, and the resulting image is then cut or altered
// for each seed.
void LapFileSeeds(const std::string& root)
{
    using namespace kestrion;
    const Seeds seeds(root, "lap_file");
    testing::TempDir programDir;
    // Name, units per lap and feet per lap. The name must match the track of the replays below,
    // and 1000 the track length that Laps assumes, or the imports would not give the intended
    // laps.
    programDir.Write("TrackDat.Dat", "tst\r\n1000\r\n5280\r\n");
    ProgramState state;
    state.ProgramDir = programDir.Path();
    auto record = std::make_unique<TLapData>();
    ClearLapData(*record);
    // Lets the import run unattended: messages and errors are dropped and each question is
    // answered with Cancel. A run lost that way shows only in runAdded, which is why the loop
    // checks it.
    class Quiet : public Prompts {
        void ShowMessage(const std::string&, const std::string&) override {}
        Answer Ask(const Question&) override { return Answer::Cancel; }
        void ReportError(const std::string&) override {}
        std::optional<std::string> PickFile(const FileDialogRequest&) override { return std::nullopt; }
    } prompts;
    const std::vector<std::uint32_t> steps = {200, 125, 100};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string path = programDir.File("run.RPL");
        // The same file is rewritten for each run, so it must be imported before the next pass.
        // The runs get 3, 4 and 5 laps at 5, 8 and 10 steps per lap.
        testing::WriteReplay(path, Replay("tst", "Driver", Laps(steps[i], 3 + static_cast<int>(i)), 6));
        if (!ImportOneReplay(state, *record, path, prompts).runAdded)
            throw std::runtime_error("a seed run was not imported");
        // Runs count from 1, so RunCount is the run just added. Had an import failed unnoticed,
        // this would rename an earlier run or address run 0.
        record->Setup(record->RunCount).Assign("SETUP" + std::to_string(i + 1) + ".STG");
    }
    record->Status = kStatusSaved;
    Bytes image = LapFileImage(*record);
    // Cut to 678 bytes before the control bytes below are set. The lap file target reads the rest
    // of the record as zeros.
    seeds.Add("short-three-runs", Bytes(image.begin(), image.begin() + 318 + 60 * 6));
    image[fuzz::kLapTrackLengthChoiceAt] = 1;   // 5280 feet, the track's own length
    image[fuzz::kLapControlsAt] = 0b10;         // run 2 hidden
    // The target joins both control bytes to 0x0402: the low ten bits give the hidden mask 2, and
    // bits 10 to 13 give run 1.
    image[fuzz::kLapControlsAt + 1] = 1u << 2;  // delete run 1
    seeds.Add("three-runs", image);
    // Changes the image in place, so the sound "three-runs" seed has to be written before this.
    image[304] = 11;
    seeds.Add("run-count-outside", Bytes(image.begin(), image.begin() + 400));
    seeds.Add("empty", Bytes{});
}

void TrackTableSeeds(const std::string& root)
{
    const Seeds seeds(root, "track_table");
    // The first byte is the name's length, then the name, then the table.
    seeds.Add("found-with-remarks",
              std::string("\x07kestrel") +
                  "Kestrion track table\r\n\r\nkestrel    Kestrel Park Speedway\r\n188546     units\r\n"
                  "8131.2     feet per lap\r\n");
    // The entry follows another track's and mixes lone LF, lone CR and blank lines between its
    // parts. Its length, 2.5E3, is 2500 with text after it.
    seeds.Add("blank-lines-and-exponent", std::string("\x03tst") + "other\r\n1\r\n2\r\ntst\n\n  1000\r\r2.5E3 x\r\n");
    // The feet line is absent. As a line does hold the name, the target accepts an unreadable
    // entry here but not a refusal of the name.
    seeds.Add("ends-inside-entry", std::string("\x03tst") + "tst test track\r\n1000\r\n");
    seeds.Add("not-listed", std::string("\x05dover") + "tst\r\n1000\r\n5280\r\n");
}

void DirectoryFileSeeds(const std::string& root)
{
    const Seeds seeds(root, "directory_file");
    seeds.Add("two-lines", std::string("/setups/\r\n/replays\r\n"));
    // Ctrl-Z is the old DOS end-of-text mark. It stands inside the second line, with more text
    // behind it.
    seeds.Add("ctrl-z", std::string("C:\\setups\\\r\nC:\\replays\x1A\r\nignored\r\n"));
    seeds.Add("lone-line-feed", std::string("one\nline\rsecond  \r\n"));
}

void ScaleLabelSeeds(const std::string& root)
{
    const Seeds seeds(root, "scale_label");
    // 1002.5 lies exactly between two four-digit values: rounding halves away from zero gives
    // 1003, rounding to even 1002. 99994 and 100004 lie on either side of 100000.
    const struct {
        const char* name;
        long double value;
        char separator;
    } values[] = {
        {"ordinary", 180.234L, '.'},          {"ties-away", 1002.5L, ','},      {"scientific", 100004.0L, '.'},
        {"below-five-digits", 99994.0L, '.'}, {"negative", -12.3456L, '.'},     {"zero", 0.0L, '.'},
        {"infinity", __builtin_infl(), '.'},  {"nan", __builtin_nanl(""), '.'},
    };
    for (const auto& v : values) {
        Bytes bytes(11, 0);
        // An x87 long double has ten bytes of value and the rest is padding. Copying only ten
        // keeps undefined padding out of the seeds and leaves byte 10 for the separator.
        std::memcpy(bytes.data(), &v.value, 10);
        bytes[10] = static_cast<std::uint8_t>(v.separator);
        seeds.Add(v.name, bytes);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: kestrion-fuzz-seeds OUTDIR\n";
        return 64;
    }
    // The first exception ends the run with code 1. Seeds written before it stay in OUTDIR, so a
    // failed run can leave a partial corpus.
    try {
        ReplayWalkSeeds(argv[1]);
        ImportReplaySeeds(argv[1]);
        LapFileSeeds(argv[1]);
        TrackTableSeeds(argv[1]);
        DirectoryFileSeeds(argv[1]);
        ScaleLabelSeeds(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "kestrion-fuzz-seeds: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
