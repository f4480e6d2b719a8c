// varnolt preview: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string_view>

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kPreviewUsage =
    "usage: varnolt preview [-o OUT.wav] [--force] [--rate HZ] PROGRAM.txt\n"
    "       varnolt preview [-o OUT.wav] [--force] [--rate HZ] [--channels 1-8] [--unit 15|20|30|60]\n"
    "                       [--volume PERCENT] FILE.dat\n"
    "       varnolt preview [-o OUT.wav] [--force] [--rate HZ] [--channels 1-9] [--fm-only]\n"
    "                       [--unit 15|20|30|60] [--volume PERCENT] RECORDING\n"
    "       varnolt preview --pcm [-o OUT.wav] [--force] [--rate HZ] [--player-rate 7990|11048|15040]\n"
    "                       RECORDING\n";

inline constexpr std::string_view kPreviewHelp =
    "preview plays a program text as the MSX-MUSIC FM channels would, into a WAV file.\n"
    "Given an analysis file, it plays the chip's writes for the analysis itself, as vgm and\n"
    "rom make them: what the cartridge will sound like; given a recording, what vgm and rom\n"
    "make of it, the PSG and all.\n"
    "  -o, --output FILE  the WAV file (default: the input with .preview.wav for its extension)\n"
    "  --force            replace FILE even when it holds another kind of file\n"
    "  --rate HZ          samples per second, 8000 to 192000 (default 44100)\n"
    "  --channels N       an analysis' channels, 1 to 8 (default 8); a recording's FM channels,\n"
    "                     1 to 9 (default 9)\n"
    "  --fm-only          a recording on the FM alone, leaving the PSG to a game\n"
    "  --unit N           an analysis' frame duration, 1/N s: 15, 20, 30 or 60 (default: what\n"
    "                     the file states; for a recording 60)\n"
    "  --volume PERCENT   an analysis' volume, 20 to 200 (default 100)\n"
    "For a program text, --channels, --unit and --volume are usage errors; --fm-only is one\n"
    "for any file but a recording.\n"
    "With --pcm, it plays a recording's samples as rom --pcm makes them.\n"
    "  --pcm              the recording as samples through the PSG, as rom --pcm plays them\n"
    "  --player-rate HZ   their rate with --pcm: 7990, 11048 or 15040 (default 15040)\n";

// varnolt preview ..., past the preamble. Returns the exit status.
int RunPreviewCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
