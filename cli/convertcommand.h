// varnolt convert: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commandline.h"
#include "conversion.h"
#include "msxmusic.h"
#include "programcheck.h"
#include "translation.h"

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kConvertUsage =
    "usage: varnolt convert [--volume TEXT] [--unit 15|20|30|60] [--channels %1] [--memory BYTES] FILE...\n";

inline std::string_view ConvertUsage() {
    static const std::string usage = FillIn(kConvertUsage, {Alternatives(msx::kChannelCounts)});
    return usage;
}

inline constexpr std::string_view kConvertHelp =
    "convert writes FILE's program beside it: name.dat gives name.txt.\n"
    "  --volume TEXT      volume in percent, 20 to 200, read as the dialog reads it (default 100)\n"
    "  --unit N           frame duration 1/N second: 15, 20, 30 or 60 (default: the one\n"
    "                     FILE states, 30 where it states none); a given one must agree\n"
    "  --channels N       FM channels to fill: %1, %2 or %3 (default %4)\n"
    "  --memory BYTES     free memory of the MSX, as for check (default %5)\n"
    "One line per FILE, beginning with it: \"FILE \u2192 NAME.txt: done, ...\" on stdout, or\n"
    "\"FILE: what went wrong\" on stderr (\"FILE \u2192 NAME.txt: ...\" when the program cannot\n"
    "be written), with the system's reason where it refused. A program written that an MSX\n"
    "would refuse (check finds something in it, most often that it needs more memory than is\n"
    "free) is no success: up to ten of check's findings go to stderr as \"FILE: warning: ...\"\n"
    "lines, then \"FILE \u2192 NAME.txt: written, but an MSX will not load it: ...\" with the\n"
    "reason, and the exit status is 1.\n";

static_assert(msx::kChannelCounts.size() == 3, "the help lists three channel counts");

inline std::string ConvertHelp() {
    using msx::kChannelCounts;
    return Format(kConvertHelp.data(), {std::to_string(kChannelCounts[0]), std::to_string(kChannelCounts[1]),
                                        std::to_string(kChannelCounts[2]), std::to_string(msx::kDefaultChannelCount),
                                        std::to_string(msx::kFreeBytesAfterMusic)});
}

// A program written from file to output that an MSX would refuse: up to ten of check's
// findings on it as "FILE: warning: ..." lines on stderr, then the outcome line that it was
// written and why it will not load or play.
void ReportRefusedProgram(std::vector<msx::ProgramFinding> findings, const std::string& file,
                          const std::string& output);

// varnolt convert ..., past the preamble. Returns the exit status.
int RunConvertCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
