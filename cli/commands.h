// The table of varnolt's sub-commands, which dispatch, --help and the usage errors all
// read, and the option preamble every sub-command goes through.
#pragma once

#include <span>
#include <string_view>

namespace varnolt::cli {

class CommandArguments;

// Reads what the preamble left (options known, no help asked for) and does the work;
// returns the exit status.
using RunFunction = int (*)(CommandArguments& arguments);

struct Command {
    std::string_view name;
    std::string_view usage;  // "usage: varnolt NAME ...\n"
    std::string_view help;
    std::span<const std::string_view> options;  // each takes a value
    std::string_view operand;                   // what the operands are called: "FILE"
    bool oneOperand = false;                    // else one or more
    RunFunction run = nullptr;                  // null in the program that does not run it
    bool inCompanion = false;                   // runs in varnolt-audio
};

// Every sub-command, in the order --help lists them.
std::span<const Command> Commands();

// The sub-command of that name; null when there is none.
const Command* FindCommand(std::string_view name);

// argv[1] is the command's name: reads the options, answers --help and argument
// problems, then runs the command.
int RunCommand(const Command& command, int argc, char** argv);

}  // namespace varnolt::cli
