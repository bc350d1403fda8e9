#include "import/ImportReplay.h"

#include <charconv>
#include <memory>
#include <optional>

#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
#include "import/ReplayLapSpeeds.h"
#include "import/RunInsertion.h"
#include "import/TextItems.h"
#include "import/TrackTable.h"
#include "import/WorkFiles.h"
#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

// Nothing else reads "PPU.TXT": it is rewritten to hold its first integer alone, and must exist.
void RewritePpuTrace(const ProgramState& state)
{
    const std::string path = InProgramDir(state, kPpuTraceFile);
    const std::string text = ReadWholeFile(path, "trace file", 1u << 20);
    TextLines lines(text);
    const auto item = NextItem(lines);
    const auto value = item ? ParseInteger(item->text) : std::nullopt;
    if (!value)
        throw FormatError("The trace file " + Quoted(path) + " does not begin with an integer.");

    char line[16];
    auto [end, ec] = std::to_chars(line, line + 12, *value);
    (void)ec;  // 12 characters hold every 32-bit integer
    *end++ = '\r';
    *end++ = '\n';
    BinaryFile file(path, BinaryFile::Mode::Create, "trace file");
    file.Write(line, static_cast<std::size_t>(end - line));
    file.Close();
}

// The positions of the complete position work file (last record first) into the log, read before
// the lap speed builder deletes the file.
void LogWorkFile(const std::string& workPath, PositionLog& log)
{
    BinaryFile work(workPath, BinaryFile::Mode::Read, "position work file");
    constexpr std::size_t kBatch = 1 << 14;
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(4 * kBatch);
    const auto values = std::make_unique_for_overwrite<std::uint32_t[]>(kBatch);
    while (const std::size_t got = work.ReadSome(bytes.get(), 4 * kBatch)) {
        const std::size_t n = got / 4;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* b = bytes.get() + 4 * i;
            values[i] = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        }
        log.Take(values.get(), n);
        if (got % 4 != 0)
            throw IoError("Cannot read the position work file " + Quoted(workPath) +
                          ": it ends inside a 4-byte position.");
    }
    work.Close();
}

std::int64_t ReplaySize(const std::string& path)
{
    BinaryFile replay(path, BinaryFile::Mode::Read, "replay");
    return replay.Size();
}

}  // namespace

void ImportReplay(std::string& ReplayFileName, ShortString<8>& ReplayTrackName, TLapData& LapData, bool& RunAdded,
                  std::string& ReplayDriverName, ProgramState& state, Prompts& prompts,
                  const std::function<void()>& recordChanging, ReplayCapture* capture)
{
    // False until the run is in, whatever the caller passed.
    RunAdded = false;
    std::optional<ReplayWalk> walk;
    if (capture != nullptr) {
        ReplayBlockObserver* const blocks = capture->blocks;
        *capture = ReplayCapture{};
        capture->blocks = blocks;
        walk.emplace();
        walk->blocks = capture->blocks;
    }
    // One walk over the replay gives the speeds; the reader, the track lookup and the builder
    // through the position work file take over where that walk cannot decide alone.
    std::string workPath = InProgramDir(state, kSpeedWorkFile);
    switch (ReadReplayLapSpeeds(ReplayFileName, ReplayTrackName, LapData, ReplayDriverName, state, prompts, {},
                                walk ? &*walk : nullptr)) {
        case ReplaySpeedsOutcome::Refused:
            return;
        case ReplaySpeedsOutcome::Written:
            break;
        case ReplaySpeedsOutcome::NeedsTwoPasses:
            if (!ReadReplay(ReplayFileName, ReplayTrackName, LapData, ReplayDriverName, state, prompts))
                return;
            LoadTrackData(ReplayTrackName, state);
            workPath = InProgramDir(state, kPositionWorkFile);
            if (walk) {
                // What the single walk took before it handed over is not the whole replay.
                walk.emplace();
                LogWorkFile(workPath, walk->positions);
                walk->replaySize = ReplaySize(ReplayFileName);
            }
            BuildLapSpeeds(workPath, state);
            break;
    }

    if (recordChanging)
        recordChanging();
    AddRunFromSpeeds(ReplayTrackName, LapData, workPath, ReplayDriverName, RunAdded, state, prompts);
    if (RunAdded)
        LapData.Status = kStatusChanged;
    if (state.DiagnosticsOn)
        RewritePpuTrace(state);
    if (!RunAdded)
        return;
    FindSpeedRange(LapData, state);
    if (walk) {
        capture->positions = walk->positions.DrivingOrder(LapData.Laps(LapData.RunCount));
        capture->lapUnits = state.LapUnits;
        capture->trackLength = state.TrackLength;
        capture->replaySize = walk->replaySize;
        capture->captured = true;
    }
}

ImportOutcome ImportOneReplay(ProgramState& state, TLapData& lapData, const std::string& path, Prompts& prompts,
                              const std::function<void()>& recordChanging, ReplayCapture* capture)
{
    state.ReplayFileName = path;
    state.ReplayTrackName = ShortString<8>{};
    state.RunAdded = false;
    try {
        ImportReplay(state.ReplayFileName, state.ReplayTrackName, lapData, state.RunAdded, state.ReplayDriverName,
                     state, prompts, recordChanging, capture);
    } catch (const ArithmeticError& e) {
        // The arithmetic's own text first, then which replay and track it was working on.
        throw ArithmeticError(e.what() + ("\n" + DescribeImport(state)));
    }
    const ImportOutcome outcome{state.RunAdded};
    state.RunAdded = false;
    return outcome;
}

}  // namespace kestrion
