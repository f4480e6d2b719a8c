/*
 * Analyses a recording in memory and turns its frames into a register stream. The analysis's
 * problem and length are recorded first, and the stream is made only when there is no problem.
 */
#include "recordingstream.h"

#include <utility>

namespace varnolt::roads {

RecordingStream StreamOfRecording(const std::string& path, ConversionOptions options, RecordingVoices voices,
                                  const audio::AnalysisProgressFunction& progress) {
    // Where the file's own rate is asked for, kRecordingFrameRate (60) stands in its place.
    if (options.framesPerSecond == kFrameRateOfTheFile) options.framesPerSecond = kRecordingFrameRate;
    audio::RecordingPart part;
    part.framesPerSecond = options.framesPerSecond;
    part.pick = audio::PartialPick::Loudest;
    part.settings.maxPartials = kSpeakingPartials;
    // At 60 frames a second this caps the analysis at kLongestAnalysisSeconds × 60 frames.
    part.mostFrames = static_cast<std::int64_t>(msx::kLongestAnalysisSeconds * options.framesPerSecond);
    audio::RecordingAnalysis analysis(path, part);
    RecordingStream made;
    made.problem = analysis.Problem();
    made.recordingSeconds = analysis.RecordingSeconds();
    // On a problem the outcome stays Done, but Made() reads false through problem.
    if (made.problem != audio::RecordingPartProblem::None) return made;
    made.outcome = StreamOfRecordingFrames(analysis.RunFrames(progress), options, voices, made.stream);
    return made;
}

}  // namespace varnolt::roads
