#include "recordingstream.h"

#include <cstdio>
#include <utility>

#include "chipcommands.h"
#include "commandline.h"
#include "language.h"
#include "progress.h"
#include "recordinganalysis.h"
#include "soundfile.h"

namespace varnolt::cli {

std::optional<msx::AnalysisStream> RecordingToPlay(const std::string& input, const OutputFile& output,
                                                   const char* replacesTheRecording, ConversionOptions options,
                                                   std::optional<std::int32_t> volume) {
    const std::optional<ConversionOptions> chosen = OptionsToPlay(input, output, replacesTheRecording, options, volume);
    if (!chosen) return std::nullopt;
    options = *chosen;
    if (options.framesPerSecond == kFrameRateOfTheFile) options.framesPerSecond = kRecordingFrameRate;
    audio::RecordingPart part;
    part.framesPerSecond = options.framesPerSecond;
    part.mostFrames = static_cast<std::int64_t>(msx::kLongestAnalysisSeconds * options.framesPerSecond);
    Analysis analysed;
    try {
        audio::RecordingAnalysis analysis(input, part);
        switch (analysis.Problem()) {
            case audio::RecordingPartProblem::None: break;
            case audio::RecordingPartProblem::StartPastEnd:
            case audio::RecordingPartProblem::NoSound:
                PrintFailure(input, Translated("the recording holds no sound"));
                return std::nullopt;
            case audio::RecordingPartProblem::TooManyFrames:
                PrintFailure(input,
                             Format("%1 of sound, longer than the %2 a recording may last here; varnolt "
                                    "analyse --start S --duration S makes an analysis file of a part of it",
                                    {Seconds(analysis.RecordingSeconds()), Seconds(msx::kLongestAnalysisSeconds)}));
                return std::nullopt;
        }
        Progress progress("analysing %1: %2%", input);
        analysed = analysis.Run(progress.Callback());
    } catch (const audio::SoundFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return std::nullopt;
    }
    msx::AnalysisStream made;
    if (const Outcome outcome = msx::StreamOfAnalysis(std::move(analysed), options, made); !outcome.Succeeded()) {
        PrintOutcome(outcome, input + ": ");
        return std::nullopt;
    }
    return made;
}

int RunVgmCommandOnRecordings(CommandArguments& arguments) {
    return RunChipFileCommand(arguments, ChipFileKind::Vgm, RecordingToPlay);
}

int RunRomCommandOnRecordings(CommandArguments& arguments) {
    return RunChipFileCommand(arguments, ChipFileKind::Rom, RecordingToPlay);
}

}  // namespace varnolt::cli
