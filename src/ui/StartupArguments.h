#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrion {

// What the program's command line asks for, before any window opens.
struct StartupArguments {
    std::optional<int> exitCode;        // set when the program ends at once (help, version, usage error)
    std::string out;                    // printed on standard output before it ends
    std::string err;                    // printed on standard error before it ends
    std::vector<std::string> lapFiles;  // the lap files named, as the system's bytes, whatever their encoding
};

// Reads the arguments after the program's name: --help, --version, a lap file. An unknown option
// and an empty name are usage errors (exit code 64).
StartupArguments ReadStartupArguments(const std::vector<std::string>& args);

}  // namespace kestrion
