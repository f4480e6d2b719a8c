#include "speakingstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "analysisstream.h"
#include "ay8910.h"
#include "fmvoice.h"
#include "partialframes.h"
#include "ym2413.h"

namespace varnolt::roads {
namespace {

using audio::BandPowers;
using audio::Partial;
namespace ay = msx::ay8910;

// Frames of eleven partials, 200 Hz apart from 200 Hz, the first at amplitude 0.5 and each
// next 0.8 as loud; each frame's bands hold what the partials hold, plus extra, and are as
// flat as flatness says.
struct FrameKind {
    BandPowers extra;
    double flatness;
    double scale = 1.0;  // of every partial
};

audio::RecordingFrames FramesOf(const std::vector<FrameKind>& kinds) {
    audio::RecordingFrames frames;
    frames.framesPerSecond = 60;
    frames.sampleRate = 22050;
    for (const FrameKind& kind : kinds) {
        std::vector<Partial> partials;
        BandPowers bands = kind.extra;
        double amplitude = 0.5 * kind.scale;
        for (int p = 0; p < kSpeakingPartials; ++p, amplitude *= 0.8) {
            const double hertz = 200.0 * (p + 1);
            if (amplitude > 0) partials.push_back({hertz, amplitude});
            bands[hertz < audio::kBandEdgesHertz[0] ? 0 : 1] += amplitude * amplitude / 2;
        }
        frames.partials.push_back(partials);
        frames.bands.push_back(bands);
        frames.flatness.push_back({kind.flatness, kind.flatness, kind.flatness});
    }
    return frames;
}

std::vector<msx::RegisterWrite> PsgWritesOf(const msx::RegisterStream& stream) {
    std::vector<msx::RegisterWrite> psg;
    std::ranges::copy_if(stream.writes, std::back_inserter(psg),
                         [](const msx::RegisterWrite& w) { return w.chip == msx::Chip::Psg; });
    return psg;
}

// The value the register holds at the end of the frame.
int HeldAt(const std::vector<msx::RegisterWrite>& writes, std::uint8_t reg, int frame) {
    int value = -1;
    for (const msx::RegisterWrite& w : writes)
        if (w.reg == reg && w.sample <= frame * std::int64_t{msx::kSamplesPerTick}) value = w.value;
    return value;
}

constexpr double kLoud = 0.05;  // band power far beyond the partials'

// Noise where a band is flat and holds more than the partials; none where the sound is
// harmonic (however much its bands hold) or silent; the PSG's tones only where the middle
// band is not harmonic.
TEST(SpeakingStream, NoiseAndTonesWhereTheSoundIsNotHarmonic) {
    const audio::RecordingFrames frames = FramesOf({
        {{0, 0, 0}, 0.3, 0.0},                   // 0: silence
        {{0, kLoud, kLoud / 4}, 0.001},          // 1: an instrument's harmonics: no tones
        {{0, kLoud, kLoud / 4}, 0.3},            // 2: breathy speech: noise, tones
        {{0, kLoud / 10, kLoud}, 0.5},           // 3: hiss, mostly above 4 kHz
        {{kLoud / 10, kLoud, kLoud / 10}, 0.5},  // 4: noise mostly from 1.5 to 4 kHz
    });
    msx::AnalysisStream made;
    const ConversionOptions options{.framesPerSecond = 60, .channelCount = kRecordingChannels};
    ASSERT_TRUE(StreamOfRecordingFrames(frames, options, RecordingVoices::FmAndPsg, made).Succeeded());
    EXPECT_EQ(made.fmChannels, 9);
    EXPECT_TRUE(made.psg);
    const std::vector<msx::RegisterWrite> psg = PsgWritesOf(made.stream);

    // The mixer once, first: tones A and B, noise C, the MSX's port bits; every write one an
    // MSX makes for sound.
    ASSERT_FALSE(psg.empty());
    EXPECT_EQ(psg.front(), (msx::RegisterWrite{0, ay::kMixer, 0x9C, msx::Chip::Psg}));
    EXPECT_EQ(std::ranges::count(psg, ay::kMixer, &msx::RegisterWrite::reg), 1);
    for (const msx::RegisterWrite& w : psg) EXPECT_TRUE(ay::IsMsxSoundWrite(w.reg, w.value)) << int{w.reg};

    const std::uint8_t noise = ay::Volume(2);
    EXPECT_EQ(HeldAt(psg, noise, 0), 0);
    // The instrument's frame at most a trace of it, 27 dB under the breathy one's.
    EXPECT_LE(HeldAt(psg, noise, 1), HeldAt(psg, noise, 2) - 9);
    EXPECT_GT(HeldAt(psg, noise, 2), 0);
    EXPECT_GT(HeldAt(psg, noise, 3), 0);
    EXPECT_GT(HeldAt(psg, noise, 4), 0);
    // Hiss wants the noise fast, the middle band slower.
    EXPECT_LT(HeldAt(psg, ay::kNoisePeriod, 3), HeldAt(psg, ay::kNoisePeriod, 4));

    // Tone A plays partial 10 (2000 Hz) at its period; B partial 11.
    EXPECT_GT(HeldAt(psg, ay::Volume(0), 2), 0);
    EXPECT_GT(HeldAt(psg, ay::Volume(1), 2), 0);
    const long period = std::lround(ay::kClock / 16 / 2000.0);
    EXPECT_EQ(HeldAt(psg, ay::TonePeriodLow(0), 2), period & 0xFF);
    EXPECT_EQ(HeldAt(psg, ay::TonePeriodHigh(0), 2), period >> 8);
    EXPECT_EQ(HeldAt(psg, ay::Volume(0), 1), 0);
    EXPECT_EQ(HeldAt(psg, ay::Volume(1), 1), 0);

    // Everything sounding at the end is silenced there.
    for (int c = 0; c < ay::kChannels; ++c) {
        const auto last =
            std::find_if(psg.rbegin(), psg.rend(), [&](const msx::RegisterWrite& w) { return w.reg == ay::Volume(c); });
        ASSERT_NE(last, psg.rend());
        EXPECT_EQ(last->value, 0);
        EXPECT_EQ(last->sample, made.stream.endSample);
    }
}

// The first eight partials play as the direct road plays an analysis; the ninth channel
// plays partial nine; FM only writes no PSG.
TEST(SpeakingStream, TheFmIsTheDirectRoadsAndTheNinthChannelPlaysTheNextPartial) {
    const audio::RecordingFrames frames = FramesOf({{{0, 0, 0}, 0.3}, {{0, 0, 0}, 0.3, 0.5}});
    const Analysis analysis = audio::AnalysisOfPartialFrames(frames.partials, frames.framesPerSecond);
    msx::AnalysisStream direct;
    ASSERT_TRUE(msx::StreamOfAnalysis(analysis, {.framesPerSecond = 60, .channelCount = 8}, direct).Succeeded());

    msx::AnalysisStream eight;
    ASSERT_TRUE(
        StreamOfRecordingFrames(frames, {.framesPerSecond = 60, .channelCount = 8}, RecordingVoices::FmOnly, eight)
            .Succeeded());
    EXPECT_EQ(eight.stream.writes, direct.stream.writes);
    EXPECT_FALSE(eight.psg);

    msx::AnalysisStream nine;
    ASSERT_TRUE(
        StreamOfRecordingFrames(frames, {.framesPerSecond = 60, .channelCount = 9}, RecordingVoices::FmOnly, nine)
            .Succeeded());
    EXPECT_TRUE(PsgWritesOf(nine.stream).empty());
    using namespace msx::ym2413;
    const msx::ChipPitch pitch = *msx::ChipPitchOfFrequency(1800);
    const auto at = [&](std::uint8_t reg, int frame) { return HeldAt(nine.stream.writes, reg, frame); };
    EXPECT_EQ(at(ChannelRegister(kFnumberLow, 8), 0), pitch.fnumber & 0xFF);
    EXPECT_EQ(at(ChannelRegister(kSustainKeyBlockFnumberHigh, 8), 0),
              kKeyOn | pitch.block << kBlockShift | pitch.fnumber >> 8);
    // Partial nine is 0.8^8 of the loudest: 15.5 dB down, 5 steps; half as loud, 7.
    EXPECT_EQ(at(ChannelRegister(kInstrumentVolume, 8), 0), 5);
    EXPECT_EQ(at(ChannelRegister(kInstrumentVolume, 8), 1), 7);

    for (const int channels : {0, 10}) {
        EXPECT_THROW(StreamOfRecordingFrames(frames, {.framesPerSecond = 60, .channelCount = channels},
                                             RecordingVoices::FmOnly, nine),
                     std::invalid_argument);
    }
}

// The PSG's tones play the two partials after the FM channels' however many those are, and
// its volumes follow --volume, as the FM's do; frames without their bands are refused.
TEST(SpeakingStream, ThePsgFollowsTheChannelsAndTheVolume) {
    const audio::RecordingFrames frames = FramesOf({{{0, kLoud, kLoud / 4}, 0.3}});
    const auto made = [&](int channels, int volume) {
        msx::AnalysisStream stream;
        EXPECT_TRUE(StreamOfRecordingFrames(frames,
                                            {.volumePercent = volume, .framesPerSecond = 60, .channelCount = channels},
                                            RecordingVoices::FmAndPsg, stream)
                        .Succeeded());
        return PsgWritesOf(stream.stream);
    };
    const std::vector<msx::RegisterWrite> three = made(3, 100);
    const long period = std::lround(ay::kClock / 16 / 800.0);  // partial four
    EXPECT_EQ(HeldAt(three, ay::TonePeriodLow(0), 0), period & 0xFF);
    EXPECT_EQ(HeldAt(three, ay::TonePeriodHigh(0), 0), period >> 8);

    const std::vector<msx::RegisterWrite> full = made(9, 100);
    const std::vector<msx::RegisterWrite> half = made(9, 50);
    for (const std::uint8_t reg : {ay::Volume(0), ay::Volume(1), ay::Volume(2)}) {
        ASSERT_GT(HeldAt(full, reg, 0), 2) << int{reg};
        EXPECT_EQ(HeldAt(half, reg, 0), HeldAt(full, reg, 0) - 2) << int{reg};  // 6 dB, two steps
    }

    audio::RecordingFrames unmeasured = frames;
    unmeasured.flatness.clear();
    msx::AnalysisStream stream;
    EXPECT_THROW(StreamOfRecordingFrames(unmeasured, {.framesPerSecond = 60, .channelCount = 9},
                                         RecordingVoices::FmAndPsg, stream),
                 std::invalid_argument);
}

}  // namespace
}  // namespace varnolt::roads
