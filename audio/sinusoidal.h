// The sinusoidal model: the loudest steady sine waves in a short window of sound.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "msxmusic.h"

namespace varnolt::audio {

// Octaves 1 to 8 of the MSX.
using msx::kHighestPlayableHz;
using msx::kLowestPlayableHz;

struct AnalysisSettings {
    double windowSeconds = 0.046;
    double minFrequency = kLowestPlayableHz;
    double maxFrequency = kHighestPlayableHz;
    int maxPartials = 8;
};

// The bands in which the noise beside the partials is measured: below 1.5 kHz, 1.5 to
// 4 kHz and above 4 kHz.
inline constexpr std::array<double, 2> kBandEdgesHertz = {1500.0, 4000.0};
using BandPowers = std::array<double, kBandEdgesHertz.size() + 1>;
// The band a frequency lies in: 0, 1 or 2.
std::size_t BandOf(double hertz);

struct Partial {
    double frequency = 0.0;  // hertz
    double amplitude = 0.0;  // of the sine wave, 1 for a full-scale sine
};

class RealFft;

// Holds the window, the transform and its plan for one sample rate; reuse it for every
// frame of a recording.
class SinusoidalAnalyser {
public:
    SinusoidalAnalyser(int sampleRate, const AnalysisSettings& settings);
    ~SinusoidalAnalyser();
    SinusoidalAnalyser(const SinusoidalAnalyser&) = delete;
    SinusoidalAnalyser& operator=(const SinusoidalAnalyser&) = delete;

    // Samples per window: odd, so that the window has a middle sample.
    int WindowLength() const { return static_cast<int>(window_.size()); }
    // The peaks of one window of WindowLength() samples, loudest first (equal ones lower
    // first), at most maxPartials, all within the frequency range.
    std::vector<Partial> Analyse(const double* samples);
    // The mean square of the window last analysed in each band, as though the window were
    // the sound's whole (a full-scale sine is 0.5), partials and all.
    BandPowers LastBandPowers() const;
    // How flat the window last analysed is in each band: the geometric mean of its bins'
    // powers over their arithmetic mean, 1 for a flat spectrum, near 0 for a few sines.
    BandPowers LastBandFlatness() const;

private:
    double sampleRate_;
    AnalysisSettings settings_;
    std::vector<double> window_;
    double windowSum_ = 0.0;
    double windowSquareSum_ = 0.0;
    int transformLength_ = 0;
    std::unique_ptr<RealFft> fft_;
    std::vector<double> power_;
};

}  // namespace varnolt::audio
