// varnolt vgm: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string_view>

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kVgmUsage = "usage: varnolt vgm [-o OUT.vgm] PROGRAM.txt\n";

inline constexpr std::string_view kVgmHelp =
    "vgm writes the YM2413 register writes that PLAY #2 makes for a program text as a VGM\n"
    "file, which players of chip music play.\n"
    "  -o, --output FILE  the VGM file (default: PROGRAM with .vgm for its extension)\n";

// varnolt vgm ..., past the preamble. Returns the exit status.
int RunVgmCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
