// The table of sub-commands that dispatch, --help and the usage errors all read.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace varnolt::cli {
namespace {

// True when the name appears among the command's options or among its flags; the two lists are
// searched one after the other.
bool IsOption(std::string_view name, const Command& command) {
    return std::ranges::find(command.options, name) != command.options.end() ||
           std::ranges::find(command.flags, name) != command.flags.end();
}

// The options a help text documents: the words that open its "  -x, --name ARG" lines.
std::vector<std::string> OptionsInHelp(std::string_view help) {
    std::vector<std::string> named;
    std::istringstream lines{std::string(help)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        // The loop stops at the first word that does not start with '-'. For "  -o, --output FILE
        // write here" it yields "-o" and "--output" and skips FILE and the description.
        for (std::string word; words >> word && word.starts_with("-");) {
            // The comma after a short option is dropped so that the word matches the table entry
            // exactly.
            if (word.ends_with(",")) word.pop_back();
            named.push_back(word);
        }
    }
    return named;
}

TEST(CommandTable, HoldsEachCommandOnceInTheOrderHelpListsThem) {
    std::vector<std::string_view> names;
    for (const Command& command : Commands()) names.push_back(command.name);
    // The order here is the table's order, which is the order that help lists the commands in.
    EXPECT_EQ(names, (std::vector<std::string_view>{"convert", "check", "analyse", "preview", "plot", "vgm", "rom",
                                                    "fidelity"}));
    // A set no smaller than the list shows that no name appears twice.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    // The lookup must return the address of the table's own entry, so pointer comparisons against
    // Commands() hold.
    for (const Command& command : Commands()) EXPECT_EQ(FindCommand(command.name), &command) << command.name;
    // Lookup is by exact name: the empty string, a case change, a prefix, a longer word and global
    // options must all miss.
    for (const std::string_view stranger : {"", "Convert", "conv", "converts", "--help", "-h", "--version"}) {
        EXPECT_EQ(FindCommand(stranger), nullptr) << stranger;
    }
}

TEST(CommandTable, UsageAndHelpAgreeWithTheOptionsAndOperands) {
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name);
        const std::string usage(command.usage);
        EXPECT_TRUE(usage.starts_with("usage: varnolt " + std::string(command.name) + " ")) << usage;
        EXPECT_TRUE(usage.ends_with("\n"));
        const std::string help = command.help();
        EXPECT_TRUE(help.starts_with(std::string(command.name) + " ")) << help;
        EXPECT_TRUE(help.ends_with("\n"));
        // "FILE..." in the usage exactly when the command takes more than one.
        EXPECT_NE(usage.find(command.operand), std::string::npos);
        // The first check only finds the operand somewhere in the usage. This one requires the
        // "..." form exactly when oneOperand is false.
        EXPECT_EQ(usage.find(std::string(command.operand) + "...") == std::string::npos, command.oneOperand);

        const std::vector<std::string> documented = OptionsInHelp(help);
        std::set<std::string_view> distinct;
        for (const std::string_view option : command.options) {
            EXPECT_TRUE(option.starts_with("-")) << option;
            // insert reports false for a name already present, so a repeated option fails here.
            EXPECT_TRUE(distinct.insert(option).second) << option << " twice";
            EXPECT_NE(std::ranges::find(documented, option), documented.end()) << option << " not in the help";
        }
        for (const std::string_view flag : command.flags) {
            EXPECT_NE(std::ranges::find(documented, flag), documented.end()) << flag << " not in the help";
        }
        // The reverse direction: every option the help documents must be in the table, so the help
        // and the table name the same options.
        for (const std::string& option : documented) EXPECT_TRUE(IsOption(option, command)) << option << " unknown";
        // -o and --output come together or not at all.
        EXPECT_EQ(IsOption("-o", command), IsOption("--output", command));
    }
}

// This program runs the commands that are not the companion's; the others it hands on.
TEST(CommandTable, RunsHereWhatTheCompanionDoesNot) {
    for (const Command& command : Commands()) {
        // A command has its own run function exactly when it is not the companion's, so dispatch
        // never meets a command with neither.
        EXPECT_EQ(command.run != nullptr, !command.inCompanion) << command.name;
    }
    EXPECT_TRUE(FindCommand("analyse")->inCompanion);
    EXPECT_TRUE(FindCommand("preview")->inCompanion);
}

}  // namespace
}  // namespace varnolt::cli
