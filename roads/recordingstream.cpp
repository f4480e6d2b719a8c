#include "recordingstream.h"

#include <utility>

namespace varnolt::roads {

RecordingStream StreamOfRecording(const std::string& path, ConversionOptions options,
                                  const audio::AnalysisProgressFunction& progress) {
    if (options.framesPerSecond == kFrameRateOfTheFile) options.framesPerSecond = kRecordingFrameRate;
    audio::RecordingPart part;
    part.framesPerSecond = options.framesPerSecond;
    part.mostFrames = static_cast<std::int64_t>(msx::kLongestAnalysisSeconds * options.framesPerSecond);
    audio::RecordingAnalysis analysis(path, part);
    RecordingStream made;
    made.problem = analysis.Problem();
    made.recordingSeconds = analysis.RecordingSeconds();
    if (made.problem != audio::RecordingPartProblem::None) return made;
    made.outcome = msx::StreamOfAnalysis(analysis.Run(progress), options, made.stream);
    return made;
}

}  // namespace varnolt::roads
