// The resampler: what passes, what is stopped, and blocks that change nothing.
#include "resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace varnolt::audio {
namespace {

std::vector<double> Resample(int from, int to, std::span<const double> input, std::size_t block) {
    Resampler resampler(from, to);
    std::vector<double> output;
    for (std::size_t at = 0; at < input.size(); at += block) {
        resampler.Add(input.subspan(at, std::min(block, input.size() - at)), output);
    }
    resampler.Finish(output);
    return output;
}

TEST(Resampler, KeepsWhatTheLowerRateHoldsAndStopsWhatItCannot) {
    struct Case {
        int from;
        double hertz;
        double amplitude;  // expected at 10 kHz
    };
    const Case cases[] = {
        // Passed, in time: equal rates, whole-number ratios, ratios of many phases, one
        // whose phases are rounded, and up from lower rates.
        {10000, 3000, 1},
        {48000, 1000, 1},
        {48000, 4300, 1},
        {44100, 2500, 1},
        {44101, 4000, 1},
        {22050, 3700, 1},
        {192000, 150, 1},
        {11025, 3200, 1},
        {8000, 3000, 1},
        // Stopped: above 5 kHz they would fold back into the bands.
        {48000, 5800, 0},
        {44100, 7000, 0},
        {96000, 12000, 0},
        {192000, 30000, 0},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " Hz, a sine of " << c.hertz << " Hz");
        const int length = c.from / 2;  // half a second
        std::vector<double> input(static_cast<std::size_t>(length));
        for (int n = 0; n < length; ++n) input[n] = std::sin(2 * std::numbers::pi * c.hertz * n / c.from + 0.3);
        const std::vector<double> output = Resample(c.from, 10000, input, 1000);
        ASSERT_GE(output.size(), 5000U);
        double worst = 0.0;
        // Away from both ends, where the filter reaches past the input.
        for (int m = 500; m < 4500; ++m) {
            const double expected = c.amplitude * std::sin(2 * std::numbers::pi * c.hertz * m / 10000 + 0.3);
            worst = std::max(worst, std::abs(output[m] - expected));
        }
        EXPECT_LT(worst, 1e-3);
    }
}

TEST(Resampler, GivesTheSameSamplesWhateverTheBlocks) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise;
    for (const int from : {8000, 44100, 44101, 48000}) {
        SCOPED_TRACE(from);
        std::vector<double> input(static_cast<std::size_t>(from) / 3);
        for (double& sample : input) sample = noise(random);
        const std::vector<double> whole = Resample(from, 10000, input, input.size());
        // Every sample the input reaches: from the first to the filter's reach past the last.
        const Resampler resampler(from, 10000);
        const double last = (static_cast<double>(input.size()) - 1 + resampler.Taps() / 2.0) * 10000 / from;
        EXPECT_NEAR(static_cast<double>(whole.size()), last, 2.0);
        for (const std::size_t block : {1, 7, 1000, 4097}) {
            SCOPED_TRACE(block);
            EXPECT_EQ(Resample(from, 10000, input, block), whole);
        }
    }
}

}  // namespace
}  // namespace varnolt::audio
