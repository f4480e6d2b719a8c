// varnolt vgm and varnolt rom: a program's YM2413 register stream, or an analysis' own (of
// an analysis file, or of a recording analysed in the companion), as a VGM file or as a
// cartridge ROM. Their usages and helps (listed in the table of commands.cpp) and their runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysisstream.h"
#include "conversion.h"
#include "inputfiles.h"

namespace varnolt::cli {

// Declared only, because the run functions take it by reference.
class CommandArguments;

// The options both commands take, in both helps alike (each help is one text to translate).
#define VARNOLT_CHIP_FILE_OPTIONS                                                                  \
    "  --force            replace FILE even when it holds another kind of file\n"                  \
    "  --channels N       an analysis' channels, 1 to 8 (default 8); a recording's FM channels,\n" \
    "                     1 to 9 (default 9)\n"                                                    \
    "  --fm-only          a recording on the FM alone, leaving the PSG to a game\n"                \
    "  --unit N           an analysis' frame duration, 1/N s: 15, 20, 30 or 60 (default: what\n"   \
    "                     the file states; for a recording 60)\n"                                  \
    "  --volume PERCENT   an analysis' volume, 20 to 200 (default 100)\n"                          \
    "For a program text, --channels, --unit and --volume are usage errors; --fm-only is one\n"     \
    "for any file but a recording.\n"

// There is one form per kind of input. A program text takes no play options, and only a recording
// takes --fm-only and up to nine channels.
inline constexpr std::string_view kVgmUsage =
    "usage: varnolt vgm [-o OUT.vgm] [--force] PROGRAM.txt\n"
    "       varnolt vgm [-o OUT.vgm] [--force] [--channels 1-8] [--unit 15|20|30|60] [--volume PERCENT]\n"
    "                   FILE.dat\n"
    "       varnolt vgm [-o OUT.vgm] [--force] [--channels 1-9] [--fm-only] [--unit 15|20|30|60]\n"
    "                   [--volume PERCENT] RECORDING\n";

// The shared option text is appended by literal concatenation, so the whole help stays a single
// constant and a single text to translate.
inline constexpr std::string_view kVgmHelp =
    "vgm writes the YM2413 register writes that PLAY #2 makes for a program text as a VGM\n"
    "file, which players of chip music play. Given an analysis file, it writes the chip's\n"
    "writes for the analysis itself instead, with no BASIC between: each of up to eight\n"
    "partials on a channel of its own, at its own pitch (the nearest F-number, not the\n"
    "nearest semitone) and volume (3 dB steps down to -45 dB, quieter ones silent), one\n"
    "update per frame. Given a recording, it analyses it first, in memory and in frames of\n"
    "1/60 s unless --unit says otherwise, up to 25 minutes of sound, and plays it on every\n"
    "voice the MSX has: its loudest partials on nine FM channels and two PSG tones, and the\n"
    "PSG's noise where the sound is noisy, as speech is.\n"
    "  -o, --output FILE  the VGM file (default: the input with .vgm for its extension)\n" VARNOLT_CHIP_FILE_OPTIONS;

// The fourth form adds --pcm, which only rom offers and only for a recording.
inline constexpr std::string_view kRomUsage =
    "usage: varnolt rom [-o OUT.rom] [--force] PROGRAM.txt\n"
    "       varnolt rom [-o OUT.rom] [--force] [--channels 1-8] [--unit 15|20|30|60] [--volume PERCENT]\n"
    "                   FILE.dat\n"
    "       varnolt rom [-o OUT.rom] [--force] [--channels 1-9] [--fm-only] [--unit 15|20|30|60]\n"
    "                   [--volume PERCENT] RECORDING\n"
    "       varnolt rom --pcm [-o OUT.rom] [--force] [--player-rate 7990|11048|15040] RECORDING\n";

// The macro sits between the -o line and the --pcm part, so the shared options come before the
// options that only rom has.
inline constexpr std::string_view kRomHelp =
    "rom writes a cartridge ROM that plays a program text's music on an MSX with MSX-MUSIC,\n"
    "without BASIC and without its memory limit: a Z80 player sends the chip the writes\n"
    "PLAY #2 would, on every VDP interrupt, in time on 50 Hz and 60 Hz machines. The image\n"
    "has an ASCII16 mapper (up to 4 MB); openMSX plays it with -cart OUT.rom -romtype ASCII16.\n"
    "Given an analysis file, the cartridge plays the analysis itself, as vgm writes it: up\n"
    "to eight channels, exact pitches, the chip's whole volume range; the longest analysis\n"
    "fits. Given a recording, it analyses it first, as vgm does.\n"
    "  -o, --output FILE  the ROM file (default: the input with .rom for its extension)\n" VARNOLT_CHIP_FILE_OPTIONS
    "With --pcm, the cartridge plays the recording's own samples instead: a Z80 player sets\n"
    "the PSG's three volumes (a 4-bit-ish DAC) one after another, interrupts off, each sample\n"
    "exactly its period of the MSX's clock after the last; 7.5 KB a second at 15040 Hz, all of\n"
    "the CPU; up to 9.3 minutes (4 MB) at that rate.\n"
    "  --pcm              the recording as samples through the PSG\n"
    "  --player-rate HZ   their rate with --pcm: 7990, 11048 or 15040 (default 15040)\n";

#undef VARNOLT_CHIP_FILE_OPTIONS

// A recording's own stream: the companion's (recordingcommands.h), which reads recordings.
// Nothing, having said why on stderr, when it cannot be made.
using RecordingToPlayFunction = std::optional<msx::AnalysisStream> (*)(const std::string& input,
                                                                       const OutputFile& output,
                                                                       const char* replacesTheRecording,
                                                                       ConversionOptions options,
                                                                       std::optional<std::int32_t> volume, bool fmOnly);

// This picks the ChipFile entry and the default extension in RunChipFileCommand: ".vgm" for Vgm
// and ".rom" for anything else.
enum class ChipFileKind : std::uint8_t { Vgm, Rom };

// varnolt vgm|rom ..., past the preamble. Returns the exit status, or kRunInCompanion for
// a recording when recordingToPlay is null.
int RunChipFileCommand(CommandArguments& arguments, ChipFileKind kind, RecordingToPlayFunction recordingToPlay);
// A null recordingToPlay makes RunChipFileCommand return kRunInCompanion for a recording before it
// reads any play option. Other inputs are handled here.
inline int RunVgmCommand(CommandArguments& arguments) {
    return RunChipFileCommand(arguments, ChipFileKind::Vgm, nullptr);
}
// This works as in RunVgmCommand: a recording is returned with kRunInCompanion, and a program text
// or analysis file is written here.
inline int RunRomCommand(CommandArguments& arguments) {
    return RunChipFileCommand(arguments, ChipFileKind::Rom, nullptr);
}

}  // namespace varnolt::cli
