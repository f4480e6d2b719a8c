#include "roadfidelity.h"

#include <string>

#include "conversion.h"
#include "outcome.h"
#include "programpreview.h"
#include "programscore.h"
#include "recordinganalysis.h"
#include "registerstream.h"
#include "sinusoidal.h"
#include "soundfile.h"
#include "spectraldistance.h"
#include "translation.h"

namespace varnolt::audio {

RoadFidelity MeasureRoadFidelity(const std::string& recording, int framesPerSecond, PartialPick pick,
                                 std::span<const int> channelCounts) {
    RoadFidelity fidelity;
    RecordingPart part;
    part.framesPerSecond = framesPerSecond;
    part.pick = pick;
    RecordingAnalysis analysis(recording, part);
    if (analysis.Problem() != RecordingPartProblem::None) {
        fidelity.problem = Translate(analysis.Problem() == RecordingPartProblem::TooManyFrames
                                         ? "too long for one analysis file"
                                         : "the recording holds no sound");
        return fidelity;
    }
    const std::string analysisBytes = analysis.Run(nullptr);
    int sampleRate = 0;
    const std::vector<double> original = ReadWholeMono(recording, sampleRate);

    for (const int channelCount : channelCounts) {
        std::vector<double> played;
        const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = channelCount};
        const Outcome made = MakeProgram(AnalysisBytesOf(analysisBytes), options, [&](const WrittenProgram& program) {
            const msx::ProgramScore score = msx::ScoreOfProgram(program.text, msx::kLongestScoreTicks);
            if (score.problems.empty()) played = msx::RenderScore(score.channels, sampleRate);
        });
        if (!made.Succeeded()) {
            fidelity.problem = OutcomeText(made);
            return fidelity;
        }
        fidelity.channels.push_back(
            {channelCount, LogSpectralDistance(original, played, sampleRate, kLowestPlayableHz, kHighestPlayableHz)});
    }
    return fidelity;
}

}  // namespace varnolt::audio
