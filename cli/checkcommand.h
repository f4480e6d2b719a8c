// varnolt check: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string>
#include <string_view>

#include "msxmusic.h"
#include "programcheck.h"
#include "translation.h"

namespace varnolt::cli {

// Declared only, because RunCheckCommand takes it by reference.
class CommandArguments;

// FILE... means one or more operands, all checked in one run.
inline constexpr std::string_view kCheckUsage = "usage: varnolt check [--memory BYTES] FILE...\n";

// The MML ranges for L, T, V and @ are literal text. Only the line and string limits, the octaves
// and the free memory come from constants.
inline constexpr std::string_view kCheckHelp =
    "check reads each FILE as an MSX-BASIC program text and reports what LOAD would cut\n"
    "and what PLAY #2 would refuse: a line longer than %1 characters (CR LF not counted),\n"
    "a PLAY string longer than %2, an MML value out of range (O %3-%4, L, R and note\n"
    "lengths 1-64, T 32-255, V 0-15, @ 0-63), whatever it cannot read, and a program that\n"
    "needs more memory once loaded than the %5 bytes an MSX2+ with a disk drive has free\n"
    "after _MUSIC.\n"
    "  --memory BYTES     the free memory of another machine, 1 to 65535\n"
    "One finding per line on stdout, \"FILE:LINE: line NUMBER: what is wrong\", LINE counting\n"
    "the file's lines from 1, NUMBER the BASIC line number; nothing for a clean FILE.\n"
    "Exit status 0 when every FILE is clean, 1 for a finding or a FILE it cannot read.\n";

inline std::string CheckHelp() {
    // Fills %1 to %5 in order: the longest loaded line, the longest PLAY string, the lowest and
    // highest octaves, and the bytes free after _MUSIC.
    return Format(kCheckHelp.data(),
                  {std::to_string(msx::kLongestLoadedLine), std::to_string(msx::kLongestPlayString),
                   std::to_string(msx::kLowestPlayableOctave), std::to_string(msx::kHighestPlayableOctave),
                   std::to_string(msx::kFreeBytesAfterMusic)});
}

// varnolt check FILE..., past the preamble. Returns the exit status.
int RunCheckCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
