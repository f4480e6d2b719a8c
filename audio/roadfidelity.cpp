#include "roadfidelity.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysisstream.h"
#include "conversion.h"
#include "intelligibility.h"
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

namespace {

// A recording read from its start a block at a time, the samples ReadWholeMono reads whole.
class RecordingBlocks {
public:
    explicit RecordingBlocks(const std::string& path) : reader_(path), left_(reader_.Info().frames) {}

    int Rate() const { return reader_.Info().sampleRate; }
    bool Ended() const { return left_ == 0; }

    // The next samples, up to count: fewer only at the end.
    std::span<const double> Next(std::size_t count) {
        block_.resize(count);
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(count)));
        const std::size_t got = wanted == 0 ? 0 : reader_.Read(block_.data(), wanted);
        // A recording shorter than its header said ends where its samples do.
        left_ = got < wanted ? 0 : left_ - static_cast<std::int64_t>(got);
        return {block_.data(), got};
    }

    // The next count samples, silence past the end.
    std::span<const double> NextPadded(std::size_t count) {
        const std::size_t got = Next(count).size();
        std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.end(), 0.0);
        return block_;
    }

private:
    MonoSoundReader reader_;
    std::int64_t left_;
    std::vector<double> block_;
};

}  // namespace

RoadFidelity MeasureRoadFidelity(const std::string& recording, int framesPerSecond, PartialPick pick,
                                 std::span<const int> channelCounts, const FidelityProgressFunction& progress) {
    RoadFidelity fidelity;
    // Each stage's steps scaled to a share of kShare.
    constexpr std::int64_t kShare = 1000;
    // The analysis, each program, and the analysis' own stream.
    const auto total = kShare * static_cast<std::int64_t>(2 + channelCounts.size());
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

    // The recording is read a block at a time, once for its loudest window and once again
    // beside each program's sound: no sound is ever in memory whole.
    RecordingBlocks first(recording);
    const int sampleRate = first.Rate();
    SpectralDistanceMeter reference(sampleRate, kLowestPlayableHz, kHighestPlayableHz);
    IntelligibilityMeter intelligible(sampleRate);
    while (!first.Ended()) {
        const std::span<const double> block = first.Next(msx::kRenderBlockSamples);
        reference.AddReference(block);
        intelligible.AddReference(block);
    }

    std::int64_t stage = 1;
    // One sound against the recording: render writes it into the sink given, a block at a
    // time; the recording goes on past its end against silence.
    const auto measure =
        [&](const std::function<void(const msx::SampleSink&, const msx::RenderProgressFunction&)>& render) {
            SpectralDistanceMeter meter = reference;
            IntelligibilityMeter intelligibility = intelligible;
            RecordingBlocks original(recording);
            render(
                [&](std::span<const double> block) {
                    const std::span<const double> heard = original.NextPadded(block.size());
                    meter.AddBoth(heard, block);
                    intelligibility.AddBoth(heard, block);
                },
                [&](std::int64_t done, std::int64_t samples) { report(stage, done, samples); });
            std::vector<double> silence;
            while (!original.Ended()) {
                const std::span<const double> block = original.Next(msx::kRenderBlockSamples);
                silence.assign(block.size(), 0.0);
                meter.AddBoth(block, silence);
                intelligibility.AddBoth(block, silence);
            }
            report(stage++, 1, 1);
            return std::pair{meter.Result(), intelligibility.Result()};
        };
    for (const int channelCount : channelCounts) {
        std::pair<double, std::optional<double>> measured;
        const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = channelCount};
        const Outcome made = MakeProgram(AnalysisBytesOf(analysisBytes), options, [&](const WrittenProgram& program) {
            const msx::ProgramScore score = msx::ScoreOfProgram(program.text, msx::kLongestScoreTicks);
            measured = measure([&](const msx::SampleSink& sink, const msx::RenderProgressFunction& rendered) {
                if (score.problems.empty()) msx::RenderScoreInBlocks(score.channels, sampleRate, sink, rendered);
            });
        });
        if (!made.Succeeded()) {
            fidelity.problem = OutcomeText(made);
            return fidelity;
        }
        fidelity.channels.push_back({channelCount, measured.first, measured.second});
    }
    // The analysis itself on every channel it has, as vgm and rom play it.
    const ConversionOptions direct{.framesPerSecond = framesPerSecond, .channelCount = msx::kDefaultAnalysisChannels};
    msx::AnalysisStream stream;
    if (const Outcome made = msx::StreamOfAnalysis(AnalysisBytesOf(analysisBytes), direct, stream); !made.Succeeded()) {
        fidelity.problem = OutcomeText(made);
        return fidelity;
    }
    const auto [distance, intelligibility] =
        measure([&](const msx::SampleSink& sink, const msx::RenderProgressFunction& rendered) {
            msx::RenderStreamInBlocks(stream.stream, msx::kDefaultAnalysisChannels,
                                      msx::LoudestChannelSum(stream.stream, msx::kDefaultAnalysisChannels), sampleRate,
                                      sink, rendered);
        });
    fidelity.direct = {msx::kDefaultAnalysisChannels, distance, intelligibility};
    return fidelity;
}

}  // namespace varnolt::audio
