// varnolt vgm and varnolt rom: a program's YM2413 register stream as a VGM file or as a
// cartridge ROM. Their usages and helps (listed in the table of commands.cpp) and their runs.
#pragma once

#include <string_view>

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kVgmUsage = "usage: varnolt vgm [-o OUT.vgm] [--force] PROGRAM.txt\n";

inline constexpr std::string_view kVgmHelp =
    "vgm writes the YM2413 register writes that PLAY #2 makes for a program text as a VGM\n"
    "file, which players of chip music play.\n"
    "  -o, --output FILE  the VGM file (default: PROGRAM with .vgm for its extension)\n"
    "  --force            replace FILE even when it holds another kind of file\n";

inline constexpr std::string_view kRomUsage = "usage: varnolt rom [-o OUT.rom] [--force] PROGRAM.txt\n";

inline constexpr std::string_view kRomHelp =
    "rom writes a cartridge ROM that plays a program text's music on an MSX with MSX-MUSIC,\n"
    "without BASIC and without its memory limit: a Z80 player sends the chip the writes\n"
    "PLAY #2 would, on every VDP interrupt, in time on 50 Hz and 60 Hz machines. The image\n"
    "has an ASCII16 mapper (up to 4 MB); openMSX plays it with -cart OUT.rom -romtype ASCII16.\n"
    "  -o, --output FILE  the ROM file (default: PROGRAM with .rom for its extension)\n"
    "  --force            replace FILE even when it holds another kind of file\n";

// varnolt vgm|rom ..., past the preamble. Return the exit status.
int RunVgmCommand(CommandArguments& arguments);
int RunRomCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
