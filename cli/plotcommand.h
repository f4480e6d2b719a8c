// varnolt plot: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string>
#include <string_view>

#include "commandline.h"
#include "msxmusic.h"
#include "translation.h"

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kPlotUsage =
    "usage: varnolt plot [--unit 15|20|30|60] [--channels %1] [--start S] [--duration S] [-o OUT.svg]\n"
    "                    [--force] FILE\n";

inline constexpr std::string_view kPlotHelp =
    "plot draws what convert would make of FILE as an SVG picture: time across, notes up,\n"
    "the analysis' partials as grey dots and over them the notes of each channel. A longer\n"
    "sound makes a wider picture, up to 4800 pixels; beyond, each column of a few frames\n"
    "shows the loudest note of them.\n"
    "  --unit N           frame duration 1/N second: 15, 20, 30 or 60 (default: the one\n"
    "                     FILE states, 30 where it states none); a given one must agree\n"
    "  --channels N       FM channels to fill: %1, %2 or %3 (default %4)\n"
    "  --start S          draw from S seconds into the sound (default 0)\n"
    "  --duration S       draw S seconds at most (default: to the end)\n"
    "  -o, --output OUT   the picture's name (default: beside FILE, name.dat gives name.svg)\n"
    "  --force            replace OUT even when it holds another kind of file\n"
    "One line, beginning with FILE: \"FILE \u2192 NAME.svg: done\" on stdout, or \"FILE: what\n"
    "went wrong\" on stderr, as convert says it.\n";

inline std::string_view PlotUsage() {
    static const std::string usage = FillIn(kPlotUsage, {Alternatives(msx::kChannelCounts)});
    return usage;
}

static_assert(msx::kChannelCounts.size() == 3, "the help lists three channel counts");

inline std::string PlotHelp() {
    using msx::kChannelCounts;
    return Format(kPlotHelp.data(), {std::to_string(kChannelCounts[0]), std::to_string(kChannelCounts[1]),
                                     std::to_string(kChannelCounts[2]), std::to_string(msx::kDefaultChannelCount)});
}

// varnolt plot ..., past the preamble. Returns the exit status.
int RunPlotCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
