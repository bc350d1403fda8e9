// The command table of kestrion-cli against what users read: --help, each command's --help and
// the README's synopsis.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "cli/CommandTable.h"

namespace kestrion {
namespace {

// The lines of the first code block under the README's "## kestrion-cli" heading.
std::vector<std::string> ReadmeSynopsis()
{
    // If the README cannot be opened the loop never runs, and the empty list fails the comparison
    // with the table.
    std::ifstream readme(KESTRION_README);
    std::vector<std::string> lines;
    std::string line;
    bool inSection = false;
    bool inBlock = false;
    while (std::getline(readme, line)) {
        // Deeper headings such as "### " do not match, so a subsection does not end the section.
        // The closing fence is tested before the opening one, as both look alike and only inBlock
        // tells them apart.
        if (line.starts_with("## "))
            inSection = line == "## kestrion-cli";
        else if (inSection && line.starts_with("```") && inBlock)
            break;
        else if (inSection && line.starts_with("```"))
            inBlock = true;
        else if (inBlock)
            lines.push_back(line);
    }
    return lines;
}

TEST(CommandTable, TheReadmeSynopsisListsEveryCommandWithItsUsage)
{
    std::vector<std::string> expected;
    for (const cli::Command& command : cli::Commands())
        expected.push_back("kestrion-cli [--dir DIR] [--library FILE] " + std::string(command.usage));
    // Comparing whole lists catches a missing, extra, reworded or misplaced command.
    EXPECT_EQ(ReadmeSynopsis(), expected);
}

TEST(CommandTable, HelpListsEveryCommandAndEachCommandHasItsOwn)
{
    const auto help = testing::RunProcess(KESTRION_CLI, {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const cli::Command& command : cli::Commands()) {
        SCOPED_TRACE(std::string(command.name));
        EXPECT_NE(help.out.find("\n  " + std::string(command.name) + ' '), std::string::npos) << help.out;
        // Without a line break find returns npos, and substr then takes the whole text.
        const std::string_view firstLine = command.about.substr(0, command.about.find('\n'));
        EXPECT_NE(help.out.find("\n      " + std::string(firstLine) + '\n'), std::string::npos) << help.out;

        // "library list" is two words on the command line.
        std::vector<std::string> args;
        std::istringstream words{std::string(command.name)};
        // "library list" becomes the arguments library, list and --help.
        for (std::string word; words >> word;)
            args.push_back(word);
        args.push_back("--help");
        const auto own = testing::RunProcess(KESTRION_CLI, args);
        EXPECT_EQ(own.exitCode, 0);
        EXPECT_TRUE(own.err.empty()) << own.err;
        EXPECT_TRUE(
            own.out.starts_with("Usage: kestrion-cli [--dir DIR] [--library FILE] " + std::string(command.name) + ' '))
            << own.out;
        EXPECT_EQ(own.out, cli::CommandHelp(command));
    }
}

TEST(CommandTable, NamesAreUniqueAndEachUsageStartsWithItsName)
{
    for (const cli::Command& command : cli::Commands()) {
        // Comparing addresses proves uniqueness: of two entries with one name, FindCommand could
        // return only one, and the other would fail here. The loop must therefore use references,
        // not copies.
        EXPECT_EQ(cli::FindCommand(command.name), &command) << command.name;
        EXPECT_TRUE(command.usage.starts_with(std::string(command.name) + ' ')) << command.usage;
        EXPECT_NE(command.run, nullptr) << command.name;
    }
    // An unknown name gives null, which callers have to check before use.
    EXPECT_EQ(cli::FindCommand("frobnicate"), nullptr);
}

}  // namespace
}  // namespace kestrion
