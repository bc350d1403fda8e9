/*
 * Holds the one list of what kestrion-cli can do and builds the help texts from it. Each entry
 * ties a command's name to its usage, description, handler and value options. FindCommand gives
 * the entry for a name, and ParseCommandArgs later reads the value options from that same entry
 * through call.command, so parsing and dispatch share one source. ProgramHelp and CommandHelp send
 * the usage through Wrapped and the description through Indented, then close with the same options
 * text. The table is constant and lives as long as the program, so pointers and spans into it stay
 * valid.
 */
#include "cli/CommandTable.h"

#include <array>

#include "cli/AnalysisCommands.h"
#include "cli/ChartCommand.h"
#include "cli/CompareCommand.h"
#include "cli/LapCommands.h"
#include "cli/LearnTrackCommand.h"
#include "cli/LibraryCommands.h"
#include "cli/ShowCommands.h"
#include "cli/StatsCommand.h"
#include "cli/TraceCommands.h"

namespace kestrion::cli {

namespace {

// The options of each command that take a value.
constexpr std::array<std::string_view, 1> kStatsValues = {"--runs"};
// The size of each of these arrays must equal its number of names. Too small a size does not
// compile, but too large a one leaves empty names at the end: AsksForHelp would then take an empty
// argument for an option and skip the word after it.
constexpr std::array<std::string_view, 5> kCompareValues = {"--runs", "--reference", "--margin", "--gap", "--window"};
constexpr std::array<std::string_view, 2> kImportValues = {"--into", "--setup"};
constexpr std::array<std::string_view, 4> kTraceValues = {"--runs", "--points", "--reference", "--units"};
constexpr std::array<std::string_view, 3> kSegmentsValues = {"--runs", "--sectors", "--reference"};
constexpr std::array<std::string_view, 3> kChartValues = {"--mode", "--hide", "--out"};
// The flags --every-lap, --turns, --best-lap and --json are absent because they take no value.
// Were --json listed, AsksForHelp would take the second word of "--json --help" for its value and
// miss the request for help.
constexpr std::array<std::string_view, 11> kPlotValues = {"--runs",   "--view",    "--units",   "--reference",
                                                          "--window", "--hide",    "--out",     "--size",
                                                          "--points", "--sectors", "--distance"};
constexpr std::array<std::string_view, 5> kReportValues = {"--runs", "--out", "--reference", "--window", "--units"};
// Options are compared whole, so --run here and --runs elsewhere are different options, and
// neither works as a short form of the other.
constexpr std::array<std::string_view, 1> kDeleteValues = {"--run"};
constexpr std::array<std::string_view, 1> kLearnTrackValues = {"--length"};
constexpr std::array<std::string_view, 1> kLibraryListValues = {"--track"};
constexpr std::array<std::string_view, 1> kLibraryAddValues = {"--setup"};
// A value is exactly one argument, so a reason of several words has to reach the program as a
// single quoted one.
constexpr std::array<std::string_view, 2> kLibraryExcludeValues = {"--lap", "--reason"};
constexpr std::array<std::string_view, 1> kLibraryIncludeValues = {"--lap"};
constexpr std::array<std::string_view, 2> kLibraryExportValues = {"--runs", "--into"};

// The order here is the order of the help, and the array's size follows from the entries. A usage
// is one line without breaks, since Wrapped chooses them; a description carries its own breaks,
// since Indented only adds the indent. Names of two words, such as "library add", are one string
// with a single space. The entries hold only views of literals and of the arrays above, which
// therefore must stay constants at namespace scope. An entry with {} has no options that take a
// value.
constexpr std::array kCommands = {
    Command{
        "info", "info REPLAY.RPL [--json]", "the replay's track, driver, samples and completed laps", InfoCommand, {}},
    Command{"show",
            "show LAPFILE [--json | --csv]",
            "the runs of a lap file, every lap speed in mph and, when the track is in the\n"
            "track table, every lap time in seconds and the speed range; --csv prints one\n"
            "line per lap: run,driver,setup,lap,speed_mph,lap_time_s",
            ShowCommand,
            {}},
    Command{"stats", "stats LAPFILE|--runs ID,ID... [--json]",
            "best lap, clean laps (within 107% of the best), their average, median and\n"
            "standard deviation, and each run's difference to the best run; --runs takes\n"
            "runs of one track from the run library instead of a lap file's",
            StatsCommand, kStatsValues},
    Command{"compare", "compare LAPFILE|--runs ID,ID... [--reference N] [--margin S] [--gap S] [--window W] [--json]",
            "every run against the reference run (default: the lowest clean mean): the\n"
            "difference with its 95% interval, whether it is faster, slower or the same\n"
            "within the margin (default 0.1 s), the laps needed to show a gap (default\n"
            "0.1 s), the fall-off and the best window of W laps (default 5)",
            CompareCommand, kCompareValues},
    Command{"trace", "trace LAPFILE|--runs ID,ID... [--points G] [--reference N] [--units mph|kmh] [--json]",
            "each run along the lap, from its positions in the run library: its laps within\n"
            "107% of its best traced lap, their mean speed and time into the lap at G points\n"
            "(default 500) and the gap to the reference (default: the lowest mean traced\n"
            "lap) with its 95% interval; the text says where each run loses and gains most",
            TraceCommand, kTraceValues},
    Command{"segments", "segments LAPFILE|--runs ID,ID... [--sectors N | --turns] [--reference N] [--json]",
            "each run's time in every sector (N equal ones, default 3) or turn against the\n"
            "reference's, with its 95% interval and verdict, where it gains and loses most,\n"
            "and the theoretical best lap: the best time of each segment, summed",
            SegmentsCommand, kSegmentsValues},
    Command{"import", "import --into LAPFILE [--setup NAME] REPLAY.RPL...",
            "every replay as the next run of LAPFILE (created when missing), then saved;\n"
            "LAPFILE changes only when every replay was added",
            ImportCommand, kImportValues},
    Command{"chart", "chart LAPFILE --mode speed|time [--hide N,N...] --out FILE.png|FILE.svg [--json]",
            "the chart of the lap file as the window draws it; --json prints the captions", ChartCommand, kChartValues},
    Command{"plot",
            "plot LAPFILE|--runs ID,ID... --view speed|time|delta|rolling|distribution|trace|gap|segments "
            "[--units mph|kmh] [--reference N] [--window W] [--hide N,N...] [--every-lap] [--points G] [--sectors N | "
            "--turns] "
            "[--distance feet|percent] [--best-lap] --out FILE.png|FILE.svg|FILE.pdf [--size WxH] [--json]",
            "the analysis chart as the analysis window draws it, with axes, titles and\n"
            "legend (default size 1000x600); the value axis fits the clean laps, or every\n"
            "lap with --every-lap; --json prints the series or boxes drawn and the value\n"
            "axis's range; trace, gap and segments are drawn along the lap from the runs'\n"
            "positions (--best-lap: the speed trace of each run's best lap)",
            PlotCommand, kPlotValues},
    Command{"report", "report LAPFILE|--runs ID,ID... --out FILE.pdf [--reference N] [--window W] [--units mph|kmh]",
            "the analysis report: statistics table and lap-speed, lap-time and\n"
            "distribution charts, and when runs have positions the time gap along the lap\n"
            "and the sector table",
            ReportCommand, kReportValues},
    Command{"delete", "delete LAPFILE --run N", "run N taken out of the lap file, which is then saved", DeleteCommand,
            kDeleteValues},
    Command{"learn-track", "learn-track REPLAY.RPL [--length FEET|Nmi] [--append] [--json]",
            "the position units of one lap of the replay's track, estimated from its\n"
            "crossings of the line; --length prints the track table entry (feet, or miles\n"
            "ending in mi), --append adds it to TrackDat.Dat",
            LearnTrackCommand, kLearnTrackValues},
    Command{"library list", "library list [--track T] [--json]",
            "every run of the run library, oldest first (or those of track T): id, date,\n"
            "track, driver, setup, laps, clean laps, best lap and mean of the clean laps in\n"
            "seconds, whether its positions are kept, tags and note",
            LibraryListCommand, kLibraryListValues},
    Command{"library show",
            "library show ID [--json]",
            "everything of run ID: what list shows, each lap's speed and time, the laps left\n"
            "out with their reasons, and its replay",
            LibraryShowCommand,
            {}},
    Command{"library add", "library add REPLAY.RPL|FOLDER... [--setup NAME] [--json]",
            "each replay (a folder: its *.RPL files) imported as import does it and recorded\n"
            "in the run library, without a lap file; a replay that fails is reported and the\n"
            "others still go in",
            LibraryAddCommand, kLibraryAddValues},
    Command{"library note",
            "library note ID TEXT [--json]",
            "TEXT as the note of run ID (\"\" removes it)",
            LibraryNoteCommand,
            {}},
    Command{"library tag", "library tag ID TAG... [--json]", "the tags added to run ID", LibraryTagCommand, {}},
    Command{"library untag", "library untag ID TAG... [--json]", "the tags taken from run ID", LibraryUntagCommand, {}},
    Command{"library exclude", "library exclude ID --lap N --reason TEXT [--json]",
            "lap N of run ID left out of the statistics, for the reason given", LibraryExcludeCommand,
            kLibraryExcludeValues},
    Command{"library include", "library include ID --lap N [--json]", "lap N of run ID counted again",
            LibraryIncludeCommand, kLibraryIncludeValues},
    Command{"library remove",
            "library remove ID [--json]",
            "run ID taken out of the run library, its replay with it when no other run has it",
            LibraryRemoveCommand,
            {}},
    Command{"library export", "library export --runs ID,ID... --into FILE.LAP [--overwrite] [--json]",
            "up to ten runs of one track, in the order given, saved as a lap file; an\n"
            "existing FILE.LAP is replaced only with --overwrite",
            LibraryExportCommand, kLibraryExportValues},
    Command{"library check",
            "library check [--json]",
            "the run library checked for damage (exit 1) and for runs that a lap file's run\n"
            "would match more than once (exit 2; the earliest is taken)",
            LibraryCheckCommand,
            {}},
    Command{"library backup",
            "library backup FILE [--overwrite] [--json]",
            "a copy of the run library, consistent while others write to it; an existing\n"
            "FILE is replaced only with --overwrite, the library itself never",
            LibraryBackupCommand,
            {}},
};

// The space at the end matters: "COMMAND" or a command's usage is appended to this directly.
constexpr std::string_view kProgram = "kestrion-cli [--dir DIR] [--library FILE] ";

// Printed as it stands, without Wrapped or Indented, so its line breaks and indents are part of
// the text. Both helps end with it, and its last newline ends their output.
constexpr std::string_view kOptionsAndExitCodes =
    "Options:\n"
    "  --dir DIR      the program directory (default: the current directory)\n"
    "  --library FILE the run library (default: $XDG_DATA_HOME/kestrion/library.sqlite,\n"
    "                 else ~/.local/share/kestrion/library.sqlite); import records its\n"
    "                 runs there; stats, compare, plot and report leave out the laps it\n"
    "                 leaves out of a lap file's runs; trace and segments take the\n"
    "                 runs' positions from it\n"
    "  --wait SECONDS how long import, delete, learn-track --append and library add and\n"
    "                 export wait for another Kestrion to finish with the same files\n"
    "                 (default: 10)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit codes: 0 success, 1 error, 2 refused by the program's rules, 64 usage error.\n";

// The usage line broken into lines of at most kWidth characters after prefix, between bracketed
// groups, the lines after the first indented by indent spaces.
std::string Wrapped(std::string_view prefix, std::string_view usage, std::size_t indent)
{
    // With the prefix "  ", the usage of plot fills 37 characters up to "--view". The list of
    // views has 56, and 37 + 1 + 56 = 94 is over 90, so the list starts a new line. A word longer
    // than the width is never cut; it overruns its line.
    constexpr std::size_t kWidth = 90;
    std::string out(prefix);
    std::size_t lineStart = 0;
    int depth = 0;
    std::size_t wordStart = 0;
    // The loop runs one step past the last character, so that the last word, which no space
    // follows, is added too.
    for (std::size_t i = 0; i <= usage.size(); ++i) {
        if (i < usage.size() && (usage[i] != ' ' || depth > 0)) {
            // A space ends a word only at depth 0, so "[--json | --csv]" moves to a new line as
            // one piece. Outside brackets an option may be parted from its value, as "--view" is
            // from its list.
            depth += usage[i] == '[' ? 1 : usage[i] == ']' ? -1 : 0;
            continue;
        }
        const std::string_view word = usage.substr(wordStart, i - wordStart);
        // The 1 is the space that would precede the word. The first word, with wordStart 0, is
        // neither moved nor given a space: it joins the prefix, which brings its own.
        if (wordStart > 0 && out.size() - lineStart + 1 + word.size() > kWidth) {
            out += '\n';
            // Taken before the indent is added, so the indent counts towards the width of the new
            // line.
            lineStart = out.size();
            out.append(indent, ' ');
        } else if (wordStart > 0) {
            out += ' ';
        }
        out += word;
        wordStart = i + 1;
    }
    return out;
}

// Each line of text after indent spaces.
std::string Indented(std::string_view text, std::size_t indent)
{
    // The indent goes in at the start and after each newline, so "a\nb" with 2 becomes "  a\n
    // b\n". The closing newline is added at the end; text that already ended in one would get a
    // line of blanks.
    std::string out(indent, ' ');
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out.append(indent, ' ');
    }
    return out + '\n';
}

}  // namespace

std::span<const Command> Commands()
{
    return kCommands;
}

// The match is exact and sensitive to case. Commands of two words need both in name, joined by one
// space: "library" alone gives nullptr. The caller does not own the result, which points into the
// table.
const Command* FindCommand(std::string_view name)
{
    for (const Command& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

std::string ProgramHelp()
{
    std::string out = "Usage: " + std::string(kProgram) + "COMMAND [ARGUMENTS]\n\nCommands:\n";
    // Usage lines after the first are indented by 7 and descriptions by 6, which keeps a continued
    // usage apart from the description below it.
    for (const Command& command : kCommands)
        out += Wrapped("  ", command.usage, 7) + '\n' + Indented(command.about, 6);
    return out + '\n' + std::string(kOptionsAndExitCodes);
}

std::string CommandHelp(const Command& command)
{
    // The 7 is the width of "Usage: ", so continued lines start under the program's name. The
    // prefix counts towards the width: for show it takes 49 characters and the usage 29, and the
    // 78 fit on one line.
    return Wrapped("Usage: " + std::string(kProgram), command.usage, 7) + "\n\n" + Indented(command.about, 2) + '\n' +
           std::string(kOptionsAndExitCodes);
}

}  // namespace kestrion::cli
