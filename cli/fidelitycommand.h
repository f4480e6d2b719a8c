// varnolt fidelity: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string>
#include <string_view>

#include "commandline.h"
#include "msxmusic.h"
#include "translation.h"

namespace varnolt::cli {

class CommandArguments;

inline constexpr std::string_view kFidelityUsage =
    "usage: varnolt fidelity [--unit 15|20|30|60] [--pick closest|loudest] RECORDING\n";

inline constexpr std::string_view kFidelityHelp =
    "fidelity measures how close the whole road comes to RECORDING: it analyses it, converts\n"
    "the analysis for %1, %2 and %3 channels, plays each program as preview does and prints the\n"
    "log-spectral distance of each to the recording, one line per channel count (Hann windows\n"
    "of 46 ms a quarter apart, %4 to %5 Hz, levels floored 60 dB down; lower is closer),\n"
    "and its short-time objective intelligibility (STOI, Taal et al. 2011: up to 1, higher is\n"
    "more intelligible); then the same of what vgm and rom make of the recording at that unit:\n"
    "its loudest partials on nine FM channels and two PSG tones, and the PSG's noise; and of\n"
    "its samples as rom --pcm plays them. Nothing is written beside the recording.\n"
    "  --unit N           frame duration 1/N second: 15, 20, 30 or 60 (default 30)\n"
    "  --pick HOW         the programs' order of sine waves, as analyse's --pick (default closest)\n";

static_assert(msx::kChannelCounts.size() == 3, "the help lists three channel counts");

// It measures each channel count and the octaves PLAY plays.
inline std::string FidelityHelp() {
    using msx::kChannelCounts;
    return Format(kFidelityHelp.data(),
                  {std::to_string(kChannelCounts[0]), std::to_string(kChannelCounts[1]),
                   std::to_string(kChannelCounts[2]), Tenths(msx::kLowestPlayableHz), Tenths(msx::kHighestPlayableHz)});
}

// varnolt fidelity ..., past the preamble. Returns the exit status.
int RunFidelityCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
