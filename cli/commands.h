// The table of varnolt's sub-commands, which dispatch, --help and the usage errors all
// read, and the option preamble every sub-command goes through.
#pragma once

#include <span>
#include <string_view>

#include "command.h"

namespace varnolt::cli {

// Every sub-command, in the order --help lists them.
std::span<const Command> Commands();

// The sub-command of that name; null when there is none.
const Command* FindCommand(std::string_view name);

// argv[1] is the command's name: reads the options, answers --help and argument
// problems, then runs the command.
int RunCommand(const Command& command, int argc, char** argv);

}  // namespace varnolt::cli
