#include "previewcommand.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "commandarguments.h"
#include "commandline.h"
#include "conversion.h"
#include "filekind.h"
#include "files.h"
#include "inputfiles.h"
#include "language.h"
#include "paths.h"
#include "pcmcommands.h"
#include "programpreview.h"
#include "progress.h"
#include "recordingcommands.h"
#include "soundfile.h"

namespace varnolt::cli {

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
// How the input plays: as a program, or its own stream (an analysis file's or a recording's)
// with these options.
struct PlayedAs {
    FileKind kind = FileKind::NotRead;  // any but an analysis file or a recording plays as a program
    ConversionOptions options;
    bool fmOnly = false;
};

// The program's preview, or the analysis' or the recording's own stream's; nothing, having
// said why on stderr, when there is no input to play.
std::optional<audio::ProgramPreview> PreviewOf(const std::string& input, const OutputFile& output, int rate,
                                               const PlayedAs& played, std::optional<std::int32_t> volume) {
    if (played.kind == FileKind::AnalysisFile || played.kind == FileKind::Recording) {
        std::optional<msx::AnalysisStream> made =
            played.kind == FileKind::Recording
                ? RecordingToPlay(input, output, "the preview would replace the recording; name another with -o",
                                  played.options, volume, played.fmOnly)
                : AnalysisToPlay(input, output, "the preview would replace the analysis file; name another with -o",
                                 played.options, volume);
        if (!made) return std::nullopt;
        return audio::PreviewStream(std::move(made->stream), static_cast<std::size_t>(made->fmChannels),
                                    static_cast<double>(made->soundingEndSample) / msx::kStreamRate, rate);
    }
    const std::optional<std::string> text =
        ProgramToPlay(input, output, "the preview would replace the program; name another with -o");
    if (!text) return std::nullopt;
    return audio::PreviewProgram(
        *text, rate, [&](const std::string& warning) { PrintFailure(input, Format("warning: %1", {warning})); });
}

int Preview(const std::string& input, const OutputFile& output, int rate, const PlayedAs& played,
            std::optional<std::int32_t> volume) {
    const std::optional<audio::ProgramPreview> previewed = PreviewOf(input, output, rate, played, volume);
    if (!previewed) return kExitFailed;
    const audio::ProgramPreview& preview = *previewed;
    if (!preview.problems.empty()) {
        PrintUnplayable(input, preview.problems);
        return kExitFailed;
    }
    if (preview.tooLong) {
        char minutes[32];
        std::snprintf(minutes, sizeof minutes, "%.1f", static_cast<double>(audio::kMostPreviewSamples) / rate / 60);
        const std::string line = Format("%1: at %2 Hz a preview holds at most %3 minutes; choose a lower --rate",
                                        {input, std::to_string(rate), minutes});
        std::fprintf(stderr, "%s\n", line.c_str());
        return kExitFailed;
    }
    Outcome written;
    {
        // Rendered as it is written: a long preview is never in memory whole.
        Progress progress("previewing %1: %2%", input);
        written = WriteFileAtomically(
            [&](const WriteFunction& write) { audio::WritePreviewWav(preview, write, progress.Callback()); },
            output.path, "the preview");
    }
    if (!written.Succeeded()) {
        PrintOutcome(written, InputToOutput(input, output.path) + ": ");
        return kExitFailed;
    }
    const std::string line = Format("%1 \u2192 %2: %3", {input, output.path,
                                                         PlayedLength(preview.Seconds(), preview.soundingSeconds,
                                                                      preview.channelCount, preview.psg)});
    std::printf("%s\n", line.c_str());
    return kExitSuccess;
}

}  // namespace

int RunPreviewCommand(CommandArguments& arguments) {
    if (arguments.Flag("--pcm")) return RunPcmPreviewCommand(arguments);
    const std::vector<std::string>& inputs = arguments.Operands();
    const int rate = arguments.WholeNumber("--rate", kLowestRate, kHighestRate, kDefaultRate);
    const std::optional<std::string> givenOutput = arguments.Output();
    if (arguments.Failed()) return arguments.UsageError();
    const std::string& input = inputs.front();
    PlayedAs played;
    played.kind = KindOfFile(input).kind;
    const bool recording = played.kind == FileKind::Recording;
    played.options = arguments.PlayOptions(recording);
    played.fmOnly = arguments.Flag("--fm-only");
    if (!recording && played.kind != FileKind::AnalysisFile) arguments.RefusePlayOptions();
    if (arguments.Failed()) return arguments.UsageError();
    // Not PROGRAM.wav: that is likely the recording the program was made from.
    const std::string output = givenOutput.value_or(ReplacedExtension(input, ".preview.wav"));

    int status = kExitFailed;
    try {
        status = Preview(input, {output, {FileKind::Recording, "WAV"}, arguments.Flag("--force")}, rate, played,
                         arguments.Volume());
    } catch (const audio::SoundFileError& error) {
        PrintFailure(InputToOutput(input, output), error.what());
    } catch (const std::bad_alloc&) {
        PrintFailure(input, Translated("not enough memory for the preview"));
    } catch (const std::system_error& error) {
        PrintFailure(InputToOutput(input, output), error.what());
    }
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
