// varnolt analyse: its usage and help (listed in the table of commands.cpp) and its run.
#pragma once

#include <string>
#include <string_view>

#include "commandline.h"
#include "msxmusic.h"
#include "translation.h"

namespace varnolt::cli {

// Declared only, because RunAnalyseCommand takes it by reference and this header uses none of its
// members.
class CommandArguments;

// The second line is indented to sit under the options of the first, after "usage: varnolt analyse
// ".
inline constexpr std::string_view kAnalyseUsage =
    "usage: varnolt analyse [--unit 15|20|30|60] [-o OUTPUT.dat] [--force] [--min-freq HZ]\n"
    "                       [--max-freq HZ] [--start S] [--duration S] [--pick closest|loudest] INPUT\n";

// Placeholders %1 to %7 are filled by position in AnalyseHelp, and %4 appears twice from one
// argument. data() is usable as a C string because the view spans a whole literal, which ends in a
// null character.
inline constexpr std::string_view kAnalyseHelp =
    "analyse turns a recording (WAV, FLAC, OGG/Vorbis, AIFF, ...) into an analysis file:\n"
    "one frame per 1/unit second, eight of its sine waves, in the order --pick gives.\n"
    "  --unit N           frame duration 1/N second: 15, 20, 30 or 60 (default 30)\n"
    "  -o, --output FILE  the analysis file (default: INPUT with .dat for its extension)\n"
    "  --force            replace FILE even when it holds another kind of file\n"
    "  --min-freq HZ      lowest frequency kept (default %1, C of octave %2)\n"
    "  --max-freq HZ      highest frequency kept (default %3, still B of octave %4)\n"
    "  --start S          analyse from S seconds into the recording (default 0)\n"
    "  --duration S       analyse S seconds at most (default: to the end)\n"
    "  --pick HOW         which sine waves come first (the channels play the first %5 to %6):\n"
    "                     closest (default): each next the one that brings the channels'\n"
    "                     sound closest to the frame's; loudest: the loudest first\n"
    "Warnings on stderr, the analysis file written all the same: a --max-freq above B of\n"
    "octave %4 (convert writes partials above it as rests), and an analysis whose program,\n"
    "as convert makes it by default (%7 channels), would not fit in an MSX's memory.\n";

// The defaults of --min-freq and --max-freq are the octaves PLAY plays.
inline std::string AnalyseHelp() {
    // The argument order must match the placeholders: lowest Hz in tenths, its octave, highest Hz,
    // its octave, the first (smallest) entry of kChannelCounts, kMostChannels, and the default
    // channel count.
    return Format(kAnalyseHelp.data(), {Tenths(msx::kLowestPlayableHz), std::to_string(msx::kLowestPlayableOctave),
                                        Tenths(msx::kHighestPlayableHz), std::to_string(msx::kHighestPlayableOctave),
                                        std::to_string(msx::kChannelCounts.front()), std::to_string(msx::kMostChannels),
                                        std::to_string(msx::kDefaultChannelCount)});
}

// varnolt analyse ..., past the preamble. Returns the exit status.
int RunAnalyseCommand(CommandArguments& arguments);

}  // namespace varnolt::cli
