// What a command makes of its input file: whether it is a program text at all, and the
// text of a program to play, read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysisstream.h"
#include "conversion.h"
#include "filekind.h"

namespace varnolt::cli {

// For check and preview: true when file is no program text but an analysis file, a
// recording or other binary data; then one line on stderr says which, and which command
// takes it.
bool ReportWrongKindOfFile(const std::string& file);

// For convert and plot, given a file not named .dat: true when it is a recording or a program
// text, having said on stderr which command takes it.
bool ReportNoAnalysisFile(const std::string& file);

// For analyse, given a file libsndfile cannot read: true when it is an analysis file,
// having said on stderr that convert takes it.
bool ReportNoRecording(const std::string& file);

// For the commands that write a file (analyse, preview, plot, vgm, rom): whether output
// may be written, that is, it is missing, empty or already of the kind written, or force
// (--force) is given. A file of another kind is someone's work, not ours to replace: then
// one line on stderr says what it is, and false. The input itself each command refuses
// first, with or without --force.
bool OutputMayBeWritten(const std::string& output, const FileKindFound& written, bool force);

// The file a command writes: where, of what kind, and whether --force was given.
struct OutputFile {
    std::string path;
    FileKindFound kind;
    bool force = false;
};

// For preview, vgm and rom: the text of the program at input, once output is known to be
// another file that may be written and input a program text; nothing, having said why on
// stderr, otherwise. replacesTheProgram: what to say when output names input itself.
std::optional<std::string> ProgramToPlay(const std::string& input, const OutputFile& output,
                                         const char* replacesTheProgram);

// For vgm, rom and preview given an analysis file (vgm and rom a recording too): the options with the
// volume in them (CommandArguments::Volume: none when out of range), once output is known
// to be another file that may be written; nothing, having said why on stderr, otherwise.
// replacesTheInput: what to say when output names input.
std::optional<ConversionOptions> OptionsToPlay(const std::string& input, const OutputFile& output,
                                               const char* replacesTheInput, ConversionOptions options,
                                               std::optional<std::int32_t> volume);

// For vgm, rom and preview given an analysis file: its own register stream
// (StreamOfAnalysis) played with the options OptionsToPlay reads; nothing, having said why
// on stderr, otherwise.
std::optional<msx::AnalysisStream> AnalysisToPlay(const std::string& input, const OutputFile& output,
                                                  const char* replacesTheAnalysis, ConversionOptions options,
                                                  std::optional<std::int32_t> volume);

// "1.60 s from 4 channels": how long a program plays, and, where it ends on rests, when it
// falls silent (convert states the sound's length; the program's last line rests to its end).
// With the PSG beside the FM: "2.80 s from 9 FM channels and the PSG".
std::string PlayedLength(double seconds, double soundingSeconds, std::size_t channelCount, bool psg = false);

// What keeps a program from being played, at most twenty lines and how many more, then
// that nothing was written.
void PrintUnplayable(const std::string& input, const std::vector<std::string>& problems);

}  // namespace varnolt::cli
