#include "pcmroad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "fixtures.h"
#include "pcmcartridge.h"
#include "soundfile.h"

namespace varnolt::roads {
namespace {

using namespace varnolt::testing;

std::vector<double> Chord(double seconds, int rate) {
    std::vector<double> sound(static_cast<std::size_t>(seconds * rate));
    for (std::size_t n = 0; n < sound.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        sound[n] = 0.5 * std::sin(2 * std::numbers::pi * 440 * t) + 0.2 * std::sin(2 * std::numbers::pi * 1500 * t);
    }
    return sound;
}

// Below 3 kHz, delayed by delay samples: a windowed-sinc low-pass, for comparing within the
// players' bands (a DAC held between samples sounds their images above, and half a sample
// late).
std::vector<double> BelowThreeKilohertz(const std::vector<double>& sound, int rate, double delay = 0) {
    constexpr int kHalf = 100;
    const double cutoff = 3000.0 / rate;
    std::vector<double> taps(2 * kHalf + 1);
    for (int k = -kHalf; k <= kHalf; ++k) {
        const double x = 2 * cutoff * (k - delay);
        const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        taps[k + kHalf] = 2 * cutoff * sinc * (0.54 + 0.46 * std::cos(std::numbers::pi * k / kHalf));
    }
    std::vector<double> out(sound.size());
    for (std::size_t n = kHalf; n + kHalf < sound.size(); ++n) {
        for (int k = -kHalf; k <= kHalf; ++k) out[n] += taps[k + kHalf] * sound[n - k];
    }
    return out;
}

// A recording through the sample road comes back as itself, its level aside: the rendered
// cartridge against the recording, both under 3 kHz, the recording half a sample of the
// player's later and scaled to fit best, leaves a remainder at least 20 dB down, at every rate offered; the volumes are one a
// sample at the player's rate (and the resampler's few of tail).
TEST(PcmRoad, PlaysTheRecordingBack) {
    ScratchFolder folder;
    constexpr int kRate = 22050;
    const std::vector<double> chord = Chord(1.0, kRate);
    WriteFile(folder / "chord.wav", audio::EncodeWav(chord, 1, kRate, audio::WavSamples::Pcm16));
    for (const int period : msx::PcmPeriods()) {
        SCOPED_TRACE(period);
        const PcmSamples made = PcmOfRecording(folder / "chord.wav", period);
        ASSERT_FALSE(made.tooLong);
        EXPECT_NEAR(static_cast<double>(made.volumes.size()), msx::PcmRateOfPeriod(period),
                    0.005 * msx::PcmRateOfPeriod(period));
        std::vector<double> sound;
        RenderPcmInBlocks(made.volumes, period, kRate, [&](std::span<const double> block) {
            sound.insert(sound.end(), block.begin(), block.end());
        });
        ASSERT_EQ(static_cast<std::int64_t>(sound.size()), RenderedPcmLength(made.volumes.size(), period, kRate));
        // Away from the ends, where the DAC rises and falls.
        const std::vector<double> heard = BelowThreeKilohertz(sound, kRate);
        const double halfASample = 0.5 * period * kRate / msx::kPcmClockHertz;
        const std::vector<double> meant = BelowThreeKilohertz(chord, kRate, halfASample);
        const std::size_t from = kRate / 10, to = chord.size() - kRate / 10;
        double both = 0, alone = 0;
        for (std::size_t n = from; n < to; ++n) both += heard[n] * meant[n], alone += meant[n] * meant[n];
        const double scale = both / alone;
        double remainder = 0, signal = 0;
        for (std::size_t n = from; n < to; ++n) {
            remainder += std::pow(heard[n] - scale * meant[n], 2);
            signal += std::pow(scale * meant[n], 2);
        }
        std::printf("%d cycles a sample: %.1f dB\n", period, 10 * std::log10(signal / remainder));
        EXPECT_GT(10 * std::log10(signal / remainder), 20.0);
    }
}

// A recording longer than the cartridge holds at the rate is refused before any encoding.
TEST(PcmRoad, RefusesWhatTheCartridgeCannotHold) {
    ScratchFolder folder;
    const int period = msx::PcmPeriods().front();
    const double seconds = static_cast<double>(msx::PcmLongestSamples()) / msx::PcmRateOfPeriod(period) + 1;
    WriteFile(folder / "long.wav", audio::EncodeWav(std::vector<double>(static_cast<std::size_t>(seconds * 1000), 0.1),
                                                    1, 1000, audio::WavSamples::Pcm16));
    const PcmSamples made = PcmOfRecording(folder / "long.wav", period);
    EXPECT_TRUE(made.tooLong);
    EXPECT_TRUE(made.volumes.empty());
    EXPECT_THROW(PcmOfRecording(folder / "long.wav", 100), std::invalid_argument);
}

}  // namespace
}  // namespace varnolt::roads
