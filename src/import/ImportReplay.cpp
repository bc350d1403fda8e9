#include "import/ImportReplay.h"

#include <charconv>
#include <optional>

#include "import/LapSpeeds.h"
#include "import/ReadReplay.h"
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

}  // namespace

void ImportReplay(std::string& ReplayFileName, ShortString<8>& ReplayTrackName, TLapData& LapData, bool& RunAdded,
                  std::string& ReplayDriverName, ProgramState& state, Prompts& prompts,
                  const std::function<void()>& recordChanging)
{
    // False until the run is in, whatever the caller passed.
    RunAdded = false;
    if (!ReadReplay(ReplayFileName, ReplayTrackName, LapData, ReplayDriverName, state, prompts))
        return;
    LoadTrackData(ReplayTrackName, state);

    std::string workPath = InProgramDir(state, kPositionWorkFile);
    BuildLapSpeeds(workPath, state);

    if (recordChanging)
        recordChanging();
    AddRunFromSpeeds(ReplayTrackName, LapData, workPath, ReplayDriverName, RunAdded, state, prompts);
    if (RunAdded)
        LapData.Status = kStatusChanged;
    if (state.DiagnosticsOn)
        RewritePpuTrace(state);
    if (RunAdded)
        FindSpeedRange(LapData, state);
}

ImportOutcome ImportOneReplay(ProgramState& state, TLapData& lapData, const std::string& path, Prompts& prompts,
                              const std::function<void()>& recordChanging)
{
    state.ReplayFileName = path;
    state.ReplayTrackName = ShortString<8>{};
    state.RunAdded = false;
    try {
        ImportReplay(state.ReplayFileName, state.ReplayTrackName, lapData, state.RunAdded, state.ReplayDriverName,
                     state, prompts, recordChanging);
    } catch (const ArithmeticError& e) {
        // The arithmetic's own text first, then which replay and track it was working on.
        throw ArithmeticError(e.what() + ("\n" + DescribeImport(state)));
    }
    const ImportOutcome outcome{state.RunAdded};
    state.RunAdded = false;
    return outcome;
}

}  // namespace kestrion
