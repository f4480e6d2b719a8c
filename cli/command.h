// One sub-command as the table of commands.cpp describes it: what --help, the usage errors
// and the option preamble read, and its run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace varnolt::cli {

class CommandArguments;

// Reads what the preamble left (options known, no help asked for) and does the work;
// returns the exit status.
using RunFunction = int (*)(CommandArguments& arguments);
// The help in the user's language, the machine's figures filled in.
using HelpFunction = std::string (*)();

struct Command {
    std::string_view name;
    std::string_view usage;  // "usage: varnolt NAME ...\n"
    HelpFunction help;
    std::span<const std::string_view> options;  // each takes a value
    std::span<const std::string_view> flags;    // each takes none
    std::string_view operand;                   // what the operands are called: "FILE"
    bool oneOperand = false;                    // else one or more
    RunFunction run = nullptr;                  // null in the program that does not run it
    bool inCompanion = false;                   // runs in varnolt-audio
};

}  // namespace varnolt::cli
