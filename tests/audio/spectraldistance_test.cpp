// The log-spectral distance fed a block at a time.
#include "spectraldistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "fftplan.h"

namespace varnolt::audio {
namespace {

// The distance as defined, both sounds whole in memory: every window's spectrum of both
// kept, the loudest found over all, then the mean over the windows that sound.
double WholeSoundDistance(const std::vector<double>& reference, const std::vector<double>& other, int sampleRate,
                          double minHz, double maxHz) {
    // The short spectrum's length sets the window, and a quarter of it sets the hop; at kRate
    // these are 512 and 128.
    const int length = ShortSpectrumLength(sampleRate);
    const int hop = length / 4;
    const std::size_t longest = std::max(reference.size(), other.size());
    // The window count is rounded up so that the last partial hop still gets a window. For
    // example, 10000 samples give 79 windows, the last starting at 9984 and zero-padded past the
    // end.
    const int windows = static_cast<int>((longest + hop - 1) / hop);
    const auto spectra = [&](const std::vector<double>& sound) {
        RealFft fft(length);
        std::vector<std::vector<double>> power(static_cast<std::size_t>(windows));
        for (int w = 0; w < windows; ++w) {
            for (int n = 0; n < length; ++n) {
                const std::size_t index = static_cast<std::size_t>(w) * hop + n;
                // This is the periodic Hann window: it divides by length rather than length − 1,
                // so it starts at 0 but never reaches 0 at its end.
                const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / length);
                fft.Input()[n] = index < sound.size() ? sound[index] * hann : 0.0;
            }
            fft.Execute();
            for (int k = 0; k <= length / 2; ++k) {
                const double* bin = fft.Output()[k];
                power[w].push_back(bin[0] * bin[0] + bin[1] * bin[1]);
            }
        }
        return power;
    };
    const auto a = spectra(reference);
    const auto b = spectra(other);
    // 30 Hz gives ceil(1.92) = 2 and 3500 Hz gives floor(224) = 224, so 223 bins are used. The
    // lower limit of 1 keeps the DC bin out.
    const int firstBin = std::max(1, static_cast<int>(std::ceil(minHz * length / sampleRate)));
    const int lastBin = std::min(length / 2, static_cast<int>(std::floor(maxHz * length / sampleRate)));
    // Only the reference sets the loudest window and the loudest bin. The other sound never
    // decides which windows count or how high the floor lies.
    double loudestWindow = 0.0, loudestBin = 0.0;
    std::vector<double> energy(static_cast<std::size_t>(windows));
    for (int w = 0; w < windows; ++w) {
        for (int k = firstBin; k <= lastBin; ++k) {
            energy[w] += a[w][k];
            loudestBin = std::max(loudestBin, a[w][k]);
        }
        loudestWindow = std::max(loudestWindow, energy[w]);
    }
    // The floor is 60 dB under the reference's loudest bin. It is added to both powers, so bins
    // that are near zero in both give a difference near 0 dB instead of a huge log ratio. 1e-300
    // keeps it above zero when the band is silent.
    const double floor = std::max(loudestBin * 1e-6, 1e-300);
    double sum = 0.0;
    int counted = 0;
    for (int w = 0; w < windows; ++w) {
        // A window counts only if it is within 60 dB of the loudest and not exactly zero. The
        // zeroed stretches of Sound produce such skipped windows.
        if (energy[w] < loudestWindow * 1e-6 || energy[w] == 0.0) continue;
        double squares = 0.0;
        for (int k = firstBin; k <= lastBin; ++k) {
            const double difference = 10 * std::log10((a[w][k] + floor) / (b[w][k] + floor));
            squares += difference * difference;
        }
        // Each window gives the RMS of its dB differences over the band's bins. The windows are
        // then averaged with equal weight.
        sum += std::sqrt(squares / (lastBin - firstBin + 1));
        ++counted;
    }
    // With no sounding window in the reference, the distance is 0 rather than 0/0.
    return counted == 0 ? 0.0 : sum / counted;
}

// Tones that come and go, with stretches of silence (windows the distance skips) and noise.
std::vector<double> Sound(std::size_t samples, double frequency, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> sound(samples);
    for (std::size_t n = 0; n < samples; ++n) {
        // Samples 2201 to 2999 of every 3000 are zero. That stretch is long enough to hold the
        // 512-sample windows starting at 2304 and 2432 entirely, so each period has windows with
        // no energy.
        const bool silent = n % 3000 > 2200;
        const double t = static_cast<double>(n) / 8000;
        // The phase term t(1 + 0.1t) makes the tone glide upward, so the two sounds' spectra
        // differ beyond their 10 Hz apart start.
        sound[n] = silent ? 0.0 : 0.4 * std::sin(2 * std::numbers::pi * frequency * t * (1 + 0.1 * t)) + noise(random);
    }
    return sound;
}

constexpr int kRate = 8000;  // windows of 512 samples, a hop of 128

// Fed both passes in blocks of blockSamples, the shorter sound padded with zeros.
double Measured(const SpectralDistanceMeter& afterReference, const std::vector<double>& reference,
                const std::vector<double>& other, std::size_t blockSamples) {
    // The meter is taken by copy, so one reference pass can be measured again from its untouched
    // state.
    SpectralDistanceMeter meter = afterReference;
    const std::size_t longest = std::max(reference.size(), other.size());
    std::vector<double> a(reference), b(other);
    a.resize(longest);
    b.resize(longest);
    // The last block is shorter. For example, 10000 samples in blocks of 4096 go as 4096, 4096 and
    // 1808.
    for (std::size_t first = 0; first < longest; first += blockSamples) {
        const std::size_t count = std::min(blockSamples, longest - first);
        meter.AddBoth(std::span(a).subspan(first, count), std::span(b).subspan(first, count));
    }
    return meter.Result();
}

TEST(SpectralDistanceMeter, AnyBlocksGiveTheWholeSoundsDistanceToTheBit) {
    const struct {
        std::size_t referenceSamples, otherSamples;
    } lengths[] = {
        {10000, 7000},  // the other ends first
        {7000, 10000},  // the reference ends first
        {8192, 8192},   // a whole number of hops
        {300, 900},     // shorter than one window
    };
    for (const auto& length : lengths) {
        const std::vector<double> reference = Sound(length.referenceSamples, 440, 1);
        const std::vector<double> other = Sound(length.otherSamples, 450, 2);
        const double expected = WholeSoundDistance(reference, other, kRate, 30, 3500);
        // A positive distance makes sure that the equality below is tested on sounds that differ.
        ASSERT_GT(expected, 0.0);
        // Blocks of 1 and 7 cut through every window. A block of 20000 holds any of these sounds
        // whole.
        for (const std::size_t blockSamples : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{20000}}) {
            SpectralDistanceMeter meter(kRate, 30, 3500);
            for (std::size_t first = 0; first < reference.size(); first += blockSamples) {
                meter.AddReference(
                    std::span(reference).subspan(first, std::min(blockSamples, reference.size() - first)));
            }
            // Doubles are compared for exact equality, not within a tolerance, so any rounding
            // difference between block sizes fails.
            EXPECT_EQ(Measured(meter, reference, other, blockSamples), expected)
                << length.referenceSamples << " against " << length.otherSamples << " samples, blocks of "
                << blockSamples;
            // Measured once more from the same first pass, the blocks cut otherwise.
            EXPECT_EQ(Measured(meter, reference, other, 333), expected);
        }
        EXPECT_EQ(LogSpectralDistance(reference, other, kRate, 30, 3500), expected);
    }
}

TEST(SpectralDistanceMeter, SilenceAgainstSilenceIsNoDistance) {
    const std::vector<double> silence(5000, 0.0);
    SpectralDistanceMeter meter(kRate, 30, 3500);
    meter.AddReference(silence);
    // The reference is silent, so no window counts and the result is 0 whatever the other holds.
    EXPECT_EQ(Measured(meter, silence, Sound(6000, 440, 3), 1000), 0.0);  // no window of the reference sounds
    const std::vector<double> tone = Sound(5000, 440, 4);
    SpectralDistanceMeter toneMeter(kRate, 30, 3500);
    toneMeter.AddReference(tone);
    // Identical sounds give a ratio of 1 in every bin, so each difference is exactly 0 dB.
    EXPECT_EQ(Measured(toneMeter, tone, tone, 1000), 0.0);
    // Spans of unequal length, 10 against 9 samples, are rejected.
    EXPECT_THROW(toneMeter.AddBoth(std::span(tone).first(10), std::span(tone).first(9)), std::invalid_argument);
}

}  // namespace
}  // namespace varnolt::audio
