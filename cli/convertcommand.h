// varnolt convert: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "programcheck.h"

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kConvertUsage =
    "usage: varnolt convert [--volume TEXT] [--unit 15|20|30|60] [--channels 3|4|5] [--memory BYTES] FILE...\n";

inline constexpr std::string_view kConvertHelp =
    "convert writes FILE's program beside it: name.dat gives name.txt.\n"
    "  --volume TEXT      volume in percent, 20 to 200, read as the dialog reads it (default 100)\n"
    "  --unit N           frame duration 1/N second: 15, 20, 30 or 60 (default: the one\n"
    "                     FILE states, 30 where it states none); a given one must agree\n"
    "  --channels N       FM channels to fill: 3, 4 or 5 (default 4)\n"
    "  --memory BYTES     free memory of the MSX, as for check (default 22607)\n"
    "One line per FILE: the outcome alone for one FILE, \"FILE: outcome\" for several.\n"
    "Successes go to stdout, failures to stderr. A program written that an MSX would refuse\n"
    "(check finds something in it, most often that it needs more memory than is free) is\n"
    "no success: up to ten of check's findings go to stderr as \"warning: ...\" lines, then\n"
    "\"NAME.txt written, but an MSX will not load it: ...\" with the reason, and the exit\n"
    "status is 1.\n";

// A program written that an MSX would refuse: up to ten of check's findings on it as
// warnings on stderr, then the outcome line that output was written and why it will not
// load or play. prefix goes before each line ("FILE: " for one of several FILEs).
void ReportRefusedProgram(std::vector<msx::ProgramFinding> findings, const std::string& output,
                          const std::string& prefix);

// varnolt convert ..., past the preamble. Returns the exit status.
int RunConvertCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
