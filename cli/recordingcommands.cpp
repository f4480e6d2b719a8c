#include "recordingcommands.h"

#include <cstdio>
#include <utility>

#include "chipcommands.h"
#include "commandarguments.h"
#include "commandline.h"
#include "language.h"
#include "pcmcommands.h"
#include "progress.h"
#include "recordingstream.h"
#include "soundfile.h"

namespace varnolt::cli {

std::optional<msx::AnalysisStream> RecordingToPlay(const std::string& input, const OutputFile& output,
                                                   const char* replacesTheRecording, ConversionOptions options,
                                                   std::optional<std::int32_t> volume, bool fmOnly) {
    const std::optional<ConversionOptions> chosen = OptionsToPlay(input, output, replacesTheRecording, options, volume);
    if (!chosen) return std::nullopt;
    roads::RecordingStream made;
    try {
        Progress progress("analysing %1: %2%", input);
        made = roads::StreamOfRecording(input, *chosen,
                                        fmOnly ? roads::RecordingVoices::FmOnly : roads::RecordingVoices::FmAndPsg,
                                        progress.Callback());
    } catch (const audio::SoundFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return std::nullopt;
    }
    switch (made.problem) {
        case audio::RecordingPartProblem::None: break;
        case audio::RecordingPartProblem::StartPastEnd:
        case audio::RecordingPartProblem::NoSound:
            PrintFailure(input, Translated("the recording holds no sound"));
            return std::nullopt;
        case audio::RecordingPartProblem::TooManyFrames:
            PrintFailure(input, Format("%1 of sound, longer than the %2 a recording may last here; varnolt "
                                       "analyse --start S --duration S makes an analysis file of a part of it",
                                       {Seconds(made.recordingSeconds), Seconds(msx::kLongestAnalysisSeconds)}));
            return std::nullopt;
    }
    if (!made.outcome.Succeeded()) {
        PrintOutcome(made.outcome, input + ": ");
        return std::nullopt;
    }
    return std::move(made.stream);
}

int RunVgmCommandOnRecordings(CommandArguments& arguments) {
    return RunChipFileCommand(arguments, ChipFileKind::Vgm, RecordingToPlay);
}

int RunRomCommandOnRecordings(CommandArguments& arguments) {
    if (arguments.Flag("--pcm")) return RunPcmRomCommand(arguments);
    return RunChipFileCommand(arguments, ChipFileKind::Rom, RecordingToPlay);
}

}  // namespace varnolt::cli
