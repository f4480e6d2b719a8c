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
                                 std::span<const int> channelCounts, const FidelityProgressFunction& progress) {
    RoadFidelity fidelity;
    // Each stage's steps scaled to a share of kShare.
    constexpr std::int64_t kShare = 1000;
    const auto total = kShare * static_cast<std::int64_t>(1 + channelCounts.size());
    const auto report = [&](std::int64_t stage, std::int64_t done, std::int64_t steps) {
        if (progress && steps > 0) progress(stage * kShare + done * kShare / steps, total);
    };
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
    const std::string analysisBytes =
        analysis.Run([&](std::int64_t done, std::int64_t steps) { report(0, done, steps); });
    int sampleRate = 0;
    const std::vector<double> original = ReadWholeMono(recording, sampleRate);

    std::int64_t stage = 1;
    for (const int channelCount : channelCounts) {
        std::vector<double> played;
        // Rendering is the first half of a channel count's share, the distance the second.
        const auto rendered = [&](std::int64_t done, std::int64_t samples) { report(stage, done, 2 * samples); };
        const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = channelCount};
        const Outcome made = MakeProgram(AnalysisBytesOf(analysisBytes), options, [&](const WrittenProgram& program) {
            const msx::ProgramScore score = msx::ScoreOfProgram(program.text, msx::kLongestScoreTicks);
            if (score.problems.empty()) played = msx::RenderScore(score.channels, sampleRate, rendered);
        });
        if (!made.Succeeded()) {
            fidelity.problem = OutcomeText(made);
            return fidelity;
        }
        fidelity.channels.push_back(
            {channelCount, LogSpectralDistance(original, played, sampleRate, kLowestPlayableHz, kHighestPlayableHz)});
        report(stage++, 1, 1);
    }
    return fidelity;
}

}  // namespace varnolt::audio
