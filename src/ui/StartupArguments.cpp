/*
 * Turns the command line into a StartupArguments result without printing or exiting itself; the
 * caller acts on exitCode, out and err. Two passes run over the arguments, the first for help and
 * version, the second for errors and file names.
 */
#include "ui/StartupArguments.h"

#include "lapdata/Errors.h"

namespace kestrion {

namespace {

constexpr const char* kUsage =
    "Usage: kestrion [LAPFILE]\n"
    "\n"
    "Kestrion compares NASCAR Racing 3 car setups lap by lap. It works in the folder it is started\n"
    "in, which holds Directry.TXT, TrackDat.Dat and README.TXT. A lap file given is opened at once.\n"
    "\n"
    "Options:\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

StartupArguments UsageError(const std::string& what)
{
    StartupArguments result;
    result.exitCode = 64;
    result.err = "kestrion: " + what + "\n\n" + kUsage;
    return result;
}

}  // namespace

StartupArguments ReadStartupArguments(const std::vector<std::string>& args)
{
    StartupArguments result;
    // This pass comes first so that "--bogus --help" still shows the help with exit code 0. The
    // earlier of --help and --version wins.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            result.exitCode = 0;
            result.out = kUsage;
            return result;
        }
        if (arg == "--version") {
            result.exitCode = 0;
            result.out = "kestrion 1.1\n";
            return result;
        }
    }
    for (const std::string& arg : args) {
        if (arg.empty())
            return UsageError("an empty name was given where a lap file was expected");
        // A lone "-" is not an option and is kept as a file name.
        if (arg.size() > 1 && arg[0] == '-')
            return UsageError("unknown option " + Escaped(arg));
        result.lapFiles.push_back(arg);
    }
    return result;
}

}  // namespace kestrion
