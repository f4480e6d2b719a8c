// SinusoidalAnalyser in process: known sines in one window, and what it must leave out.
#include "sinusoidal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace varnolt::audio {
namespace {

// A sine as heard around the window's middle sample: its frequency there, how fast it
// glides, its amplitude and its phase there.
struct Sine {
    double frequency = 0;
    double glide = 0;  // hertz per second
    double amplitude = 0;
    double phase = 0;
};

std::vector<double> WindowOf(const std::vector<Sine>& sines, int rate, int length) {
    std::vector<double> samples(static_cast<std::size_t>(length));
    const int middle = length / 2;  // the length is odd
    for (const Sine& sine : sines) {
        for (int n = 0; n < length; ++n) {
            const double t = (n - middle) / static_cast<double>(rate);
            samples[n] += sine.amplitude *
                          std::sin(2 * std::numbers::pi * (sine.frequency * t + sine.glide * t * t / 2) + sine.phase);
        }
    }
    return samples;
}

double Decibels(double ratio) { return 20 * std::log10(ratio); }

// Full-scale amplitude of a level in decibels.
double Amplitude(double decibels) { return std::pow(10.0, decibels / 20); }

struct AnalyserCase {
    std::string name;
    int rate = 44100;
    std::vector<Sine> sines{};
    AnalysisSettings settings{};
    std::vector<Partial> expected{};  // loudest first
};

std::ostream& operator<<(std::ostream& out, const AnalyserCase& c) { return out << c.name; }

AnalysisSettings Range(double minFrequency, double maxFrequency, int maxPartials = 8) {
    AnalysisSettings settings;
    settings.minFrequency = minFrequency;
    settings.maxFrequency = maxFrequency;
    settings.maxPartials = maxPartials;
    return settings;
}

// Ten sines 300 Hz apart, each 2 dB under the one below it.
std::vector<Sine> TenSines() {
    std::vector<Sine> sines(10);
    for (int i = 0; i < 10; ++i) sines[i] = {.frequency = 300.0 + 300 * i, .amplitude = 0.3 * Amplitude(-2.0 * i)};
    return sines;
}

std::vector<Partial> LoudestOfTenSines(int count) {
    std::vector<Partial> partials;
    for (const Sine& sine : TenSines()) {
        if (static_cast<int>(partials.size()) < count) partials.push_back({sine.frequency, sine.amplitude});
    }
    return partials;
}

const AnalyserCase kAnalyserCases[] = {
    // Steady sines, at the rates recordings come in.
    {.name = "A440", .sines = {{.frequency = 440, .amplitude = 0.5}}, .expected = {{440, 0.5}}},
    {.name = "FullScale", .sines = {{.frequency = 1000, .amplitude = 1.0}}, .expected = {{1000, 1.0}}},
    {.name = "At8000Hz", .rate = 8000, .sines = {{.frequency = 1000, .amplitude = 0.3}}, .expected = {{1000, 0.3}}},
    {.name = "At22050Hz",
     .rate = 22050,
     .sines = {{.frequency = 2500, .amplitude = 0.3, .phase = 1}},
     .expected = {{2500, 0.3}}},
    {.name = "At48000Hz",
     .rate = 48000,
     .sines = {{.frequency = 523.25, .amplitude = 0.2}},
     .expected = {{523.25, 0.2}}},
    {.name = "At96000Hz", .rate = 96000, .sines = {{.frequency = 7000, .amplitude = 0.2}}, .expected = {{7000, 0.2}}},
    // Above about 40 Hz its mirror image no longer pulls it.
    {.name = "Low45Hz", .sines = {{.frequency = 45, .amplitude = 0.4}}, .expected = {{45, 0.4}}},
    {.name = "High8000Hz", .sines = {{.frequency = 8000, .amplitude = 0.4}}, .expected = {{8000, 0.4}}},
    // Given in no order, found loudest first.
    {.name = "FiveSinesLoudestFirst",
     .sines = {{.frequency = 3000, .amplitude = 0.05},
               {.frequency = 220, .amplitude = 0.5},
               {.frequency = 6000, .amplitude = 0.3, .phase = 2},
               {.frequency = 1000, .amplitude = 0.1, .phase = 1},
               {.frequency = 600, .amplitude = 0.25}},
     .expected = {{220, 0.5}, {6000, 0.3}, {600, 0.25}, {1000, 0.1}, {3000, 0.05}}},
    // About the closest pair the window tells apart within the tolerances.
    {.name = "TwoSines80HzApart",
     .sines = {{.frequency = 1000, .amplitude = 0.3, .phase = 1}, {.frequency = 1080, .amplitude = 0.15, .phase = 3}},
     .expected = {{1000, 0.3}, {1080, 0.15}}},
    // An octave per second at 600 Hz, and a steady sine beside it.
    {.name = "Glide",
     .sines = {{.frequency = 600, .glide = 600, .amplitude = 0.3}, {.frequency = 2000, .amplitude = 0.1}},
     .expected = {{600, 0.3}, {2000, 0.1}}},
    {.name = "FastGlideDown",
     .rate = 22050,
     .sines = {{.frequency = 3000, .glide = -1000, .amplitude = 0.3}},
     .expected = {{3000, 0.3}}},

    // The floors: 90 dB under full scale, and 70 dB under the frame's loudest.
    {.name = "Silence", .sines = {}, .expected = {}},
    {.name = "Above90DbDown",
     .sines = {{.frequency = 440, .amplitude = Amplitude(-85)}},
     .expected = {{440, Amplitude(-85)}}},
    {.name = "Below90DbDown", .sines = {{.frequency = 440, .amplitude = Amplitude(-95)}}, .expected = {}},
    {.name = "Within70DbOfTheLoudest",
     .sines = {{.frequency = 440, .amplitude = 0.5}, {.frequency = 3000, .amplitude = 0.5 * Amplitude(-65)}},
     .expected = {{440, 0.5}, {3000, 0.5 * Amplitude(-65)}}},
    {.name = "MoreThan70DbUnderTheLoudest",
     .sines = {{.frequency = 440, .amplitude = 0.5}, {.frequency = 3000, .amplitude = 0.5 * Amplitude(-75)}},
     .expected = {{440, 0.5}}},

    // The frequency range and the number of partials.
    {.name = "OutsideTheMsxOctaves",
     .sines = {{.frequency = 20, .amplitude = 0.5},
               {.frequency = 440, .amplitude = 0.2},
               {.frequency = 9000, .amplitude = 0.3}},
     .expected = {{440, 0.2}}},
    {.name = "AMovedRange",
     .sines = {{.frequency = 150, .amplitude = 0.5},
               {.frequency = 440, .amplitude = 0.2},
               {.frequency = 9000, .amplitude = 0.3}},
     .settings = Range(200, 12000),
     .expected = {{9000, 0.3}, {440, 0.2}}},
    {.name = "EightLoudestOfTen", .sines = TenSines(), .expected = LoudestOfTenSines(8)},
    {.name = "ThreeLoudestOfTen",
     .sines = TenSines(),
     .settings = Range(kLowestPlayableHz, kHighestPlayableHz, 3),
     .expected = LoudestOfTenSines(3)},
};

class Analyser : public ::testing::TestWithParam<AnalyserCase> {};

// The tolerances docs/commands.md states: 0.5 Hz, or 0.1 % above 500 Hz, and 0.5 dB.
TEST_P(Analyser, FindsTheSinesLoudestFirstWithinTheTolerances) {
    const AnalyserCase& c = GetParam();
    SinusoidalAnalyser analyser(c.rate, c.settings);
    ASSERT_EQ(analyser.WindowLength() % 2, 1);
    const std::vector<double> window = WindowOf(c.sines, c.rate, analyser.WindowLength());
    const std::vector<Partial> found = analyser.Analyse(window.data());
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Partial& expected = c.expected[i];
        EXPECT_NEAR(found[i].frequency, expected.frequency, std::max(0.5, expected.frequency * 0.001))
            << "partial " << i;
        EXPECT_NEAR(Decibels(found[i].amplitude / expected.amplitude), 0.0, 0.5) << "partial " << i;
        if (i > 0) {
            EXPECT_LE(found[i].amplitude, found[i - 1].amplitude) << "partial " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KnownSines, Analyser, ::testing::ValuesIn(kAnalyserCases),
                         [](const auto& info) { return info.param.name; });

// Closer than the window's main lobe, two sines read as one between them.
TEST(SinusoidalAnalyserLimits, SinesTooCloseMergeIntoOne) {
    SinusoidalAnalyser analyser(44100, {});
    const std::vector<double> window =
        WindowOf({{.frequency = 1000, .amplitude = 0.3}, {.frequency = 1040, .amplitude = 0.3, .phase = 1}}, 44100,
                 analyser.WindowLength());
    const std::vector<Partial> found = analyser.Analyse(window.data());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0].frequency, 1000);
    EXPECT_LT(found[0].frequency, 1040);
}

// One analyser serves every frame of a recording: nothing of a window stays for the next.
TEST(SinusoidalAnalyserLimits, EachWindowStandsAlone) {
    SinusoidalAnalyser analyser(22050, {});
    const int length = analyser.WindowLength();
    const std::vector<double> loud = WindowOf(TenSines(), 22050, length);
    const std::vector<double> quiet = WindowOf({{.frequency = 700, .amplitude = 0.01}}, 22050, length);
    ASSERT_EQ(analyser.Analyse(loud.data()).size(), 8u);
    const std::vector<Partial> after = analyser.Analyse(quiet.data());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(after[0].frequency, 700, 0.7);
    EXPECT_TRUE(analyser.Analyse(std::vector<double>(static_cast<std::size_t>(length)).data()).empty());
}

// Each band holds the mean square of what lies in it: a sine its amplitude squared over two,
// white noise its share of the bandwidth; and how flat it is: a sine's hardly, noise's nearly.
TEST(SinusoidalAnalyserBands, HoldTheMeanSquareOfWhatLiesInThem) {
    constexpr int kRate = 22050;
    SinusoidalAnalyser analyser(kRate, {});
    const int length = analyser.WindowLength();
    struct Case {
        double frequency;
        std::size_t band;
    };
    for (const Case c : {Case{440, 0}, Case{2500, 1}, Case{7000, 2}}) {
        const std::vector<double> window = WindowOf({{.frequency = c.frequency, .amplitude = 0.5}}, kRate, length);
        analyser.Analyse(window.data());
        const BandPowers powers = analyser.LastBandPowers();
        for (std::size_t b = 0; b < powers.size(); ++b) {
            EXPECT_NEAR(powers[b], b == c.band ? 0.125 : 0.0, 0.125 * 0.01) << c.frequency << " Hz, band " << b;
        }
        // A sine's band is far from flat.
        EXPECT_LT(analyser.LastBandFlatness()[c.band], 0.01) << c.frequency << " Hz";
    }
    // Noise of mean square 0.01, averaged over many windows.
    std::uint32_t state = 12345;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state) / 4294967296.0 - 0.5;  // mean square 1/12
    };
    BandPowers sum{};
    constexpr int kWindows = 400;
    std::vector<double> window(static_cast<std::size_t>(length));
    for (int w = 0; w < kWindows; ++w) {
        for (double& sample : window) sample = uniform() * std::sqrt(12 * 0.01);
        analyser.Analyse(window.data());
        const BandPowers powers = analyser.LastBandPowers();
        for (std::size_t b = 0; b < sum.size(); ++b) sum[b] += powers[b] / kWindows;
        // Noise's bands are flat: the powers' geometric mean over their mean is near exp(-0.58).
        for (const double flatness : analyser.LastBandFlatness()) EXPECT_GT(flatness, 0.4);
    }
    const double nyquist = kRate / 2.0;
    const BandPowers expected = {0.01 * 1500 / nyquist, 0.01 * 2500 / nyquist, 0.01 * (nyquist - 4000) / nyquist};
    for (std::size_t b = 0; b < sum.size(); ++b) EXPECT_NEAR(sum[b], expected[b], expected[b] * 0.05) << "band " << b;
}

}  // namespace
}  // namespace varnolt::audio
