#include "cli/LearnTrackCommand.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "import/TrackLearning.h"
#include "import/TrackTable.h"
#include "import/WorkFiles.h"
#include "lapdata/Errors.h"
#include "lapdata/FileLocks.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

// The entry as it goes into the table, with its line ends, but with any other control byte of
// the replay's track name shown as an escape ("\x1B"), so that printing it cannot drive the
// terminal. Other bytes stay the table's own, to be pasted or redirected into it.
std::string EntryForText(std::string_view entry)
{
    std::string out;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const auto b = static_cast<unsigned char>(entry[i]);
        const bool lineEnd = b == '\n' || (b == '\r' && i + 1 < entry.size() && entry[i + 1] == '\n');
        if ((b < 0x20 || b == 0x7F) && !lineEnd) {
            AppendHexEscape(out, b);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace

int LearnTrackCommand(const CommandCall& call)
{
    const ProgramState& state = call.state;
    const std::chrono::milliseconds lockWait = call.lockWait;
    std::ostream& out = call.out;

    const CommandArgs parsed = ParseCommandArgs(call, {"--append", "--json"});
    const std::string& replay = OnePositional(parsed, "replay file");
    std::optional<Extended> feet;
    if (const std::string* length = parsed.Value("--length")) {
        feet = ParseLapLength(*length);
        if (!feet)
            throw UsageError(
                "option --length takes feet (8131.2) or miles ending in mi (1.54mi), from 1 foot to "
                "1000 miles, with \".\" as the decimal point, not \"" +
                *length + "\"");
    }
    const bool append = parsed.Has("--append");
    if (append && !feet)
        throw UsageError("option --append needs --length: an entry holds the length of one lap");

    const LearnedTrack learned = LearnTrackFromReplay(replay);
    std::string entry;
    if (feet)
        entry = TrackEntryText({learned.trackName, learned.lapUnits, *feet, replay, TodayText()});
    // Added before anything is printed, so that a refusal prints nothing on stdout.
    const std::string tablePath = InProgramDir(state, kTrackTableFile);
    if (append) {
        // The table is read, checked and replaced as one step that no other Kestrion interleaves.
        const FolderLocks lock({ProgramDirGuard(state)}, lockWait);
        AppendTrackEntry(tablePath, learned.trackName, entry);
    }

    if (parsed.Has("--json")) {
        Json doc = {{"track", JsonWindows1252(learned.trackName)},
                    {"lap_units", learned.lapUnits},
                    {"crossings", learned.crossingsUsed}};
        if (feet)
            doc["entry"] = JsonWindows1252(entry);
        out << JsonText(doc) << '\n';
        return kExitOk;
    }
    out << "Track: " << NameForText(learned.trackName) << "\nLap units: " << learned.lapUnits << " (estimated from "
        << learned.crossingsUsed << (learned.crossingsUsed == 1 ? " crossing" : " crossings") << " of the line)\n";
    // The entry as the table gets it, CR LF included, so that it can be pasted or redirected there.
    if (feet)
        out << "Entry:\n" << EntryForText(entry);
    if (append)
        out << "Added to " << Escaped(tablePath) << '\n';
    return kExitOk;
}

}  // namespace kestrion::cli
