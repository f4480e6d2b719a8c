// The intelligibility meter on a speech-like sound: what lowers it, what must not, and
// what it cannot measure.
#include "intelligibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

namespace varnolt::audio {
namespace {

// A voice around 120 Hz whose harmonics (up to 3.8 kHz) three formants shape, the formants
// those of another vowel in each syllable; four syllables a second rising and falling, every
// fourth one a pause. A function of time, so the same sound at any rate.
std::vector<double> SpeechLike(int rate, double seconds) {
    struct Vowel {
        std::array<double, 3> formants;
    };
    constexpr std::array<Vowel, 5> kVowels{
        {{{730, 1090, 2440}}, {{270, 2290, 3010}}, {{300, 870, 2240}}, {{530, 1840, 2480}}, {{640, 1190, 2390}}}};
    constexpr std::array<double, 3> kFormantLevels{1.0, 0.5, 0.3};
    constexpr int kHarmonics = 28;
    const auto length = static_cast<std::size_t>(seconds * rate);
    std::vector<double> sound(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / rate;
        const auto syllable = static_cast<int>(t * 4);
        if (syllable % 4 == 3) continue;
        const double rise = std::sin(std::numbers::pi * (t * 4 - syllable));
        const Vowel& vowel = kVowels[static_cast<std::size_t>(syllable) * 3 % kVowels.size()];
        // 120 Hz, 15 Hz up and down at 0.7 Hz.
        const double f0 = 120 + 15 * std::sin(2 * std::numbers::pi * 0.7 * t);
        const double phase = 2 * std::numbers::pi *
                             (120 * t - 15 / (2 * std::numbers::pi * 0.7) * std::cos(2 * std::numbers::pi * 0.7 * t));
        // sin(h phase) from the two before it.
        const double twiceCosine = 2 * std::cos(phase);
        double previous = 0.0;
        double current = std::sin(phase);
        double sample = 0.0;
        for (int h = 1; h <= kHarmonics; ++h) {
            double gain = 0.02;
            for (int f = 0; f < 3; ++f) {
                const double off = (h * f0 - vowel.formants[f]) / 100.0;
                gain += kFormantLevels[f] / (1 + off * off);
            }
            sample += gain * current;
            const double next = twiceCosine * current - previous;
            previous = current;
            current = next;
        }
        sound[n] = 0.1 * rise * rise * sample;
    }
    return sound;
}

double Power(const std::vector<double>& sound) {
    double sum = 0.0;
    for (const double sample : sound) sum += sample * sample;
    return sum / static_cast<double>(sound.size());
}

std::vector<double> WhiteNoise(std::size_t length, double power, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, std::sqrt(power));
    std::vector<double> noise(length);
    for (double& sample : noise) sample = normal(random);
    return noise;
}

std::vector<double> Plus(std::vector<double> a, const std::vector<double>& b) {
    a.resize(std::max(a.size(), b.size()));
    for (std::size_t n = 0; n < b.size(); ++n) a[n] += b[n];
    return a;
}

std::vector<double> Scaled(std::vector<double> sound, double gain) {
    for (double& sample : sound) sample *= gain;
    return sound;
}

// Pass 1 in blocks of firstBlock, pass 2 in blocks of secondBlock.
std::optional<double> Measure(int rate, const std::vector<double>& clean, const std::vector<double>& other,
                              std::size_t firstBlock = SIZE_MAX, std::size_t secondBlock = SIZE_MAX) {
    IntelligibilityMeter meter(rate);
    const std::span<const double> reference(clean);
    for (std::size_t at = 0; at < clean.size(); at += firstBlock) {
        meter.AddReference(reference.subspan(at, std::min(firstBlock, clean.size() - at)));
    }
    std::vector<double> a = clean;
    std::vector<double> b = other;
    a.resize(std::max(a.size(), b.size()));
    b.resize(a.size());
    for (std::size_t at = 0; at < a.size(); at += secondBlock) {
        const std::size_t size = std::min(secondBlock, a.size() - at);
        meter.AddBoth(std::span(a).subspan(at, size), std::span(b).subspan(at, size));
    }
    return meter.Result();
}

// The measure computed plainly, on whole sounds at 10 kHz (rounded to floats, as the meter's
// resampler hands them on), each step on all frames before the next; a DFT for the spectra.
// The sounds must end in silence, so that only whole frames count.
double WholeSoundMeasure(std::vector<double> clean, std::vector<double> other) {
    constexpr int kFrame = 256;
    constexpr int kHop = 128;
    constexpr int kLength = 512;
    constexpr int kBands = 15;
    constexpr int kRun = 30;
    for (auto* sound : {&clean, &other}) {
        for (double& sample : *sound) sample = static_cast<float>(sample);
    }
    std::vector<double> hann(kFrame);
    for (int n = 0; n < kFrame; ++n) hann[n] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / kFrame);
    std::vector<double> cosines(kLength);
    std::vector<double> sines(kLength);
    for (int n = 0; n < kLength; ++n) {
        cosines[n] = std::cos(2 * std::numbers::pi * n / kLength);
        sines[n] = std::sin(2 * std::numbers::pi * n / kLength);
    }
    // Frames within 40 dB of the clean sound's loudest, windowed and added up again.
    std::vector<int> starts;
    std::vector<double> energies;
    for (std::size_t start = 0; start + kFrame <= clean.size(); start += kHop) {
        double energy = 0.0;
        for (int n = 0; n < kFrame; ++n) energy += std::pow(clean[start + n] * hann[n], 2);
        starts.push_back(static_cast<int>(start));
        energies.push_back(energy);
    }
    const double loudest = *std::max_element(energies.begin(), energies.end());
    std::vector<double> rebuiltClean;
    std::vector<double> rebuiltOther;
    for (std::size_t f = 0; f < starts.size(); ++f) {
        if (energies[f] <= loudest * 1e-4) continue;
        const std::size_t at = rebuiltClean.size() < kHop ? 0 : rebuiltClean.size() - kHop;
        rebuiltClean.resize(at + kFrame);
        rebuiltOther.resize(at + kFrame);
        for (int n = 0; n < kFrame; ++n) {
            rebuiltClean[at + n] += clean[starts[f] + n] * hann[n];
            rebuiltOther[at + n] += other[starts[f] + n] * hann[n];
        }
    }
    // Band amplitudes of each frame of the rebuilt sounds.
    std::array<int, kBands + 1> edges{};
    for (int b = 0; b <= kBands; ++b)
        edges[b] = static_cast<int>(std::lround(150 * std::pow(2.0, (2 * b - 1) / 6.0) * kLength / 10000));
    const auto amplitudes = [&](const std::vector<double>& sound) {
        std::vector<std::array<double, kBands>> frames;
        for (std::size_t start = 0; start + kFrame <= sound.size(); start += kHop) {
            auto& bands = frames.emplace_back();
            for (int b = 0; b < kBands; ++b) {
                for (int k = edges[b]; k < edges[b + 1]; ++k) {
                    double re = 0.0;
                    double im = 0.0;
                    for (int n = 0; n < kFrame; ++n) {
                        const double sample = sound[start + n] * hann[n];
                        re += sample * cosines[k * n % kLength];
                        im -= sample * sines[k * n % kLength];
                    }
                    bands[b] += re * re + im * im;
                }
                bands[b] = std::sqrt(bands[b]);
            }
        }
        return frames;
    };
    const auto x = amplitudes(rebuiltClean);
    const auto y = amplitudes(rebuiltOther);
    double sum = 0.0;
    int count = 0;
    for (std::size_t end = kRun; end <= x.size(); ++end) {
        for (int b = 0; b < kBands; ++b) {
            std::vector<double> xs;
            std::vector<double> ys;
            for (std::size_t m = end - kRun; m < end; ++m) {
                xs.push_back(x[m][b]);
                ys.push_back(y[m][b]);
            }
            double xx = 0.0;
            double yy = 0.0;
            for (int n = 0; n < kRun; ++n) {
                xx += xs[n] * xs[n];
                yy += ys[n] * ys[n];
            }
            for (int n = 0; n < kRun; ++n)
                ys[n] = std::min(ys[n] * std::sqrt(xx / yy), (1 + std::pow(10.0, 0.75)) * xs[n]);
            const double xMean = std::accumulate(xs.begin(), xs.end(), 0.0) / kRun;
            const double yMean = std::accumulate(ys.begin(), ys.end(), 0.0) / kRun;
            double xy = 0.0;
            xx = 0.0;
            yy = 0.0;
            for (int n = 0; n < kRun; ++n) {
                xy += (xs[n] - xMean) * (ys[n] - yMean);
                xx += (xs[n] - xMean) * (xs[n] - xMean);
                yy += (ys[n] - yMean) * (ys[n] - yMean);
            }
            sum += xy / std::sqrt(xx * yy);
            ++count;
        }
    }
    return sum / count;
}

TEST(Intelligibility, AgreesWithTheMeasureOnWholeSounds) {
    // Pauses that drop frames, and a sound that ends in one.
    const std::vector<double> clean = SpeechLike(10000, 4.0);
    for (const double snr : {10.0, -5.0}) {
        SCOPED_TRACE(snr);
        const auto noisy = Plus(clean, WhiteNoise(clean.size(), Power(clean) / std::pow(10.0, snr / 10), 6));
        const auto score = Measure(10000, clean, noisy, 1000, 333);
        ASSERT_TRUE(score.has_value());
        EXPECT_NEAR(*score, WholeSoundMeasure(clean, noisy), 1e-9);
    }
}

TEST(Intelligibility, ScoresTheOtherSoundAtAnyLevelAlike) {
    const std::vector<double> clean = SpeechLike(16000, 3.0);
    const auto noisy = Plus(clean, WhiteNoise(clean.size(), Power(clean), 8));
    const auto same = Measure(16000, clean, clean);
    ASSERT_TRUE(same.has_value());
    EXPECT_NEAR(*same, 1.0, 1e-12);
    const auto asNoisy = Measure(16000, clean, noisy);
    ASSERT_TRUE(asNoisy.has_value());
    EXPECT_LT(*asNoisy, 0.95);
    // Scaled to the clean sound's energy before it is clipped 15 dB over it: louder, the
    // noise would be clipped away; softer, it would not be clipped at all. To 1e-8, as the
    // resampler rounds to floats, and those of a scaled copy differ.
    for (const double gain : {0.01, 100.0, -0.5}) {
        SCOPED_TRACE(gain);
        const auto copy = Measure(16000, clean, Scaled(clean, gain));
        ASSERT_TRUE(copy.has_value());
        EXPECT_NEAR(*copy, 1.0, 1e-8);
        const auto scaledNoisy = Measure(16000, clean, Scaled(noisy, gain));
        ASSERT_TRUE(scaledNoisy.has_value());
        EXPECT_NEAR(*scaledNoisy, *asNoisy, 1e-8);
    }
}

TEST(Intelligibility, FallsAsNoiseRises) {
    const std::vector<double> clean = SpeechLike(16000, 4.0);
    double before = 1.0;
    for (const double snr : {20.0, 10.0, 5.0, 0.0, -5.0, -10.0}) {
        SCOPED_TRACE(::testing::Message() << snr << " dB");
        const auto noise = WhiteNoise(clean.size(), Power(clean) / std::pow(10.0, snr / 10), 5);
        const auto score = Measure(16000, clean, Plus(clean, noise));
        ASSERT_TRUE(score.has_value());
        EXPECT_LT(*score, before);
        if (snr == 20.0) {
            EXPECT_GT(*score, 0.9);
        }
        if (snr == -10.0) {
            EXPECT_LT(*score, 0.7);
        }
        before = *score;
    }
    // Noise alone scores well above nothing: clipped 15 dB over the clean amplitudes, its
    // own follow them down into every quiet frame (unclipped, it would score about 0.04).
    const auto alone = Measure(16000, clean, WhiteNoise(clean.size(), Power(clean), 5));
    ASSERT_TRUE(alone.has_value());
    EXPECT_LT(*alone, before);
    EXPECT_GT(*alone, 0.2);
}

TEST(Intelligibility, GivesTheSameResultWhateverTheBlocks) {
    const std::vector<double> clean = SpeechLike(16000, 2.0);
    // Longer than the clean sound, so that pass 2 goes on past the end of pass 1.
    const auto noisy = Plus(clean, WhiteNoise(clean.size() + 5000, Power(clean), 9));
    const auto whole = Measure(16000, clean, noisy);
    ASSERT_TRUE(whole.has_value());
    for (const std::size_t first : {1, 7, 1000}) {
        for (const std::size_t second : {1, 7, 1000, 100000}) {
            SCOPED_TRACE(::testing::Message() << "blocks of " << first << " and " << second);
            EXPECT_EQ(Measure(16000, clean, noisy, first, second), whole);
        }
    }
}

TEST(Intelligibility, CopiesAfterTheFirstPassMeasureEachSoundOnItsOwn) {
    const std::vector<double> clean = SpeechLike(16000, 2.0);
    IntelligibilityMeter afterFirstPass(16000);
    afterFirstPass.AddReference(clean);
    for (const double snr : {10.0, -5.0}) {
        SCOPED_TRACE(snr);
        const auto noisy = Plus(clean, WhiteNoise(clean.size(), Power(clean) / std::pow(10.0, snr / 10), 3));
        IntelligibilityMeter copy = afterFirstPass;
        const auto half = static_cast<std::ptrdiff_t>(clean.size() / 2);
        copy.AddBoth(std::span(clean).first(half), std::span(noisy).first(half));
        // Asking halfway leaves the meter as it was.
        EXPECT_TRUE(copy.Result().has_value());
        copy.AddBoth(std::span(clean).subspan(half), std::span(noisy).subspan(half));
        EXPECT_EQ(copy.Result(), Measure(16000, clean, noisy));
    }
}

// The same sound and the same disturbance (sines standing in for noise, so that they too
// are the same at every rate) at rates from 8 to 96 kHz.
TEST(Intelligibility, AgreesAcrossSampleRates) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> hertz(100.0, 3800.0);
    std::uniform_real_distribution<double> phase(0.0, 2 * std::numbers::pi);
    std::vector<std::array<double, 2>> sines(60);
    for (auto& sine : sines) sine = {hertz(random), phase(random)};
    const auto disturbed = [&](int rate) {
        std::vector<double> sound = SpeechLike(rate, 3.0);
        for (std::size_t n = 0; n < sound.size(); ++n) {
            const double t = static_cast<double>(n) / rate;
            for (const auto& sine : sines) sound[n] += 0.007 * std::sin(2 * std::numbers::pi * sine[0] * t + sine[1]);
        }
        return sound;
    };
    const auto at48 = Measure(48000, SpeechLike(48000, 3.0), disturbed(48000));
    ASSERT_TRUE(at48.has_value());
    EXPECT_LT(*at48, 0.9);  // low enough for the rates to have something to disagree on
    for (const int rate : {8000, 16000, 44100, 96000}) {
        SCOPED_TRACE(rate);
        const auto score = Measure(rate, SpeechLike(rate, 3.0), disturbed(rate));
        ASSERT_TRUE(score.has_value());
        EXPECT_NEAR(*score, *at48, 0.001);
    }
}

// The clean sound: speech, a second of silence, and a second of the same speech at a lower
// level (or none); the other sound the same but for noise in place of that quieter second.
// Where the clean sound is more than 40 dB under its loudest frame, the noise goes unheard.
TEST(Intelligibility, LeavesOutWhatIsFortyDecibelsUnderTheLoudest) {
    constexpr int kRate = 16000;
    const std::vector<double> speech = SpeechLike(kRate, 2.0);
    struct Case {
        std::optional<double> quietDb;  // none: silence there
        double noiseDb;
        bool heard;
    };
    for (const Case c : {Case{-30.0, -30.0, true}, Case{-50.0, -50.0, false}, Case{std::nullopt, 0.0, false}}) {
        SCOPED_TRACE(c.quietDb.value_or(-1000));
        std::vector<double> clean = speech;
        clean.resize(clean.size() + kRate);
        std::vector<double> other = clean;
        const std::size_t quietStart = clean.size();
        std::vector<double> quiet = Scaled(SpeechLike(kRate, 1.0), c.quietDb ? std::pow(10.0, *c.quietDb / 20) : 0.0);
        clean.insert(clean.end(), quiet.begin(), quiet.end());
        // Noise in the middle of that second, so that no frame holds both it and the speech.
        std::vector<double> noise = WhiteNoise(kRate / 2, Power(speech) * std::pow(10.0, c.noiseDb / 10), 4);
        other.resize(quietStart + kRate / 4);
        other.insert(other.end(), noise.begin(), noise.end());
        const auto score = Measure(kRate, clean, other);
        ASSERT_TRUE(score.has_value());
        if (c.heard) {
            EXPECT_LT(*score, 0.99);
        } else {
            EXPECT_NEAR(*score, 1.0, 1e-9);
        }
    }
}

TEST(Intelligibility, SaysWhenThereIsTooLittleToMeasure) {
    struct Case {
        const char* what;
        std::vector<double> clean;
        bool measurable;
    };
    std::vector<double> steady = SpeechLike(16000, 0.75);  // three syllables, no pause
    const Case cases[] = {
        {"nothing", {}, false},
        {"silence", std::vector<double>(48000, 0.0), false},
        {"0.3 s of speech", std::vector<double>(steady.begin(), steady.begin() + 4800), false},
        {"0.75 s of speech", steady, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other sound is noise throughout: the clean sound alone decides.
        const auto score = Measure(16000, c.clean, WhiteNoise(std::max<std::size_t>(c.clean.size(), 16000), 0.01, 2));
        EXPECT_EQ(score.has_value(), c.measurable);
    }
}

TEST(Intelligibility, RefusesBlocksOutOfTurnOrOfUnequalSizes) {
    IntelligibilityMeter meter(16000);
    const std::vector<double> samples(100, 0.5);
    meter.AddReference(samples);
    EXPECT_THROW(meter.AddBoth(samples, std::span(samples).first(99)), std::invalid_argument);
    meter.AddBoth(samples, samples);
    EXPECT_THROW(meter.AddReference(samples), std::logic_error);
}

}  // namespace
}  // namespace varnolt::audio
