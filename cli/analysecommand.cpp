/*
 * Runs the analyse command: it analyses a chosen part of a recording into an analysis file, then
 * warns if the converted program would not fit. RunAnalyseCommand reads and checks the options,
 * warns when --max-freq is above the highest playable note, picks the output name, and calls
 * Analyse inside handlers that turn sound-file, memory and system errors into messages. Analyse
 * checks the part, the output path and permission to overwrite before the long analysis runs. It
 * then writes the file atomically, prints a summary, and only then tries the default conversion
 * for advice. Every path returns an exit status, and it is a failure when standard output could
 * not be written.
 */
#include "analysecommand.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "commandarguments.h"
#include "commandline.h"
#include "conversion.h"
#include "filekind.h"
#include "files.h"
#include "inputfiles.h"
#include "language.h"
#include "mmlwriter.h"
#include "partialpick.h"
#include "paths.h"
#include "pickoption.h"
#include "programcheck.h"
#include "programroad.h"
#include "progress.h"
#include "recordinganalysis.h"
#include "sinusoidal.h"

namespace varnolt::cli {

namespace {

using audio::kMaxAnalysisFrames;

// How long frameCount frames of 1/fps s last, cut (not rounded) to hundredths: a limit
// that reads "600.0 s" would hold less than 600 s.
std::string SecondsHeld(std::int64_t frameCount, int fps) {
    // Integer division cuts toward zero. For example, 10001 frames at 60 fps give 1000100 / 60 =
    // 16668 hundredths, printed as "166.68 s" for 166.683 s.
    const std::int64_t hundredths = frameCount * 100 / fps;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld s", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}

// Why the part chosen cannot be analysed; empty when it can.
std::string PartProblem(const audio::RecordingAnalysis& analysis, const audio::RecordingPart& part) {
    // Three cases return here. TooManyFrames, or any other value, falls through to the longer
    // message below.
    switch (analysis.Problem()) {
        case audio::RecordingPartProblem::None: return {};
        case audio::RecordingPartProblem::StartPastEnd:
            return Format("--start %1 is at or past the end of the recording (%2)",
                          {Seconds(part.startSeconds), Seconds(analysis.RecordingSeconds())});
        case audio::RecordingPartProblem::NoSound: return Translated("the part chosen holds no sound");
        case audio::RecordingPartProblem::TooManyFrames: break;
    }
    const int fps = part.framesPerSecond;
    // Above 15 fps, a coarser unit is also suggested, with how long --unit 15 would hold. At 15 or
    // below, only cutting the part is offered.
    const std::string ways =
        fps > 15 ? Format("analyse a part of it with --start and --duration, or use a longer unit (--unit 15 holds %1)",
                          {SecondsHeld(kMaxAnalysisFrames, 15)})
                 : std::string(Translated("analyse a part of it with --start and --duration"));
    // %5 is the longest part the limit allows at this unit, from SecondsHeld.
    return Format("%1 of sound make %2 frames of 1/%3 s, more than the %4 an analysis file holds (%5 at this unit); %6",
                  {Seconds(analysis.PartSeconds()), std::to_string(analysis.FrameCount()), std::to_string(fps),
                   std::to_string(kMaxAnalysisFrames), SecondsHeld(kMaxAnalysisFrames, fps), ways});
}

// Whether the analysis just written to output, converted as convert would
// by default, fits in the MSX's memory; a warning when it does not, with how much of it
// would. Only advice: the analysis file is written and stays so whatever happens here.
void WarnWhenTheProgramWouldNotFit(const std::string& output, const Analysis& analysis, int framesPerSecond) {
    // Only the unit and the default channel count are set; every other option keeps its default.
    const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = msx::kDefaultChannelCount};
    roads::CheckedProgram program;
    try {
        // A unit of 15 would need the recording analysed again, so it is not measured;
        // fewer channels are.
        program = roads::MakeAndCheck(analysis, options);
    } catch (const std::exception&) {
        // Any failure while converting is swallowed, since the analysis file already stands.
        return;  // not converted: there is nothing to warn about
    }
    if (!program.Made() || !program.shortfall.Exists()) return;
    const msx::MemoryShortfall& shortfall = program.shortfall;
    std::string part;
    if (shortfall.whileLoading) {
        // Seconds are frames divided by the unit: for example, 900 frames before the failing line
        // at 30 fps is about 30 s.
        const double seconds = static_cast<double>(FramesBeforeLine(shortfall.lineNumber)) / framesPerSecond;
        part = Format("; about the first %1 fit", {Seconds(seconds)});
    }
    const std::string line = Format(
        "%1: warning: as a %2-channel program it needs %3 bytes once loaded, %4 more than the %5 bytes free on an "
        "MSX2+ with a disk drive after _MUSIC%6: %7",
        {output, std::to_string(msx::kDefaultChannelCount), std::to_string(shortfall.neededBytes),
         std::to_string(shortfall.neededBytes - shortfall.freeBytes), std::to_string(shortfall.freeBytes), part,
         msx::FitAdvice(program.ways, true)});
    // Flushed so that the warning is not held back behind later output.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The cheap checks on the part, on input and output being the same file, and on overwriting all
// come before Run, so that a bad request fails without analysing.
int Analyse(const std::string& input, const std::string& output, bool force, const audio::RecordingPart& part) {
    audio::RecordingAnalysis analysis(input, part);
    if (const std::string problem = PartProblem(analysis, part); !problem.empty()) {
        PrintFailure(input, problem);
        return kExitFailed;
    }
    if (IsSameFile(input, output)) {
        PrintFailure(output, Translated("the analysis file would replace the recording; name another with -o"));
        return kExitFailed;
    }
    // force is passed on here; when writing is refused, the command fails before any analysis
    // runs.
    if (!OutputMayBeWritten(output, {FileKind::AnalysisFile, {}}, force)) return kExitFailed;
    Analysis analysed;
    {
        Progress progress("analysing %1: %2%", input);
        analysed = analysis.Run(progress.Callback());
    }
    // Written atomically, so a failed write leaves any existing file at output as it was.
    const Outcome written = WriteFileAtomically(AnalysisFileBytes(analysed), output, "the analysis file");
    if (!written.Succeeded()) {
        PrintOutcome(written, InputToOutput(input, output) + ": ");
        return kExitFailed;
    }
    const std::string line =
        Format("%1 \u2192 %2: %3 frames of 1/%4 s (%5 s), %6 partials",
               {input, output, std::to_string(analysis.FrameCount()), std::to_string(part.framesPerSecond),
                Tenths(static_cast<double>(analysis.FrameCount()) / part.framesPerSecond),
                std::to_string(analysis.PartialCount())});
    std::printf("%s\n", line.c_str());
    // stdout is flushed before the warning goes to stderr, so on one terminal the summary comes
    // first.
    std::fflush(stdout);
    // The warning comes only after the file is written and reported, and it cannot change the exit
    // status.
    WarnWhenTheProgramWouldNotFit(output, analysed, part.framesPerSecond);
    return kExitSuccess;
}

}  // namespace

int RunAnalyseCommand(CommandArguments& arguments) {
    const std::vector<std::string>& inputs = arguments.Operands();
    const std::optional<std::string> givenOutput = arguments.Output();
    audio::RecordingPart part;
    // Read in the order of their names: of several wrong ones, the first is told.
    const std::optional<double> duration = arguments.Number("--duration");
    const std::optional<double> maxFrequency = arguments.Number("--max-freq");
    const std::optional<double> minFrequency = arguments.Number("--min-freq");
    part.pick = PickOption(arguments);
    const std::optional<double> start = arguments.Number("--start");
    part.framesPerSecond = arguments.Unit();
    // value_or keeps the defaults already in part.settings when an option is absent.
    part.settings.minFrequency = minFrequency.value_or(part.settings.minFrequency);
    part.settings.maxFrequency = maxFrequency.value_or(part.settings.maxFrequency);
    part.startSeconds = start.value_or(0.0);
    part.durationSeconds = duration;
    // Require records the failure rather than returning, so every check runs and UsageError
    // reports once.
    arguments.Require(part.settings.minFrequency >= 0 && part.settings.maxFrequency > part.settings.minFrequency,
                      Translated("--min-freq and --max-freq must satisfy 0 <= min < max"));
    arguments.RequirePart(part.startSeconds, duration);
    if (arguments.Failed()) return arguments.UsageError();

    // This is only a warning: the analysis goes ahead with the value given.
    if (part.settings.maxFrequency > audio::kHighestPlayableHz) {
        char given[32];
        char highest[32];
        std::snprintf(given, sizeof given, "%g", part.settings.maxFrequency);
        std::snprintf(highest, sizeof highest, "%g", audio::kHighestPlayableHz);
        const std::string line = Format(
            "%1: warning: --max-freq %2 lies above B of octave %4 (%3 Hz): convert writes the partials above it as rests",
            {inputs.front(), given, highest, std::to_string(msx::kHighestPlayableOctave)});
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    const std::string& input = inputs.front();
    // An empty -o counts as absent, giving the input's name with a .dat extension.
    const std::string output = givenOutput.value_or("").empty() ? ReplacedExtension(input, ".dat") : *givenOutput;
    // status stays kExitFailed whenever one of the handlers below runs.
    int status = kExitFailed;
    try {
        status = Analyse(input, output, arguments.Flag("--force"), part);
    } catch (const audio::UnreadableSoundFile& error) {
        if (!ReportNoRecording(input)) std::fprintf(stderr, "%s\n", error.what());
    } catch (const audio::SoundFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
    } catch (const std::bad_alloc&) {
        PrintFailure(input, Translated("not enough memory to analyse it"));
    } catch (const std::system_error& error) {
        PrintFailure(InputToOutput(input, output), error.what());
    }
    // A failed write to stdout turns even a finished analysis into a failure.
    return StdoutIsIntact() ? status : kExitFailed;
}

}  // namespace varnolt::cli
