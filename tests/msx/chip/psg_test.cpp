// The model of the MSX's PSG: what it makes of register writes, held to what openMSX's PSG
// was measured to do.
#include "psg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ay8910.h"

namespace varnolt::msx {
namespace {

using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

constexpr double kScale = 0.5;  // anything but 1, so that a model that drops it is caught
constexpr std::uint8_t kToneAOnly = 0xBE;
constexpr std::uint8_t kNoiseAOnly = 0xB7;
constexpr std::uint8_t kNothingOn = 0xBF;

// The writes at once, then the given number of samples, over kScale.
std::vector<double> Play(const Writes& writes, std::size_t samples, int rate) {
    Psg psg(rate, kScale);
    for (const auto& [reg, value] : writes) psg.Write(reg, value);
    std::vector<double> sound(samples);
    psg.Render(sound);
    for (double& sample : sound) sample /= kScale;
    return sound;
}

double Mean(std::span<const double> sound) {
    double sum = 0;
    for (const double sample : sound) sum += sample;
    return sum / static_cast<double>(sound.size());
}

double Variance(std::span<const double> sound) {
    const double mean = Mean(sound);
    double sum = 0;
    for (const double sample : sound) sum += (sample - mean) * (sample - mean);
    return sum / static_cast<double>(sound.size());
}

double Decibels(double amplitude) { return 20 * std::log10(amplitude); }

// The frequency of a square wave from its upward crossings of its mean, placed between
// samples by straight lines: the first to the last, over the whole crossings between.
double CrossingFrequency(std::span<const double> sound, int rate) {
    const double mean = Mean(sound);
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t n = 1; n < sound.size(); ++n) {
        if (sound[n - 1] < mean && sound[n] >= mean) {
            const double at = static_cast<double>(n - 1) + (mean - sound[n - 1]) / (sound[n] - sound[n - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return (crossings - 1) * rate / (last - first);
}

// The amplitude of the component at hertz, through a Hann window over the whole sound.
double AmplitudeAt(std::span<const double> sound, double hertz, int rate) {
    std::complex<double> sum;
    double weights = 0;
    const auto length = static_cast<double>(sound.size());
    for (std::size_t n = 0; n < sound.size(); ++n) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / length);
        sum += window * sound[n] * std::polar(1.0, -2 * std::numbers::pi * hertz * static_cast<double>(n) / rate);
        weights += window;
    }
    return 2 * std::abs(sum) / weights;
}

// The power density at hertz, averaged over Hann-windowed pieces of 1024 samples (half
// overlapping): its relative values show where the power is flat or falls.
double PowerAt(std::span<const double> sound, double hertz, int rate) {
    constexpr std::size_t kPiece = 1024;
    const double mean = Mean(sound);
    double power = 0;
    int pieces = 0;
    for (std::size_t start = 0; start + kPiece <= sound.size(); start += kPiece / 2, ++pieces) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < kPiece; ++n) {
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / kPiece);
            sum += window * (sound[start + n] - mean) *
                   std::polar(1.0, -2 * std::numbers::pi * hertz * static_cast<double>(n) / rate);
        }
        power += std::norm(sum);
    }
    return power / pieces;
}

Writes ToneA(int period, std::uint8_t volume = 15) {
    return {{ay8910::kTonePeriodLow, static_cast<std::uint8_t>(period & 0xFF)},
            {ay8910::kTonePeriodHigh, static_cast<std::uint8_t>(period >> 8)},
            {ay8910::kMixer, kToneAOnly},
            {ay8910::Volume(0), volume}};
}

TEST(Psg, ToneIsTheClockOverSixteenTimesThePeriod) {
    // From 27 Hz to 5.6 kHz, at two output rates: openMSX was within 1 ppm of these.
    for (const int rate : {44100, 48000}) {
        for (const int period : {4095, 1000, 254, 100, 20}) {
            const std::vector<double> sound = Play(ToneA(period), static_cast<std::size_t>(rate), rate);
            const double expected = ay8910::kClock / 16 / period;
            EXPECT_NEAR(CrossingFrequency(std::span(sound).subspan(100), rate), expected, expected * 1e-5)
                << "period " << period << " at " << rate << " Hz";
            EXPECT_DOUBLE_EQ(PsgToneFrequency(period), expected);
        }
    }
    // Period 0 plays as 1, and the high register's top four bits are not the period's.
    const std::vector<double> periodOne = Play(ToneA(1), 4800, 48000);
    EXPECT_EQ(Play(ToneA(0), 4800, 48000), periodOne);
    Writes topBitsSet = ToneA(1);
    topBitsSet[1].second = 0xF0;
    EXPECT_EQ(Play(topBitsSet, 4800, 48000), periodOne);
}

TEST(Psg, VolumesAreThreeDecibelsApartAndZeroIsSilent) {
    // Tone and noise off: a channel holds its volume's level, once the step has settled.
    for (int volume = 0; volume <= 15; ++volume) {
        const std::vector<double> held =
            Play({{ay8910::kMixer, kNothingOn}, {ay8910::Volume(1), static_cast<std::uint8_t>(volume)}}, 200, 48000);
        const double level = held.back();
        EXPECT_NEAR(held[150], level, 1e-12) << "volume " << volume;
        if (volume == 0) {
            EXPECT_NEAR(level, 0.0, 1e-12);
        } else {
            EXPECT_NEAR(Decibels(level), -10 * std::log10(2.0) * (15 - volume), 0.001) << "volume " << volume;
        }
    }
    // The envelope is not played: a volume handed to it is silent.
    const std::vector<double> envelope =
        Play({{ay8910::kMixer, kNothingOn}, {ay8910::Volume(2), ay8910::kEnvelopeOn | 15}, {ay8910::kEnvelopeShape, 8}},
             200, 48000);
    EXPECT_NEAR(envelope.back(), 0.0, 1e-12);
}

TEST(Psg, MixerGatesEachChannelByItsToneAndNoise) {
    // A channel sounds where its tone and its noise are both high or turned off: tone or
    // noise alone swing between 0 and the level half the time; both together are high a
    // quarter of the time (the chip ANDs them: an OR would be high three quarters).
    struct Case {
        const char* what;
        int channel;
        std::uint8_t mixer;
        double mean, variance;
    };
    const Case cases[] = {
        {"tone", 0, 0xBE, 0.5, 0.25},
        {"noise", 0, 0xB7, 0.5, 0.25},
        {"tone and noise", 0, 0xB6, 0.25, 0.1875},
        {"neither", 0, 0xBF, 1.0, 0.0},
        {"tone of channel C", 2, 0xBB, 0.5, 0.25},
        {"noise of channel B", 1, 0xAF, 0.5, 0.25},
        // What turns another channel's tone and noise on leaves this one held.
        {"others on", 1, 0x92, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> sound = Play({{ay8910::TonePeriodLow(c.channel), 0xE8},
                                                {ay8910::TonePeriodHigh(c.channel), 0x03},  // 1000: 112 Hz
                                                {ay8910::kNoisePeriod, 31},                 // 3.6 kHz
                                                {ay8910::kMixer, c.mixer},
                                                {ay8910::Volume(c.channel), 15}},
                                               96000, 48000);
        const std::span<const double> settled = std::span(sound).subspan(100);
        EXPECT_NEAR(Mean(settled), c.mean, 0.02) << c.what;
        EXPECT_NEAR(Variance(settled), c.variance, 0.02) << c.what;
    }
}

TEST(Psg, NoiseIsTheRegisterMeasuredOnOpenMsx) {
    // At a rate of about the chip's own steps each bit of period 31 lasts 62 samples: read
    // from the lengths of the runs, the bits follow openMSX's recurrence, each the XOR of
    // those 14 and 17 before it, half of them high.
    constexpr int kRate = 223722;
    const std::vector<double> sound =
        Play({{ay8910::kNoisePeriod, 31}, {ay8910::kMixer, kNoiseAOnly}, {ay8910::Volume(0), 15}}, 70000, kRate);
    std::vector<int> bits;
    constexpr std::size_t kSettled = std::size_t{2} * Psg::kLatencySamples;
    std::size_t runStart = kSettled;
    for (std::size_t n = runStart + 1; n <= sound.size(); ++n) {
        if (n < sound.size() && (sound[n] > 0.5) == (sound[n - 1] > 0.5)) continue;
        const auto length = static_cast<double>(n - runStart) / 62.0;
        if (runStart > kSettled && n < sound.size()) {  // whole runs only
            EXPECT_NEAR(length, std::round(length), 0.05);
            bits.insert(bits.end(), static_cast<std::size_t>(std::lround(length)), sound[n - 1] > 0.5 ? 1 : 0);
        }
        runStart = n;
    }
    ASSERT_GT(bits.size(), 1000u);
    int ones = 0;
    for (std::size_t n = 17; n < bits.size(); ++n) {
        ASSERT_EQ(bits[n], bits[n - 14] ^ bits[n - 17]) << "bit " << n;
        ones += bits[n];
    }
    EXPECT_NEAR(static_cast<double>(ones) / static_cast<double>(bits.size() - 17), 0.5, 0.05);
}

TEST(Psg, NoisePowerIsFlatUpToItsRate) {
    // Bits held for 1 / rate each: the power falls as sinc^2(f / rate), with a null at
    // the rate; period 1 changes 112 thousand times a second, flat over the whole band.
    constexpr int kRate = 48000;
    const auto noise = [](int period) {
        return Play({{ay8910::kNoisePeriod, static_cast<std::uint8_t>(period)},
                     {ay8910::kMixer, kNoiseAOnly},
                     {ay8910::Volume(0), 15}},
                    std::size_t{4} * kRate, kRate);
    };
    const std::vector<double> slow = noise(16);
    const double rate = PsgNoiseRate(16);  // 6991 Hz
    const double low = PowerAt(slow, 300, kRate);
    for (const double fraction : {0.15, 0.3, 0.5, 0.7}) {
        const double x = std::numbers::pi * fraction;
        EXPECT_NEAR(10 * std::log10(PowerAt(slow, fraction * rate, kRate) / low), 20 * std::log10(std::sin(x) / x), 1.0)
            << fraction << " of the rate";
    }
    EXPECT_LT(10 * std::log10(PowerAt(slow, rate, kRate) / low), -20);

    const std::vector<double> fast = noise(1);
    const double reference = PowerAt(fast, 300, kRate);
    for (const double hertz : {1000.0, 4000.0, 8000.0, 12000.0, 16000.0}) {
        EXPECT_NEAR(10 * std::log10(PowerAt(fast, hertz, kRate) / reference), 0.0, 1.0) << hertz << " Hz";
    }
}

TEST(Psg, HighTonesAreBandLimited) {
    // A square wave's harmonics past half the rate would fold back into the band; openMSX's
    // are 25 dB down just past it and 57 dB further on. Each case: the period, where an
    // alias would land at 44.1 kHz, and how far under a full fundamental it must stay.
    constexpr int kRate = 44100;
    const double fundamental = 2 / std::numbers::pi;  // of a square from 0 to 1
    struct Case {
        int period;
        double aliasHertz;
        double boundDb;
    };
    const Case cases[] = {
        {3, kRate - PsgToneFrequency(3), -60},        // the fundamental, at 37.3 kHz
        {4, kRate - PsgToneFrequency(4), -60},        // at 28.0 kHz
        {20, kRate - 5 * PsgToneFrequency(20), -60},  // the fifth harmonic of 5.6 kHz
    };
    for (const Case& c : cases) {
        const std::vector<double> sound = Play(ToneA(c.period), kRate / 2, kRate);
        const double alias = AmplitudeAt(std::span(sound).subspan(100), c.aliasHertz, kRate);
        EXPECT_LT(Decibels(alias / fundamental), c.boundDb) << "period " << c.period;
    }
    // Up to 14 kHz the band is flat, as openMSX's is.
    const std::vector<double> high = Play(ToneA(8), kRate / 2, kRate);
    EXPECT_NEAR(Decibels(AmplitudeAt(std::span(high).subspan(100), PsgToneFrequency(8), kRate) / fundamental), 0.0,
                0.1);
}

TEST(Psg, AWriteIsHeardAfterTheLatency) {
    // The step of a volume written after 100 samples is halfway at 100 + kLatencySamples
    // and settled within as many samples again.
    Psg psg(48000, 1.0);
    psg.Write(ay8910::kMixer, kNothingOn);
    std::vector<double> sound(300);
    psg.Render(std::span(sound).first(100));
    psg.Write(ay8910::Volume(0), 15);
    psg.Render(std::span(sound).subspan(100));
    EXPECT_NEAR(sound[100 + Psg::kLatencySamples], 0.5, 0.05);
    EXPECT_NEAR(sound[99], 0.0, 1e-12);
    EXPECT_NEAR(sound[100 + 2 * Psg::kLatencySamples + 1], 1.0, 1e-12);
    // Render adds to what is there.
    std::vector<double> more(10, 1.0);
    psg.Render(more);
    EXPECT_NEAR(more[0], 2.0, 1e-12);
}

TEST(Psg, BlocksChangeNoSample) {
    // Tones, noise and writes between blocks, rendered whole and in blocks of odd sizes.
    const auto play = [](const std::vector<std::size_t>& blocks) {
        Psg psg(44100, 1.0);
        for (const auto& [reg, value] : Writes{{0, 0x40}, {2, 0x13}, {3, 0x01}, {6, 5}, {7, 0xB4}, {8, 15}, {9, 11}}) {
            psg.Write(reg, value);
        }
        std::vector<double> sound(8000);
        std::size_t at = 0;
        std::uint8_t volume = 3;
        for (const std::size_t block : blocks) {
            const std::size_t length = std::min(block, sound.size() - at);
            psg.Render(std::span(sound).subspan(at, length));
            at += length;
            if (at % 1000 == 0) psg.Write(ay8910::Volume(2), volume++);  // the same writes, whatever the blocks
        }
        return sound;
    };
    std::vector<std::size_t> ones(8000, 1);
    std::vector<std::size_t> odd;
    for (std::size_t n = 0; n < 8000; n += odd.back()) odd.push_back(std::min<std::size_t>(37, 1000 - n % 1000));
    std::vector<std::size_t> thousands(8, 1000);
    const std::vector<double> whole = play(thousands);
    EXPECT_EQ(play(ones), whole);
    EXPECT_EQ(play(odd), whole);
}

}  // namespace
}  // namespace varnolt::msx
