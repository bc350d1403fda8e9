#include "cli/Commands.h"

#include "cli/Json.h"
#include "import/ReplayFile.h"
#include "lapdata/Errors.h"
#include "lapdata/LapData.h"
#include "lapdata/ProgramState.h"

#include <filesystem>
#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>

namespace kestrion::cli {

namespace {

constexpr const char* kUsage =
    "Usage: kestrion-cli [--dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info REPLAY.RPL [--json]   the replay's track, driver, samples and completed laps\n"
    "  show LAPFILE [--json]      the runs of a lap file and every lap speed in mph\n"
    "\n"
    "Options:\n"
    "  --dir DIR      the program directory (default: the current directory)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit codes: 0 success, 1 error, 2 refused by the program's rules, 64 usage error.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments of one command: positional ones in order, and the options it knows.
struct CommandArgs {
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
};

CommandArgs ParseCommandArgs(const std::vector<std::string>& args, std::size_t first,
                             const std::set<std::string>& knownFlags, const std::set<std::string>& knownValues)
{
    CommandArgs parsed;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (knownFlags.count(a) != 0) {
                parsed.flags.insert(a);
            } else if (knownValues.count(a) != 0) {
                if (i + 1 >= args.size())
                    throw UsageError("option " + a + " needs a value");
                parsed.values[a] = args[++i];
            } else {
                throw UsageError("unknown option " + a);
            }
        } else {
            parsed.positional.push_back(a);
        }
    }
    return parsed;
}

const std::string& OnePositional(const CommandArgs& args, const char* what)
{
    if (args.positional.size() != 1)
        throw UsageError(std::string("expected one ") + what);
    return args.positional.front();
}

// Names for a reader: printable bytes as they stand, others as escapes ("\0", "\xE9").
std::string Printable(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) {
            out += "\\0";
        } else if (b < 0x20 || b >= 0x7F || b == '\\') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += ch;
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
        out << "Track: " << Printable(track) << "\nDriver: " << Printable(driver) << "\nSamples: " << positions.size()
            << "\nLaps: " << laps << '\n';
    }
    return kExitOk;
}

std::unique_ptr<TLapData> ReadValidLapFile(const std::string& path)
{
    auto data = std::make_unique<TLapData>();
    ReadLapFile(path, *data);
    const std::string fault = CheckLapDataBounds(*data);
    if (!fault.empty())
        throw FormatError("The lap file \"" + path + "\" is invalid: " + fault + '.');
    return data;
}

int Show(const std::vector<std::string>& args, std::size_t first, std::ostream& out)
{
    const CommandArgs parsed = ParseCommandArgs(args, first, {"--json"}, {});
    const auto data = ReadValidLapFile(OnePositional(parsed, "lap file"));
    if (parsed.Has("--json")) {
        out << "{\"status\": " << data->Status << ", \"track\": " << JsonString(data->TrackName.Str())
            << ", \"runs\": [";
        for (int run = 1; run <= data->RunCount; ++run) {
            out << (run > 1 ? ", " : "") << "{\"run\": " << run
                << ", \"driver\": " << JsonString(data->Driver(run).Str())
                << ", \"setup\": " << JsonString(data->Setup(run).Str()) << ", \"speeds\": [";
            for (int lap = 1; lap <= data->Laps(run); ++lap)
                out << (lap > 1 ? ", " : "") << JsonNumber(data->Speed(lap, run).ToDouble());
            out << "]}";
        }
        out << "]}\n";
        return kExitOk;
    }
    out << "Status: " << data->Status << "\nTrack: " << Printable(data->TrackName.View()) << "\nRuns: " << data->RunCount
        << '\n';
    for (int run = 1; run <= data->RunCount; ++run) {
        out << "Run " << run << ": driver \"" << Printable(data->Driver(run).View()) << "\", setup \""
            << Printable(data->Setup(run).View()) << "\", " << int{data->Laps(run)} << " laps\n";
        for (int lap = 1; lap <= data->Laps(run); ++lap)
            out << "  lap " << lap << ": " << ShortestText(data->Speed(lap, run).ToDouble()) << " mph\n";
    }
    return kExitOk;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        ProgramState state;
        state.ProgramDir = std::filesystem::current_path().string();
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
                state.ProgramDir = args[++i];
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
        if (command == "info")
            return Info(args, i + 1, out);
        if (command == "show")
            return Show(args, i + 1, out);
        throw UsageError("unknown command \"" + command + "\"");
    } catch (const UsageError& e) {
        err << "kestrion-cli: " << e.what() << "\n\n" << kUsage;
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "kestrion-cli: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace kestrion::cli
