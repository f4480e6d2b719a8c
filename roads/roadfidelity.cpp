#include "roadfidelity.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysisstream.h"
#include "conversion.h"
#include "intelligibility.h"
#include "outcome.h"
#include "pcmcartridge.h"
#include "pcmroad.h"
#include "programpreview.h"
#include "programscore.h"
#include "pulledsound.h"
#include "recordinganalysis.h"
#include "registerstream.h"
#include "sinusoidal.h"
#include "soundfile.h"
#include "speakingstream.h"
#include "spectraldistance.h"
#include "translation.h"

namespace varnolt::audio {

namespace {

// A recording read from its start a block at a time, the samples ReadWholeMono reads whole.
class RecordingBlocks {
public:
    explicit RecordingBlocks(const std::string& path) : reader_(path), left_(reader_.Info().frames) {}

    bool Ended() const { return left_ == 0; }
    std::int64_t Length() const { return reader_.Info().frames; }

    // The next samples, up to count: fewer only at the end.
    std::span<const double> Next(std::size_t count) {
        block_.resize(count);
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(count)));
        const std::size_t got = wanted == 0 ? 0 : reader_.Read(block_.data(), wanted);
        // A recording shorter than its header said ends where its samples do.
        left_ = got < wanted ? 0 : left_ - static_cast<std::int64_t>(got);
        return {block_.data(), got};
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
    // The analysis and the measuring, each a share of kShare per sound measured.
    constexpr std::int64_t kShare = 1000;
    const auto sounds = static_cast<std::int64_t>(channelCounts.size() + 2);
    const std::int64_t total = kShare * (1 + sounds);
    const auto report = [&](std::int64_t done, std::int64_t steps, std::int64_t first, std::int64_t shares) {
        if (progress && steps > 0) progress(first + done * shares / steps, total);
    };
    RecordingPart part;
    part.framesPerSecond = framesPerSecond;
    // The peaks loudest first, as many as either road wants: the recording's stream takes the
    // loudest, the programs' analysis is picked from them as analyse picks.
    part.pick = PartialPick::Loudest;
    part.settings.maxPartials = std::max(PeaksToChooseFrom(pick, kPartialsPerFrame), roads::kSpeakingPartials);
    RecordingAnalysis analysis(recording, part);
    if (analysis.Problem() != RecordingPartProblem::None) {
        fidelity.problem = Translate(analysis.Problem() == RecordingPartProblem::TooManyFrames
                                         ? "too long for one analysis file"
                                         : "the recording holds no sound");
        return fidelity;
    }
    // The first reading of the recording is the analysis', which the meters' first pass (the
    // recording alone) sees as it goes.
    const int sampleRate = analysis.SampleRate();
    SpectralDistanceMeter reference(sampleRate, kLowestPlayableHz, kHighestPlayableHz);
    IntelligibilityMeter intelligible(sampleRate);
    RecordingFrames frames =
        analysis.RunFrames([&](std::int64_t done, std::int64_t steps) { report(done, steps, 0, kShare / 2); },
                           [&](std::span<const double> samples) {
                               reference.AddReference(samples);
                               intelligible.AddReference(samples);
                           });
    // What each road plays: the recording's own stream, as vgm and rom make it, then the
    // programs of every channel count, as convert makes them (volume 100) of the analysis
    // analyse makes, picked from the same peaks.
    const ConversionOptions direct{.framesPerSecond = framesPerSecond, .channelCount = roads::kRecordingChannels};
    msx::AnalysisStream stream;
    if (const Outcome made = roads::StreamOfRecordingFrames(frames, direct, roads::RecordingVoices::FmAndPsg, stream);
        !made.Succeeded()) {
        fidelity.problem = OutcomeText(made);
        return fidelity;
    }
    PartialFrames picked = std::move(frames.partials);
    const auto frameCount = static_cast<std::int64_t>(picked.size());
    PickPartials(picked, pick, sampleRate, kPartialsPerFrame,
                 [&](std::size_t f) { report(static_cast<std::int64_t>(f) + 1, frameCount, kShare / 2, kShare / 2); });
    report(frameCount, frameCount, kShare / 2, kShare / 2);  // the loudest pick reports no frame
    const Analysis analysed = AnalysisOfPartialFrames(picked, framesPerSecond);
    std::vector<msx::ProgramScore> scores;
    scores.reserve(channelCounts.size());
    for (const int channelCount : channelCounts) {
        const ConversionOptions options{.framesPerSecond = framesPerSecond, .channelCount = channelCount};
        const Outcome made = MakeProgram(analysed, options, [&](const WrittenProgram& program) {
            scores.push_back(msx::ScoreOfProgram(program.text, msx::kLongestScoreTicks));
        });
        if (!made.Succeeded()) {
            fidelity.problem = OutcomeText(made);
            return fidelity;
        }
    }

    // The second reading: every sound rendered side by side and measured against it, each
    // meter a copy of the first pass's. A sound shorter than the recording goes on as
    // silence, a longer one against silence past the recording's end.
    std::vector<std::unique_ptr<PulledSound>> rendered;
    rendered.reserve(scores.size() + 2);
    for (const msx::ProgramScore& score : scores) {
        rendered.push_back(std::make_unique<PulledSound>([&score, sampleRate](const msx::SampleSink& sink) {
            if (score.problems.empty()) msx::RenderScoreInBlocks(score.channels, sampleRate, sink);
        }));
    }
    rendered.push_back(std::make_unique<PulledSound>([&stream, sampleRate](const msx::SampleSink& sink) {
        const auto channels = static_cast<std::size_t>(stream.fmChannels);
        msx::RenderStreamInBlocks(stream.stream, channels, msx::LoudestChannelSum(stream.stream, channels), sampleRate,
                                  sink);
    }));
    rendered.push_back(std::make_unique<PulledSound>([&recording, sampleRate](const msx::SampleSink& sink) {
        const roads::PcmSamples samples = roads::PcmOfRecording(recording, roads::kDefaultPcmPeriod);
        roads::RenderPcmInBlocks(samples.volumes, samples.period, sampleRate, sink);
    }));
    std::vector<SpectralDistanceMeter> distances(rendered.size(), reference);
    std::vector<IntelligibilityMeter> intelligibilities(rendered.size(), intelligible);
    std::vector<bool> ended(rendered.size(), false);
    std::vector<std::span<const double>> blocks(rendered.size());
    RecordingBlocks original(recording);
    const std::int64_t recordingSamples = std::max<std::int64_t>(original.Length(), 1);
    std::int64_t position = 0;
    std::vector<double> heard;
    std::vector<double> silence;
    for (;;) {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            blocks[i] = ended[i] ? std::span<const double>() : rendered[i]->Next();
            ended[i] = blocks[i].empty();
            longest = std::max(longest, blocks[i].size());
        }
        if (longest == 0 && original.Ended()) break;
        // The recording's next samples, as many as the longest block (a block of its own
        // once every sound has ended), and silence past its end.
        const std::span<const double> got = original.Next(longest == 0 ? msx::kRenderBlockSamples : longest);
        heard.assign(got.begin(), got.end());
        const std::size_t real = heard.size();
        heard.resize(std::max(longest, real), 0.0);
        silence.assign(heard.size(), 0.0);
        // Each sound's meters on a thread of their own: they share only what they read.
        const auto measure = [&](std::size_t i) {
            const std::span<const double> both(heard.data(), blocks[i].size());
            if (!blocks[i].empty()) {
                distances[i].AddBoth(both, blocks[i]);
                intelligibilities[i].AddBoth(both, blocks[i]);
            }
            if (real > blocks[i].size()) {
                const std::span<const double> alone(heard.data() + blocks[i].size(), real - blocks[i].size());
                const std::span<const double> quiet(silence.data(), alone.size());
                distances[i].AddBoth(alone, quiet);
                intelligibilities[i].AddBoth(alone, quiet);
            }
        };
        std::vector<std::future<void>> measuring;
        measuring.reserve(rendered.size());
        for (std::size_t i = 1; i < rendered.size(); ++i)
            measuring.push_back(std::async(std::launch::async, measure, i));
        measure(0);
        for (std::future<void>& measured : measuring) measured.get();
        position += static_cast<std::int64_t>(heard.size());
        report(std::min(position, recordingSamples), recordingSamples, kShare, kShare * sounds);
    }
    for (std::size_t i = 0; i < channelCounts.size(); ++i) {
        fidelity.channels.push_back({channelCounts[i], distances[i].Result(), intelligibilities[i].Result()});
    }
    const std::size_t ours = channelCounts.size();  // the recording's stream, then its samples
    fidelity.direct = {stream.fmChannels, distances[ours].Result(), intelligibilities[ours].Result()};
    fidelity.samples = {0, distances[ours + 1].Result(), intelligibilities[ours + 1].Result()};
    fidelity.samplesRate = msx::PcmHertz(roads::kDefaultPcmPeriod);
    return fidelity;
}

}  // namespace varnolt::audio
