/*
 * Turns the words after a command's name into flags, option values and positional arguments, and
 * checks the values a command asks for. ParseCommandArgs fills a CommandArgs; Value, OnePositional
 * and RequiredValue then look into it and give out pointers or references to its own strings, so
 * it must outlive them. Input that does not fit ends in a UsageError.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <charconv>

#include "cli/CommandTable.h"

namespace kestrion::cli {

const std::string* CommandArgs::Value(const std::string& option) const
{
    const auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
}

CommandArgs ParseCommandArgs(const std::vector<std::string>& args, std::size_t first,
                             const std::set<std::string>& knownFlags, const std::set<std::string>& knownValues)
{
    CommandArgs parsed;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "--" and words with a single dash, such as "-x", fail this test and count as
        // positional arguments.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (knownFlags.count(a) != 0) {
                parsed.flags.insert(a);
            } else if (knownValues.count(a) != 0) {
                if (i + 1 >= args.size())
                    throw UsageError("option " + a + " needs a value");
                // A repeated flag does no harm in a set, but a second value would silently replace
                // the first.
                if (parsed.values.count(a) != 0)
                    throw UsageError("option " + a + " is given twice");
                // The next word is taken whatever it looks like, even another option; ++i keeps
                // the loop from reading it again.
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

CommandArgs ParseCommandArgs(const CommandCall& call, const std::set<std::string>& knownFlags)
{
    const std::span<const std::string_view> valueOptions = call.command.valueOptions;
    return ParseCommandArgs(call.args, call.first, knownFlags, {valueOptions.begin(), valueOptions.end()});
}

bool AsksForHelp(const std::vector<std::string>& args, std::size_t first,
                 std::span<const std::string_view> valueOptions)
{
    for (std::size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h")
            return true;
        if (std::find(valueOptions.begin(), valueOptions.end(), args[i]) != valueOptions.end())
            ++i;  // its value
    }
    return false;
}

const std::string& OnePositional(const CommandArgs& args, const char* what)
{
    if (args.positional.size() != 1)
        throw UsageError(std::string("expected one ") + what);
    return args.positional.front();
}

const std::string& RequiredValue(const CommandArgs& args, const std::string& option)
{
    if (const std::string* value = args.Value(option))
        return *value;
    throw UsageError("option " + option + " is required");
}

std::array<bool, kMaxRuns> ParseHidden(const std::string& list)
{
    std::array<bool, kMaxRuns> hidden{};
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Runs count from 1 and slots from 0, so "1,3" sets hidden[0] and hidden[2]. An empty
        // item, as in "1,,3" or after a last comma, is refused by ParseNumberOption.
        hidden[static_cast<std::size_t>(ParseNumberOption(item, "--hide", 1, kMaxRuns) - 1)] = true;
        if (comma == std::string::npos)
            return hidden;
        start = comma + 1;
    }
}

int ParseNumberOption(const std::string& text, const std::string& option, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // from_chars accepts a minus sign, so without this test "-0" would pass where low is 0.
    const bool digitsOnly = !text.empty() && text.front() != '-' && text.front() != '+';
    // "12x" reads as 12 but stops at the x, so stop != end refuses it; ec reports a number too
    // large for int.
    if (!digitsOnly || ec != std::errc{} || stop != end || value < low || value > high)
        throw UsageError("option " + option + " takes a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

}  // namespace kestrion::cli
