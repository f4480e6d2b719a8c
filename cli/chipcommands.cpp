#include "chipcommands.h"

#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "analysisstream.h"
#include "cartridgerom.h"
#include "commandarguments.h"
#include "commandline.h"
#include "conversion.h"
#include "filekind.h"
#include "files.h"
#include "inputfiles.h"
#include "language.h"
#include "paths.h"
#include "programscore.h"
#include "registerstream.h"
#include "vgmfile.h"

namespace varnolt::cli {

namespace {

// What one of the two commands makes of a stream: the file's bytes.
struct ChipFile {
    const char* replacesTheProgram;    // the refusal when -o names the program itself
    const char* replacesTheAnalysis;   // or the analysis file
    const char* replacesTheRecording;  // or the recording
    const char* contents;              // "the VGM file", for the outcome of writing it
    const char* notEnoughMemory;
    FileKind kind;  // what the file is, as KindOfFile tells it
    std::function<std::string(const msx::RegisterStream&, const std::string& program)> make;
};

// The file made of a stream, written, and its line: "IN → OUT: 1.60 s from 4 channels, 52
// register writes, 17 KB". Returns the exit status.
int WriteStream(const std::string& input, const std::string& output, const ChipFile& file,
                const msx::RegisterStream& stream, const std::string& played) {
    std::string bytes;
    try {
        bytes = file.make(stream, BaseNameOf(input));
    } catch (const std::logic_error& error) {  // a stream the cartridge cannot hold
        PrintFailure(input, Format("%1; nothing written", {error.what()}));
        return kExitFailed;
    }
    const Outcome written = WriteFileAtomically(bytes, output, file.contents);
    if (!written.Succeeded()) {
        PrintOutcome(written, InputToOutput(input, output) + ": ");
        return kExitFailed;
    }
    const std::string line = Format(
        "%1 \u2192 %2: %3, %4 register writes, %5 KB",
        {input, output, played, std::to_string(stream.writes.size()), std::to_string((bytes.size() + 1023) / 1024)});
    std::printf("%s\n", line.c_str());
    return kExitSuccess;
}

// The program's score as preview reads it, its stream, and the file made of it. Prints
// every line and returns the exit status.
int WriteChipFile(const std::string& input, const std::string& output, bool force, const ChipFile& file) {
    const std::optional<std::string> text =
        ProgramToPlay(input, {output, {file.kind, {}}, force}, file.replacesTheProgram);
    if (!text) return kExitFailed;
    const msx::ProgramScore score = msx::CheckedScoreOfProgram(
        *text, msx::kLongestScoreTicks,
        [&](const std::string& warning) { PrintFailure(input, Format("warning: %1", {warning})); },
        msx::MemoryLimit::None);
    if (!score.problems.empty()) {
        PrintUnplayable(input, score.problems);
        return kExitFailed;
    }
    const msx::RegisterStream stream = msx::StreamOfScore(score.channels);
    const double soundingSeconds = static_cast<double>(msx::SoundingTicks(score.channels)) / msx::kTicksPerSecond;
    return WriteStream(
        input, output, file, stream,
        PlayedLength(static_cast<double>(stream.endSample) / msx::kStreamRate, soundingSeconds, score.channels.size()));
}

// The analysis' own stream (AnalysisToPlay), or the recording's (recordingToPlay, when
// given), and the file made of it. Prints every line and returns the exit status.
int WriteDirectFile(const std::string& input, const std::string& output, bool force, const ChipFile& file,
                    const ConversionOptions& options, std::optional<std::int32_t> volume,
                    RecordingToPlayFunction recordingToPlay, bool fmOnly) {
    const OutputFile written{output, {file.kind, {}}, force};
    const std::optional<msx::AnalysisStream> made =
        recordingToPlay ? recordingToPlay(input, written, file.replacesTheRecording, options, volume, fmOnly)
                        : AnalysisToPlay(input, written, file.replacesTheAnalysis, options, volume);
    if (!made) return kExitFailed;
    return WriteStream(input, output, file, made->stream,
                       PlayedLength(static_cast<double>(made->stream.endSample) / msx::kStreamRate,
                                    static_cast<double>(made->soundingEndSample) / msx::kStreamRate,
                                    static_cast<std::size_t>(made->fmChannels), made->psg));
}

// The files the two commands make.
const ChipFile kVgmFile = {"the VGM file would replace the program; name another with -o",
                           "the VGM file would replace the analysis file; name another with -o",
                           "the VGM file would replace the recording; name another with -o",
                           "the VGM file",
                           "not enough memory for the VGM file",
                           FileKind::VgmFile,
                           [](const msx::RegisterStream& stream, const std::string& program) {
                               return msx::VgmFileOfStream(stream, {program, "Varnolt", "varnolt vgm " + program});
                           }};
// The longest program plays 20 minutes; its stream takes a few MB at most, within the
// mapper's 4 MB (a 20-minute five-channel program takes 1 MB, as does the longest analysis
// file on eight channels changing every frame, and 25 minutes of speech at 1/60 s 4 MB);
// more is refused.
const ChipFile kRomFile = {
    "the ROM would replace the program; name another with -o",
    "the ROM would replace the analysis file; name another with -o",
    "the ROM would replace the recording; name another with -o",
    "the ROM",
    "not enough memory for the ROM",
    FileKind::CartridgeRom,
    [](const msx::RegisterStream& stream, const std::string&) { return msx::CartridgeRomOfStream(stream); }};

}  // namespace

int RunChipFileCommand(CommandArguments& arguments, ChipFileKind kind, RecordingToPlayFunction recordingToPlay) {
    const ChipFile& file = kind == ChipFileKind::Vgm ? kVgmFile : kRomFile;
    const std::vector<std::string>& inputs = arguments.Operands();
    const std::optional<std::string> givenOutput = arguments.Output();
    if (arguments.Failed()) return arguments.UsageError();
    const std::string& input = inputs.front();
    const FileKind inputKind = KindOfFile(input).kind;
    const bool recording = inputKind == FileKind::Recording;
    if (recording && !recordingToPlay) return kRunInCompanion;
    arguments.Require(!arguments.Flag("--pcm"), Translated("--pcm plays a recording"));
    const ConversionOptions options = arguments.PlayOptions(recording);
    const bool direct = recording || inputKind == FileKind::AnalysisFile;
    if (!direct) arguments.RefusePlayOptions();
    if (arguments.Failed()) return arguments.UsageError();
    const std::string output =
        givenOutput.value_or(ReplacedExtension(input, kind == ChipFileKind::Vgm ? ".vgm" : ".rom"));

    int status = kExitFailed;
    try {
        const bool force = arguments.Flag("--force");
        status = direct ? WriteDirectFile(input, output, force, file, options, arguments.Volume(),
                                          recording ? recordingToPlay : nullptr, arguments.Flag("--fm-only"))
                        : WriteChipFile(input, output, force, file);
    } catch (const std::bad_alloc&) {
        PrintFailure(input, Translated(file.notEnoughMemory));
    } catch (const std::system_error& error) {
        PrintFailure(InputToOutput(input, output), error.what());
    }
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
