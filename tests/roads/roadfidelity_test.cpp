// The whole road measured against a recording: each sound, though rendered beside the
// others against one reading of the recording, measured as if alone.
#include "roadfidelity.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysisstream.h"
#include "ay8910.h"
#include "conversion.h"
#include "fixtures.h"
#include "intelligibility.h"
#include "msxmusic.h"
#include "pcmroad.h"
#include "programscore.h"
#include "recordinganalysis.h"
#include "recordingstream.h"
#include "registerstream.h"
#include "sinusoidal.h"
#include "soundfile.h"
#include "spectraldistance.h"

namespace varnolt::audio {
namespace {

using namespace varnolt::testing;

// Three gliding sines that fall silent now and then: something for every meter to measure.
std::vector<double> Voice(double seconds, int rate) {
    // Truncates toward zero: 4.5 s at 16000 Hz gives 72000 samples, all starting at silence so
    // each sine below can be summed in.
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<double> sound(count);
    const std::array<double, 3> hertz = {220.0, 587.0, 1480.0};
    // Each of the three sines is added over the whole length, at amplitude 0.2 / (k + 1), so 0.2,
    // 0.1 and about 0.067, and their sum never exceeds about 0.37.
    for (std::size_t k = 0; k < hertz.size(); ++k) {
        double phase = 0.0;
        for (std::size_t n = 0; n < count; ++n) {
            const double t = static_cast<double>(n) / rate;
            // The gate is on while a 1.7 Hz sine stays above -0.3, somewhat more than half of each
            // cycle, so every sine falls silent together for the rest of it.
            const double gate = std::sin(2 * std::numbers::pi * 1.7 * t) > -0.3 ? 1.0 : 0.0;
            sound[n] += gate * 0.2 / static_cast<double>(k + 1) * std::sin(phase);
            // The phase is accumulated from the instantaneous frequency, which rises 10% per
            // second, so each sine glides without jumps; by 4.5 s the 220 Hz one has reached 319
            // Hz.
            phase += 2 * std::numbers::pi * hertz[k] * (1.0 + 0.1 * t) / rate;
        }
    }
    return sound;
}

// One sound against the recording, each whole, the shorter padded with silence.
ChannelFidelity MeasureAlone(std::vector<double> recording, std::vector<double> sound, int rate) {
    SpectralDistanceMeter distance(rate, kLowestPlayableHz, kHighestPlayableHz);
    IntelligibilityMeter intelligibility(rate);
    // The references are given the recording at its own length, before any padding.
    distance.AddReference(recording);
    intelligibility.AddReference(recording);
    // Padding the shorter one with zeros makes sound that outlasts the recording count against
    // silence, and makes a recording longer than the sound count against silence too.
    const std::size_t length = std::max(recording.size(), sound.size());
    recording.resize(length, 0.0);
    sound.resize(length, 0.0);
    distance.AddBoth(recording, sound);
    intelligibility.AddBoth(recording, sound);
    return {0, distance.Result(), intelligibility.Result()};
}

// Joins the blocks the renderer hands to the sink, in the order they come, into one whole sound.
std::vector<double> Collect(const std::function<void(const msx::SampleSink&)>& render) {
    std::vector<double> sound;
    render([&](std::span<const double> block) { sound.insert(sound.end(), block.begin(), block.end()); });
    return sound;
}

TEST(RoadFidelity, OpensTheRecordingThriceAndMeasuresEachSoundAsIfAlone) {
    constexpr int kRate = 16000;
    ScratchFolder folder;
    const std::string path = folder / "voice.wav";
    WriteFile(path, EncodeWav(Voice(4.5, kRate), 1, kRate, WavSamples::Float32));

    // Non-blocking, so the read loop below ends once the queued events are drained instead of
    // waiting for more.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // Reads between the opens keep two opens from being merged into one event.
    ASSERT_GE(::inotify_add_watch(watcher, path.c_str(), IN_OPEN | IN_ACCESS), 0);
    // Runs while the watch is active, so every open of the recording made for the measurement is
    // queued as an event.
    const RoadFidelity measured = MeasureRoadFidelity(path, 30, PartialPick::Closest, msx::kChannelCounts);
    int opens = 0;
    std::array<char, 4096> events{};
    // A non-blocking read with nothing queued returns -1, which ends the loop like a read of 0.
    for (ssize_t got = 0; (got = ::read(watcher, events.data(), events.size())) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            // Events are variable-length: the fixed header is followed by len bytes of name, so
            // the next event starts after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watcher);
    EXPECT_EQ(opens, 3);  // the analysis, the second reading, the sample road's
    ASSERT_TRUE(measured.problem.empty()) << measured.problem;
    ASSERT_EQ(measured.channels.size(), msx::kChannelCounts.size());

    // The same sounds made and measured one by one, each whole.
    int rate = 0;
    const std::vector<double> recording = ReadWholeMono(path, rate);
    RecordingPart part;
    part.framesPerSecond = 30;
    // A second analysis of the recording at the same 30 frames per second, made here so each
    // program can be rebuilt independently of the measurement.
    const Analysis analysis = RecordingAnalysis(path, part).Run(nullptr);
    std::vector<std::pair<ChannelFidelity, ChannelFidelity>> pairs;
    std::vector<std::size_t> lengths;
    // One program per channel count, in the order of kChannelCounts, so pair i sets
    // measured.channels[i] against the same count made here.
    for (std::size_t i = 0; i < msx::kChannelCounts.size(); ++i) {
        const ConversionOptions options{.framesPerSecond = 30, .channelCount = msx::kChannelCounts[i]};
        std::vector<double> sound;
        ASSERT_TRUE(MakeProgram(analysis, options, [&](const WrittenProgram& program) {
                        // The program's text is turned back into a score, capped at
                        // kLongestScoreTicks, and that score is what gets rendered.
                        const msx::ProgramScore score = msx::ScoreOfProgram(program.text, msx::kLongestScoreTicks);
                        sound = Collect(
                            [&](const msx::SampleSink& sink) { msx::RenderScoreInBlocks(score.channels, rate, sink); });
                    }).Succeeded());
        // Lengths are kept only to check below that at least one sound runs past the end of the
        // recording.
        lengths.push_back(sound.size());
        pairs.emplace_back(measured.channels[i], MeasureAlone(recording, sound, rate));
    }
    // The direct line is what rom makes of the recording.
    const ConversionOptions direct{.framesPerSecond = 30, .channelCount = roads::kRecordingChannels};
    const roads::RecordingStream made =
        roads::StreamOfRecording(path, direct, roads::RecordingVoices::FmAndPsg, nullptr);
    ASSERT_TRUE(made.Made());
    const msx::RegisterStream& stream = made.stream.stream;
    // At least one non-zero write to PSG channel 2's volume must exist, so the direct stream's PSG
    // part is really exercised by the comparison.
    ASSERT_TRUE(std::ranges::any_of(stream.writes, [](const msx::RegisterWrite& w) {
        return w.chip == msx::Chip::Psg && w.reg == msx::ay8910::Volume(2) && w.value > 0;
    }));
    const auto channels = static_cast<std::size_t>(made.stream.fmChannels);
    const std::vector<double> sound = Collect([&](const msx::SampleSink& sink) {
        // The stream is rendered scaled by LoudestChannelSum over its FM channels.
        msx::RenderStreamInBlocks(stream, channels, msx::LoudestChannelSum(stream, channels), rate, sink);
    });
    lengths.push_back(sound.size());
    pairs.emplace_back(measured.direct, MeasureAlone(recording, sound, rate));
    // And the samples, as rom --pcm makes them.
    const roads::PcmSamples samples = roads::PcmOfRecording(path, roads::kDefaultPcmPeriod);
    const std::vector<double> played = Collect(
        [&](const msx::SampleSink& sink) { roads::RenderPcmInBlocks(samples.volumes, samples.period, rate, sink); });
    pairs.emplace_back(measured.samples, MeasureAlone(recording, played, rate));

    // Sounds that go on past the recording, and more than one block of each.
    EXPECT_GT(*std::max_element(lengths.begin(), lengths.end()), recording.size());
    // The recording must span more than one render block, so a measurement that went wrong at
    // block boundaries would show here.
    EXPECT_GT(recording.size(), msx::kRenderBlockSamples);
    for (const auto& [together, alone] : pairs) {
        // Equality is exact, not within a tolerance: measuring each sound beside the others must
        // give bit-for-bit the value measured alone.
        EXPECT_EQ(together.distanceDb, alone.distanceDb);
        ASSERT_TRUE(together.intelligibility.has_value());
        EXPECT_EQ(together.intelligibility, alone.intelligibility);
    }
}

}  // namespace
}  // namespace varnolt::audio
