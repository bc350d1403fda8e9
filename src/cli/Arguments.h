#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lapdata/LapData.h"

namespace kestrion::cli {

// A command line that does not fit the usage: the program prints the usage and exits with 64.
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
    // The value of an option, or nullptr when it was not given.
    const std::string* Value(const std::string& option) const;
};

// Splits args[first..] into positional arguments, flags and options with a value. Throws
// UsageError for an unknown option and for an option without its value.
CommandArgs ParseCommandArgs(const std::vector<std::string>& args, std::size_t first,
                             const std::set<std::string>& knownFlags, const std::set<std::string>& knownValues);

// The same for the arguments of a command, with the options that take a value from its entry in the
// command table.
struct CommandCall;
CommandArgs ParseCommandArgs(const CommandCall& call, const std::set<std::string>& knownFlags);

// True when args[first..] ask for help: "--help" or "-h" where an option may stand. The word after
// one of valueOptions is that option's value, as ParseCommandArgs takes it, so "--setup --help"
// names a setup.
bool AsksForHelp(const std::vector<std::string>& args, std::size_t first,
                 std::span<const std::string_view> valueOptions);

// Returns the one positional argument; throws UsageError when there is not exactly one.
const std::string& OnePositional(const CommandArgs& args, const char* what);

// Returns the value of an option that must be given; throws UsageError when it is missing.
const std::string& RequiredValue(const CommandArgs& args, const std::string& option);

// Reads a whole decimal number in [low, high] (no sign, no blanks); throws UsageError naming
// the option otherwise.
int ParseNumberOption(const std::string& text, const std::string& option, int low, int high);

// Reads "1,3,10", the --hide option: the run slots it names are true. Throws UsageError for an
// item that is not a run number.
std::array<bool, kMaxRuns> ParseHidden(const std::string& list);

}  // namespace kestrion::cli
