#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {
struct ProgramState;
}

namespace kestrion::cli {

class ImageDrawing;
struct Command;

// What a command runs with: its arguments are args[first..] (those after its name). It prints its
// results to out and the core's messages to err, and returns the exit code; it throws UsageError
// for a command line that does not fit, Refusal and the core's errors.
struct CommandCall {
    const std::vector<std::string>& args;
    std::size_t first;
    ProgramState& state;
    std::chrono::milliseconds lockWait;  // how long to wait for another Kestrion's locks
    std::ostream& out;
    std::ostream& err;
    ImageDrawing& images;    // PNG, PDF and the analysis charts
    const Command& command;  // the entry of the command table that is run
    std::string library;     // --library: the run library's file; empty for the default place
};

// One command of kestrion-cli: the dispatch, --help, each command's --help, the options that take
// a value and the README's synopsis all come from the table of these.
struct Command {
    std::string_view name;
    std::string_view usage;  // one line, from the name on: "show LAPFILE [--json | --csv]"
    std::string_view about;  // what it does, in lines of at most 80 characters
    int (*run)(const CommandCall& call);
    // The options that take a value: the word after one of them is its value, even "--help".
    std::span<const std::string_view> valueOptions;
};

// Every command, in the order of the help.
std::span<const Command> Commands();

// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

// The help of kestrion-cli: its usage, every command with what it does, its options and exit codes.
std::string ProgramHelp();

// The help of one command: its usage and what it does, then the options and exit codes.
std::string CommandHelp(const Command& command);

}  // namespace kestrion::cli
