#include "cli/Commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "charts/LapCsv.h"
#include "cli/AnalysisCommands.h"
#include "cli/Arguments.h"
#include "cli/ChartCommand.h"
#include "cli/CompareCommand.h"
#include "cli/Json.h"
#include "cli/LapCommands.h"
#include "cli/LearnTrackCommand.h"
#include "cli/StatsCommand.h"
#include "import/Refusal.h"
#include "import/ReplayFile.h"
#include "import/RunInsertion.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"
#include "lapdata/LapFile.h"
#include "lapdata/LapTime.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

constexpr const char* kUsage =
    "Usage: kestrion-cli [--dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info REPLAY.RPL [--json]\n"
    "      the replay's track, driver, samples and completed laps\n"
    "  show LAPFILE [--json | --csv]\n"
    "      the runs of a lap file, every lap speed in mph and, when the track is in the\n"
    "      track table, every lap time in seconds and the speed range; --csv prints one\n"
    "      line per lap: run,driver,setup,lap,speed_mph,lap_time_s\n"
    "  stats LAPFILE [--json]\n"
    "      best lap, clean laps (within 107% of the best), their average, median and\n"
    "      standard deviation, and each run's difference to the best run\n"
    "  import --into LAPFILE [--setup NAME] REPLAY.RPL...\n"
    "      every replay as the next run of LAPFILE (created when missing), then saved;\n"
    "      LAPFILE changes only when every replay was added\n"
    "  chart LAPFILE --mode speed|time [--hide N,N...] --out FILE.png|FILE.svg [--json]\n"
    "      the chart of the lap file as the window draws it; --json prints the captions\n"
    "  plot LAPFILE --view speed|time|delta|rolling|distribution [--units mph|kmh]\n"
    "       [--reference N] [--window W] [--hide N,N...] --out FILE.png|FILE.svg|FILE.pdf\n"
    "       [--size WxH] [--json]\n"
    "      the analysis chart as the analysis window draws it, with axes, titles and\n"
    "      legend (default size 1000x600); --json prints the series or boxes drawn\n"
    "  report LAPFILE --out FILE.pdf [--reference N] [--window W] [--units mph|kmh]\n"
    "      the analysis report: statistics table and lap-speed, lap-time and\n"
    "      distribution charts\n"
    "  delete LAPFILE --run N\n"
    "      run N taken out of the lap file, which is then saved\n"
    "  learn-track REPLAY.RPL [--length FEET|Nmi] [--append] [--json]\n"
    "      the position units of one lap of the replay's track, estimated from its\n"
    "      crossings of the line; --length prints the track table entry (feet, or miles\n"
    "      ending in mi), --append adds it to TrackDat.Dat\n"
    "\n"
    "Options:\n"
    "  --dir DIR      the program directory (default: the current directory)\n"
    "  --wait SECONDS how long import, delete and learn-track --append wait for another\n"
    "                 Kestrion to finish with the same files (default: 10)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit codes: 0 success, 1 error, 2 refused by the program's rules, 64 usage error.\n";

// A name for a reader: up to its first zero byte, decoded from Windows-1252; control characters,
// the five unmapped bytes and the backslash as escapes ("\x09", "\x81", "\x5C").
std::string TextName(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes.substr(0, bytes.find('\0'))) {
        const auto b = static_cast<unsigned char>(ch);
        const char32_t codePoint = Windows1252CodePoint(b);
        if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || b == '\\') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            AppendUtf8(out, codePoint);
        }
    }
    return out;
}

int Info(const std::vector<std::string>& args, std::size_t first, std::ostream& out)
{
    const CommandArgs parsed = ParseCommandArgs(args, first, {"--json"}, {});
    ReplayFile replay(OnePositional(parsed, "replay file"));
    const std::string driver = replay.DriverName();
    const std::string track = replay.TrackName().Str();
    std::vector<std::uint32_t> positions;
    replay.WalkRecords([&](std::uint32_t v) { positions.push_back(v); });
    std::reverse(positions.begin(), positions.end());
    std::size_t laps = 0;
    for (std::size_t i = 1; i < positions.size(); ++i)
        laps += positions[i] < positions[i - 1] ? 1 : 0;

    if (parsed.Has("--json")) {
        out << "{\"track\": " << JsonString(track) << ", \"driver\": " << JsonString(driver)
            << ", \"samples\": " << positions.size() << ", \"laps\": " << laps << ", \"positions\": [";
        for (std::size_t i = 0; i < positions.size(); ++i)
            out << (i ? ", " : "") << positions[i];
        out << "]}\n";
    } else {
        out << "Track: " << TextName(track) << "\nDriver: " << TextName(driver) << "\nSamples: " << positions.size()
            << "\nLaps: " << laps << '\n';
    }
    return kExitOk;
}

// The track constants and speed range of the record's track, or nothing when "TrackDat.Dat" is
// missing or does not list the track: lap times are an extra of show, not a condition of it.
// A table that exists but cannot be read, or whose entry is malformed, is an error.
std::optional<ProgramState> SpeedRangeOf(const TLapData& data, const std::string& path, const ProgramState& state)
{
    std::error_code ignored;
    if (!std::filesystem::exists(InProgramDir(state, kTrackTableFile), ignored))
        return std::nullopt;
    ProgramState withTrack = state;
    try {
        LoadTrackData(data.TrackName, withTrack);
    } catch (const Refusal&) {
        return std::nullopt;
    }
    try {
        FindSpeedRange(data, withTrack);
    } catch (const ArithmeticError& e) {
        throw ArithmeticError(e.what() + ("\nIn the lap file " + Quoted(path) + "."));
    }
    return withTrack;
}

// The lap time of a lap with a speed; nothing for a lap without one.
std::optional<Real> TimeOfLap(const TLapData& data, int lap, int run, const ProgramState& track)
{
    const Real& speed = data.Speed(lap, run);
    if (!(speed.Value() > 0.0L))
        return std::nullopt;
    return LapTime(track.TrackLength, speed);
}

void ShowJson(const TLapData& data, const std::optional<ProgramState>& track, std::ostream& out)
{
    out << "{\"status\": " << data.Status << ", \"track\": " << JsonString(data.TrackName.Str());
    if (track)
        out << ", \"max_speed\": " << JsonNumber(track->MaxSpeed.ToDouble())
            << ", \"min_lap_time\": " << JsonNumber(track->MinLapTime.ToDouble());
    out << ", \"runs\": [";
    for (int run = 1; run <= data.RunCount; ++run) {
        out << (run > 1 ? ", " : "") << "{\"run\": " << run << ", \"driver\": " << JsonString(data.Driver(run).Str())
            << ", \"setup\": " << JsonString(data.Setup(run).Str()) << ", \"speeds\": [";
        for (int lap = 1; lap <= data.Laps(run); ++lap)
            out << (lap > 1 ? ", " : "") << JsonNumber(data.Speed(lap, run).ToDouble());
        out << ']';
        if (track) {
            out << ", \"times\": [";
            for (int lap = 1; lap <= data.Laps(run); ++lap) {
                const auto time = TimeOfLap(data, lap, run, *track);
                out << (lap > 1 ? ", " : "") << (time ? JsonNumber(time->ToDouble()) : "null");
            }
            out << ']';
        }
        out << '}';
    }
    out << "]}\n";
}

void ShowText(const TLapData& data, const std::optional<ProgramState>& track, std::ostream& out)
{
    out << "Status: " << data.Status << "\nTrack: " << TextName(data.TrackName.View()) << "\nRuns: " << data.RunCount
        << '\n';
    if (track)
        out << "Fastest lap: " << ShortestText(track->MaxSpeed.ToDouble())
            << " mph\nShortest lap time: " << ShortestText(track->MinLapTime.ToDouble()) << " s\n";
    for (int run = 1; run <= data.RunCount; ++run) {
        out << "Run " << run << ": driver \"" << TextName(data.Driver(run).View()) << "\", setup \""
            << TextName(data.Setup(run).View()) << "\", " << int{data.Laps(run)} << " laps\n";
        for (int lap = 1; lap <= data.Laps(run); ++lap) {
            out << "  lap " << lap << ": " << ShortestText(data.Speed(lap, run).ToDouble()) << " mph";
            if (track) {
                if (const auto time = TimeOfLap(data, lap, run, *track))
                    out << ", " << ShortestText(time->ToDouble()) << " s";
            }
            out << '\n';
        }
    }
}

int Show(const std::vector<std::string>& args, std::size_t first, const ProgramState& state, std::ostream& out)
{
    const CommandArgs parsed = ParseCommandArgs(args, first, {"--json", "--csv"}, {});
    if (parsed.Has("--json") && parsed.Has("--csv"))
        throw UsageError("options --json and --csv exclude each other");
    auto data = std::make_unique<TLapData>();
    const std::string& path = OnePositional(parsed, "lap file");
    LoadCheckedLapFile(path, *data);
    const std::optional<ProgramState> track = SpeedRangeOf(*data, path, state);
    if (parsed.Has("--csv"))
        out << LapCsv(*data, track ? std::optional<Real>(track->TrackLength) : std::nullopt);
    else if (parsed.Has("--json"))
        ShowJson(*data, track, out);
    else
        ShowText(*data, track, out);
    return kExitOk;
}

// The program directory given by --dir, or the current directory: it must be a folder that can be
// opened, since the work files and the tables live there.
std::string UsableProgramDir(const std::string* given)
{
    std::string dir;
    if (given != nullptr) {
        dir = *given;
    } else {
        std::error_code error;
        dir = std::filesystem::current_path(error).string();
        if (error)
            throw IoError("The current directory cannot be used as the program directory: " + error.message() +
                          ". Change to an existing folder, or give one with --dir.");
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0)
        throw IoError(DescribeIoFailure("use the program directory", dir, errno));
    if (!S_ISDIR(info.st_mode))
        throw IoError(DescribeIoFailure("use the program directory", dir, ENOTDIR));
    return dir;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        ProgramState state;
        std::optional<std::string> dir;
        std::chrono::milliseconds lockWait = kDefaultLockWait;
        std::size_t i = 0;
        for (; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h") {
                out << kUsage;
                return kExitOk;
            }
            if (args[i] == "--version") {
                out << "kestrion-cli 1.1\n";
                return kExitOk;
            }
            if (args[i] == "--dir") {
                if (i + 1 >= args.size())
                    throw UsageError("option --dir needs a value");
                if (args[i + 1].empty())
                    throw UsageError("option --dir needs a folder, not an empty name");
                dir = args[++i];
                continue;
            }
            if (args[i] == "--wait") {
                if (i + 1 >= args.size())
                    throw UsageError("option --wait needs a value");
                lockWait = std::chrono::seconds(ParseNumberOption(args[++i], "--wait", 0, 3600));
                continue;
            }
            break;
        }
        if (i >= args.size())
            throw UsageError("no command given");
        const std::string& command = args[i];
        for (std::size_t k = i + 1; k < args.size(); ++k) {
            if (args[k] == "--help" || args[k] == "-h") {
                out << kUsage;
                return kExitOk;
            }
        }
        state.ProgramDir = UsableProgramDir(dir ? &*dir : nullptr);
        if (command == "info")
            return Info(args, i + 1, out);
        if (command == "show")
            return Show(args, i + 1, state, out);
        if (command == "import")
            return ImportCommand(args, i + 1, state, lockWait, out, err);
        if (command == "chart")
            return ChartCommand(args, i + 1, state, out);
        if (command == "compare")
            return CompareCommand(args, i + 1, state, out);
        if (command == "stats")
            return StatsCommand(args, i + 1, state, out);
        if (command == "plot")
            return PlotCommand(args, i + 1, state, out);
        if (command == "report")
            return ReportCommand(args, i + 1, state, out);
        if (command == "delete")
            return DeleteCommand(args, i + 1, lockWait, out);
        if (command == "learn-track")
            return LearnTrackCommand(args, i + 1, state, lockWait, out);
        throw UsageError("unknown command " + Quoted(command));
    } catch (const UsageError& e) {
        err << "kestrion-cli: " << ForDisplay(e.what()) << "\n\n" << kUsage;
        return kExitUsage;
    } catch (const Refusal& e) {
        err << "kestrion-cli: " << ForDisplay(e.what()) << '\n';
        return kExitRefused;
    } catch (const std::exception& e) {
        err << "kestrion-cli: " << TextOfFailure(e) << '\n';
        return kExitError;
    }
}

int FinishOutput(int exitCode, std::FILE* out, std::ostream& err)
{
    // Output that never reached its file is a failure, even when everything else went well.
    errno = 0;
    const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(out) == 0;
    const int closeError = errno;
    if (flushed && closed)
        return exitCode;
    const int error = !flushed ? flushError : closeError;
    err << "kestrion-cli: Cannot write the output to standard output" << (error != 0 ? ": " : "")
        << (error != 0 ? std::strerror(error) : "") << ". What was printed is incomplete.\n";
    return exitCode == kExitOk ? kExitError : exitCode;
}

}  // namespace kestrion::cli
