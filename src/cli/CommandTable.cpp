#include "cli/CommandTable.h"

#include <array>

#include "cli/AnalysisCommands.h"
#include "cli/ChartCommand.h"
#include "cli/CompareCommand.h"
#include "cli/LapCommands.h"
#include "cli/LearnTrackCommand.h"
#include "cli/ShowCommands.h"
#include "cli/StatsCommand.h"

namespace kestrion::cli {

namespace {

// The options of each command that take a value.
constexpr std::array<std::string_view, 1> kStatsValues = {"--runs"};
constexpr std::array<std::string_view, 5> kCompareValues = {"--runs", "--reference", "--margin", "--gap", "--window"};
constexpr std::array<std::string_view, 2> kImportValues = {"--into", "--setup"};
constexpr std::array<std::string_view, 3> kChartValues = {"--mode", "--hide", "--out"};
constexpr std::array<std::string_view, 8> kPlotValues = {"--runs",   "--view", "--units", "--reference",
                                                         "--window", "--hide", "--out",   "--size"};
constexpr std::array<std::string_view, 5> kReportValues = {"--runs", "--out", "--reference", "--window", "--units"};
constexpr std::array<std::string_view, 1> kDeleteValues = {"--run"};
constexpr std::array<std::string_view, 1> kLearnTrackValues = {"--length"};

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
    Command{"import", "import --into LAPFILE [--setup NAME] REPLAY.RPL...",
            "every replay as the next run of LAPFILE (created when missing), then saved;\n"
            "LAPFILE changes only when every replay was added",
            ImportCommand, kImportValues},
    Command{"chart", "chart LAPFILE --mode speed|time [--hide N,N...] --out FILE.png|FILE.svg [--json]",
            "the chart of the lap file as the window draws it; --json prints the captions", ChartCommand, kChartValues},
    Command{
        "plot",
        "plot LAPFILE|--runs ID,ID... --view speed|time|delta|rolling|distribution [--units mph|kmh] [--reference N] "
        "[--window W] [--hide N,N...] [--every-lap] --out FILE.png|FILE.svg|FILE.pdf [--size WxH] [--json]",
        "the analysis chart as the analysis window draws it, with axes, titles and\n"
        "legend (default size 1000x600); the value axis fits the clean laps, or every\n"
        "lap with --every-lap; --json prints the series or boxes drawn and the value\n"
        "axis's range",
        PlotCommand, kPlotValues},
    Command{"report", "report LAPFILE|--runs ID,ID... --out FILE.pdf [--reference N] [--window W] [--units mph|kmh]",
            "the analysis report: statistics table and lap-speed, lap-time and\n"
            "distribution charts",
            ReportCommand, kReportValues},
    Command{"delete", "delete LAPFILE --run N", "run N taken out of the lap file, which is then saved", DeleteCommand,
            kDeleteValues},
    Command{"learn-track", "learn-track REPLAY.RPL [--length FEET|Nmi] [--append] [--json]",
            "the position units of one lap of the replay's track, estimated from its\n"
            "crossings of the line; --length prints the track table entry (feet, or miles\n"
            "ending in mi), --append adds it to TrackDat.Dat",
            LearnTrackCommand, kLearnTrackValues},
};

constexpr std::string_view kProgram = "kestrion-cli [--dir DIR] [--library FILE] ";

constexpr std::string_view kOptionsAndExitCodes =
    "Options:\n"
    "  --dir DIR      the program directory (default: the current directory)\n"
    "  --library FILE the run library (default: $XDG_DATA_HOME/kestrion/library.sqlite,\n"
    "                 else ~/.local/share/kestrion/library.sqlite); stats, compare, plot\n"
    "                 and report leave out the laps it leaves out of a lap file's runs\n"
    "  --wait SECONDS how long import, delete and learn-track --append wait for another\n"
    "                 Kestrion to finish with the same files (default: 10)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit codes: 0 success, 1 error, 2 refused by the program's rules, 64 usage error.\n";

// The usage line broken into lines of at most kWidth characters after prefix, between bracketed
// groups, the lines after the first indented by indent spaces.
std::string Wrapped(std::string_view prefix, std::string_view usage, std::size_t indent)
{
    constexpr std::size_t kWidth = 90;
    std::string out(prefix);
    std::size_t lineStart = 0;
    int depth = 0;
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i <= usage.size(); ++i) {
        if (i < usage.size() && (usage[i] != ' ' || depth > 0)) {
            depth += usage[i] == '[' ? 1 : usage[i] == ']' ? -1 : 0;
            continue;
        }
        const std::string_view word = usage.substr(wordStart, i - wordStart);
        if (wordStart > 0 && out.size() - lineStart + 1 + word.size() > kWidth) {
            out += '\n';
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
    for (const Command& command : kCommands)
        out += Wrapped("  ", command.usage, 7) + '\n' + Indented(command.about, 6);
    return out + '\n' + std::string(kOptionsAndExitCodes);
}

std::string CommandHelp(const Command& command)
{
    return Wrapped("Usage: " + std::string(kProgram), command.usage, 7) + "\n\n" + Indented(command.about, 2) + '\n' +
           std::string(kOptionsAndExitCodes);
}

}  // namespace kestrion::cli
