// The model of the FM channel that the preview plays.
#include "registerstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "psg.h"

namespace varnolt::msx {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kTickSamples = kRate / 60;

double Rms(const std::vector<double>& sound, std::size_t first, std::size_t end) {
    double squares = 0;
    for (std::size_t n = first; n < end; ++n) squares += sound[n] * sound[n];
    return std::sqrt(squares / static_cast<double>(end - first));
}

// The frequency of the strongest component, by a direct Fourier sum on a 0.1 Hz grid
// around the expected one, refined nowhere: enough to tell 1 Hz apart.
double StrongestFrequencyNear(const std::vector<double>& sound, double around) {
    double best = 0, bestPower = -1;
    for (double f = around - 5; f <= around + 5; f += 0.1) {
        double re = 0, im = 0;
        for (std::size_t n = 0; n < sound.size(); ++n) {
            re += sound[n] * std::cos(2 * std::numbers::pi * f * static_cast<double>(n) / kRate);
            im += sound[n] * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / kRate);
        }
        if (re * re + im * im > bestPower) bestPower = re * re + im * im, best = f;
    }
    return best;
}

TEST(FmVoice, OneNoteHasTheChipsPitchLengthAndLevel) {
    // A of octave 4 for 30 ticks (a half second), alone: F-number 290 in block 3.
    const std::vector<double> sound = RenderScore({{{30, 57, 15, false}}}, kRate);
    ASSERT_EQ(sound.size(), 24000u);
    EXPECT_NEAR(StrongestFrequencyNear(sound, 440), 440, 0.1);
    // The fundamental at full scale for one channel, less the headroom; the harmonic adds 0.3 %.
    EXPECT_NEAR(Rms(sound, 1000, 23000), std::sqrt(0.5) / kMixHeadroom, 0.005);

    // Where the nearest F-number lies off equal temperament, the chip's pitch is played:
    // C of octave 8 is 4186.0 Hz, but F-number 172 in block 7 makes 4175.4 Hz.
    EXPECT_EQ(ChipPitchOfNote(96).fnumber, 172);
    EXPECT_EQ(ChipPitchOfNote(96).block, 7);
    EXPECT_NEAR(StrongestFrequencyNear(RenderScore({{{30, 96, 15, false}}}, kRate), 4175.4), 4175.4, 0.2);
}

TEST(FmVoice, EveryNoteGetsTheNearestFNumberInItsOctavesBlock) {
    // The twelve F-numbers of every octave, C to B, and the chip's frequency for each note
    // within three tenths of a percent of equal temperament (half an F-number step at 172).
    const int fnumbers[12] = {172, 183, 194, 205, 217, 230, 244, 258, 274, 290, 307, 326};
    for (int note = 12; note < 108; ++note) {
        const ChipPitch pitch = ChipPitchOfNote(note);
        EXPECT_EQ(pitch.fnumber, fnumbers[note % 12]) << "note " << note;
        EXPECT_EQ(pitch.block, note / 12 - 1) << "note " << note;
        EXPECT_NEAR(ChipFrequency(pitch) / NoteFrequency(note), 1.0, 0.003) << "note " << note;
    }
}

TEST(FmVoice, AnyFrequencyGetsTheNearestFNumberOfTheFinestBlock) {
    // One F-number step of block b is 0.1897 Hz x 2^b; the lowest block that holds the
    // frequency has the finest steps, so the F-number lies in its upper half (256 .. 511)
    // above block 0, and the chip plays within half a step of what was asked.
    for (double hertz = 1.0; hertz < 12400.0; hertz *= 1.0007) {
        const std::optional<ChipPitch> pitch = ChipPitchOfFrequency(hertz);
        ASSERT_TRUE(pitch.has_value()) << hertz;
        const double step = ChipFrequency({1, pitch->block});
        EXPECT_LE(std::abs(ChipFrequency(*pitch) - hertz), step / 2 + 1e-9) << hertz;
        if (pitch->block > 0) {
            EXPECT_GE(pitch->fnumber, 256) << hertz;
        }
        EXPECT_LE(pitch->fnumber, 511) << hertz;
    }
    // 440 Hz as PLAY's A of octave 4; 445 Hz between two F-numbers.
    EXPECT_EQ(ChipPitchOfFrequency(440)->fnumber, ChipPitchOfNote(57).fnumber);
    EXPECT_EQ(ChipPitchOfFrequency(440)->block, ChipPitchOfNote(57).block);
    EXPECT_EQ(ChipPitchOfFrequency(445)->fnumber, 293);
    // What the chip cannot come near is nothing: below half of F-number 1 in block 0, above
    // 511.5 in block 7 (12,417 Hz), 0 Hz and below.
    for (const double hertz : {0.0, -440.0, 0.09, 12420.0, std::nan("")}) {
        EXPECT_FALSE(ChipPitchOfFrequency(hertz).has_value()) << hertz;
    }
    EXPECT_EQ(ChipPitchOfFrequency(12400)->block, 7);
}

TEST(FmVoice, LengthsRoundToWholeTicksCarryingTheRest) {
    // 2.4 ticks per note (L60 at T100): the notes end at ticks 2, 4, 7, 9 and 12.
    ChannelScore score(5, {2.4, 57, 15, true});
    score.push_back({1.0, -1, 0, false});  // then a rest of a tick: 13 ticks in all
    const std::vector<double> sound = RenderScore({score}, kRate);
    EXPECT_EQ(sound.size(), 13u * 800);
    // Sounding up to tick 12, near silence in the last tick once the release is over.
    EXPECT_GT(Rms(sound, 11 * kTickSamples, 12 * kTickSamples), 0.6);
    EXPECT_LT(Rms(sound, 12 * kTickSamples + 96, 13 * kTickSamples), 0.02);
    // The score lasts to the rest's end; its sound to the last note's. A channel that only
    // rests adds length, not sound.
    const std::vector<ChannelScore> both{score, {{20.0, -1, 0, false}}};
    EXPECT_EQ(ScoreTicks(both), 20);
    EXPECT_EQ(SoundingTicks(both), 12);
    EXPECT_EQ(SoundingTicks({both[1]}), 0);
}

TEST(FmVoice, StrikesTiesAndRestsBehaveAsOnTheChip) {
    const double full = std::sqrt(0.5) / kMixHeadroom;
    // From silence a note starts at once, at the start of its sine.
    const std::vector<double> alone = RenderScore({{{10, 57, 15, false}}}, kRate);
    EXPECT_NEAR(alone[0], 0.0, 1e-3);
    EXPECT_GT(Rms(alone, 0, 109), 0.9 * full);  // the first cycle of 440 Hz

    // Struck again while it sounds: it dies away for 39.8 ms / (4 + block / 2) (8 ms in
    // block 3) and then starts anew; tied, it goes on without a break.
    const std::vector<double> struck = RenderScore({{{10, 57, 15, false}, {10, 57, 15, false}}}, kRate);
    const std::size_t join = 10 * kTickSamples;
    EXPECT_LT(Rms(struck, join + 240, join + 360), 0.05 * full);  // 5 to 7.5 ms after
    EXPECT_GT(Rms(struck, join + 432, join + 432 + 218), 0.9 * full);
    const std::vector<double> tied = RenderScore({{{10, 57, 15, true}, {10, 57, 15, false}}}, kRate);
    EXPECT_GT(Rms(tied, join, join + 218), 0.9 * full);

    // A rest is silent once the release (1.4 ms) is over; what remains is the high-pass's tail.
    const std::vector<double> rest = RenderScore({{{10, 57, 15, false}, {10, -1, 0, false}}}, kRate);
    EXPECT_LT(Rms(rest, join + 96, 20 * kTickSamples), 0.01);
}

TEST(FmVoice, TheModulatorsLeakMakesASecondHarmonic) {
    const std::vector<double> sound = RenderScore({{{60, 57, 15, false}}}, kRate);
    const auto amplitude = [&](double frequency) {
        double re = 0, im = 0;
        for (std::size_t n = 4800; n < 43200; ++n) {
            re += sound[n] * std::cos(2 * std::numbers::pi * frequency * static_cast<double>(n) / kRate);
            im += sound[n] * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / kRate);
        }
        return std::hypot(re, im);
    };
    const double fundamental = ChipFrequency(ChipPitchOfNote(57));
    EXPECT_NEAR(20 * std::log10(amplitude(2 * fundamental) / amplitude(fundamental)), -25.4, 0.3);
}

TEST(FmVoice, ThreeDecibelsPerTwoVolumeStepsDownToV0) {
    const auto level = [](int volume) {
        const std::vector<double> sound = RenderScore({{{30, 57, volume, false}}}, kRate);
        return 20 * std::log10(Rms(sound, 1000, 23000));
    };
    EXPECT_NEAR(level(15), level(14), 1e-9);
    EXPECT_NEAR(level(15) - level(13), 3.0, 0.01);
    EXPECT_NEAR(level(15) - level(1), 21.0, 0.01);
    // V0 is quiet, not silent.
    EXPECT_NEAR(level(15) - level(0), 21.0, 0.01);
}

TEST(FmVoice, ChannelsMixWithoutClipping) {
    std::vector<ChannelScore> channels(9, ChannelScore{{30, 57, 15, false}});
    const std::vector<double> sound = RenderScore(channels, kRate);
    const double peak =
        *std::max_element(sound.begin(), sound.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    EXPECT_LE(std::abs(peak), 1.0);
    EXPECT_GT(std::abs(peak), 0.9);  // nine channels in phase come near full scale
}

// All nine of the chip's melodic channels play: the last alone, at its own pitch and at
// a ninth of full scale, as the mix gives each of nine.
TEST(FmVoice, TheNinthChannelPlays) {
    constexpr std::int64_t kEnd = std::int64_t{30} * kSamplesPerTick;
    RegisterStream stream;
    stream.writes = {{0, 0x18, 0x22}, {0, 0x38, 0x00}, {0, 0x28, 0x17}, {kEnd, 0x28, 0x07}};
    stream.endSample = kEnd;
    const std::vector<double> sound = RenderStream(stream, 9, 9.0, kRate);
    ASSERT_EQ(sound.size(), 30 * kTickSamples);
    EXPECT_NEAR(Rms(sound, 1000, 23000), std::sqrt(0.5) / (kMixHeadroom * 9), 0.002);
    EXPECT_NEAR(StrongestFrequencyNear(sound, ChipFrequency({290, 3})), ChipFrequency({290, 3}), 0.2);
}

// The room a stream needs: the keys down at one instant, each at its volume's amplitude
// (3 dB a step), a key let go as another strikes not counted twice, channels past the
// count not at all; a stream that never sounds still gets a channel's room.
TEST(FmVoice, LoudestChannelSumAddsTheKeysDownTogether) {
    const double step2 = RegisterAmplitude(2);  // about 0.708
    const struct {
        const char* what;
        std::vector<RegisterWrite> writes;
        std::size_t channels;
        double expected;
    } cases[] = {
        {"nothing sounds", {{0, 0x30, 0x05}}, 2, 1.0},
        {"two together", {{0, 0x30, 0}, {0, 0x20, 0x10}, {0, 0x31, 2}, {0, 0x21, 0x10}}, 2, 1 + step2},
        {"one after the other",
         {{0, 0x30, 0}, {0, 0x20, 0x10}, {0, 0x31, 0}, {735, 0x20, 0x00}, {735, 0x21, 0x10}},
         2,
         1.0},
        {"a volume raised while held",
         {{0, 0x30, 4}, {0, 0x20, 0x10}, {0, 0x31, 4}, {0, 0x21, 0x10}, {735, 0x31, 0}},
         2,
         1 + RegisterAmplitude(4)},
        {"a channel past the count", {{0, 0x30, 2}, {0, 0x20, 0x10}, {0, 0x31, 0}, {0, 0x21, 0x10}}, 1, 1.0},
        // The PSG's channels at their volumes' levels; one handed to the envelope is silent.
        {"the PSG beside a key",
         {{0, 0x30, 0}, {0, 0x20, 0x10}, {0, 8, 15, Chip::Psg}, {0, 9, 13, Chip::Psg}, {0, 10, 0x1F, Chip::Psg}},
         1,
         1 + kPsgFullVolumeInCarriers * (1 + PsgVolumeLevel(13))},
    };
    for (const auto& c : cases) {
        RegisterStream stream;
        stream.writes = c.writes;
        stream.endSample = std::int64_t{2} * 735;
        EXPECT_DOUBLE_EQ(LoudestChannelSum(stream, c.channels), c.expected) << c.what;
    }
}

// The amplitude of the component at exactly that frequency over the samples.
double AmplitudeAt(const std::vector<double>& sound, std::size_t first, std::size_t end, double hertz) {
    double re = 0, im = 0;
    for (std::size_t n = first; n < end; ++n) {
        re += sound[n] * std::cos(2 * std::numbers::pi * hertz * static_cast<double>(n) / kRate);
        im += sound[n] * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(n) / kRate);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(end - first);
}

// A stream of an FM carrier at full volume keyed on at tick 1, and from the same write
// instant channel A of the PSG: a tone of period 200 at volume 15.
RegisterStream CarrierAndPsgTone() {
    RegisterStream stream;
    stream.writes = {{735, 0x10, 0x22},        {735, 0x30, 0x00},      {735, 0x20, 0x17},
                     {735, 0, 200, Chip::Psg}, {735, 1, 0, Chip::Psg}, {735, 7, 0xBE, Chip::Psg},
                     {735, 8, 15, Chip::Psg}};
    stream.endSample = std::int64_t{735} * 20;
    return stream;
}

// The PSG plays beside the FM: a channel at full volume swings kPsgFullVolumeInCarriers
// carriers (its square's fundamental 4 / pi of half of that), both start at the instant
// written, and the room for the mix counts it.
TEST(FmVoice, ThePsgPlaysBesideTheCarriers) {
    const RegisterStream stream = CarrierAndPsgTone();
    const double room = LoudestChannelSum(stream, 1);
    EXPECT_DOUBLE_EQ(room, 1 + kPsgFullVolumeInCarriers);
    const std::vector<double> sound = RenderStream(stream, 1, room, kRate);
    const double carrier = AmplitudeAt(sound, 5 * kTickSamples, 15 * kTickSamples, ChipFrequency({0x122, 3}));
    const double tone = AmplitudeAt(sound, 5 * kTickSamples, 15 * kTickSamples, PsgToneFrequency(200));
    EXPECT_NEAR(tone / carrier, kPsgFullVolumeInCarriers * 2 / std::numbers::pi, 0.02);
    // Silent before tick 1; both sound within a millisecond of it.
    EXPECT_LT(Rms(sound, 0, kTickSamples - 48), 1e-9);
    EXPECT_GT(Rms(sound, kTickSamples + 48, kTickSamples + 96), 0.1 * Rms(sound, 5 * kTickSamples, 6 * kTickSamples));
    // A constant from the PSG (tone and noise off) steps up at the instant written: half way
    // at tick 1's sample, where the carrier starts.
    RegisterStream step;
    step.writes = {{735, 7, 0xBF, Chip::Psg}, {735, 8, 15, Chip::Psg}};
    step.endSample = std::int64_t{735} * 4;
    const std::vector<double> stepped = RenderStream(step, 1, room, kRate);
    const double height = kPsgFullVolumeInCarriers / (kMixHeadroom * room);
    std::size_t half = 0;
    while (half < stepped.size() && stepped[half] < height / 2) ++half;
    EXPECT_NEAR(static_cast<double>(half), static_cast<double>(kTickSamples), 1.0);
}

TEST(FmVoice, BlocksOfAnySizeHoldTheSameSamples) {
    // Strikes, ties, rests and a damp in three channels, longer than one default block: where
    // the blocks are cut must change no bit (the phasors, the high-pass, the sum).
    std::vector<ChannelScore> channels(3);
    for (int i = 0; i < 12; ++i) {
        channels[0].push_back({7.5, 45 + i, 15 - i, i % 3 != 0});
        channels[1].push_back({5.0, i % 4 == 3 ? -1 : 70 - i, 8 + i / 3, i % 2 == 0});
    }
    channels[2] = {{20, 96, 12, false}, {20, 96, 12, false}, {1.5, -1, 0, false}};
    RegisterStream stream = StreamOfScore(channels);
    // And the PSG: a tone, the noise and the two together, changing now and then.
    for (std::int64_t tick = 0; tick < 84; tick += 7) {
        stream.writes.push_back({tick * 735, 0, static_cast<std::uint8_t>(100 + tick), Chip::Psg});
        stream.writes.push_back({tick * 735, 6, static_cast<std::uint8_t>(tick % 32), Chip::Psg});
        stream.writes.push_back({tick * 735, 7, static_cast<std::uint8_t>(tick % 2 == 0 ? 0xB6 : 0xBE), Chip::Psg});
        stream.writes.push_back({tick * 735, 8, static_cast<std::uint8_t>(tick % 16), Chip::Psg});
    }
    std::ranges::stable_sort(stream.writes, {}, &RegisterWrite::sample);
    const std::vector<double> whole = RenderStream(stream, channels.size(), 3.0 + kPsgFullVolumeInCarriers, kRate);
    ASSERT_EQ(static_cast<std::int64_t>(whole.size()), RenderedLength(stream, kRate));
    ASSERT_GT(whole.size(), kRenderBlockSamples);

    for (const std::size_t blockSamples : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, kRenderBlockSamples}) {
        std::vector<double> joined;
        std::size_t blocks = 0;
        bool shortBlockBeforeTheEnd = false;
        RenderStreamInBlocks(
            stream, channels.size(), 3.0 + kPsgFullVolumeInCarriers, kRate,
            [&](std::span<const double> block) {
                EXPECT_LE(block.size(), blockSamples);
                shortBlockBeforeTheEnd = shortBlockBeforeTheEnd || joined.size() % blockSamples != 0;
                joined.insert(joined.end(), block.begin(), block.end());
                ++blocks;
            },
            nullptr, blockSamples);
        EXPECT_FALSE(shortBlockBeforeTheEnd) << blockSamples;
        EXPECT_EQ(blocks, (whole.size() + blockSamples - 1) / blockSamples) << blockSamples;
        EXPECT_TRUE(joined == whole) << "blocks of " << blockSamples;
    }
}

}  // namespace
}  // namespace varnolt::msx
