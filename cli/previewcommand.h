// varnolt preview: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string_view>

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kPreviewUsage =
    "usage: varnolt preview [-o OUT.wav] [--force] [--rate HZ] PROGRAM.txt\n";

inline constexpr std::string_view kPreviewHelp =
    "preview plays a program text as the MSX-MUSIC FM channels would, into a WAV file.\n"
    "  -o, --output FILE  the WAV file (default: PROGRAM with .preview.wav for its extension)\n"
    "  --force            replace FILE even when it holds another kind of file\n"
    "  --rate HZ          samples per second, 8000 to 192000 (default 44100)\n";

// varnolt preview ..., past the preamble. Returns the exit status.
int RunPreviewCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
