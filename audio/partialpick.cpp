#include "partialpick.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "analysisfile.h"
#include "conversion.h"
#include "fmvoice.h"
#include "quantise.h"
#include "sinusoidal.h"
#include "spectraldistance.h"

namespace varnolt::audio {

namespace {

// The closest pick chooses from this many of a frame's loudest peaks: from 24 it lost up
// to 0.3 dB of distance, from all of them it gained nothing measurable.
constexpr int kPeaksToChooseFrom = 48;
// Bins a sine reaches either side in a Hann window before its response is 75 dB down,
// under the floor.
constexpr int kReachBins = 12;
constexpr double kFloorPower = 1e-6;  // 60 dB under the loudest peak, as the distance floors levels

// The power of a Hann window's response to a sine x bins away, 1 at x = 0, given the
// square of sin(pi x): it is the same at every whole bin from one sine.
double HannResponse(double x, double sineSquared) {
    x = std::abs(x);
    if (x < 1e-9) return 1.0;
    if (std::abs(x - 1.0) < 1e-9) return 0.25;
    const double denominator = std::numbers::pi * x * (1.0 - x * x);
    return sineSquared / (denominator * denominator);
}

double Decibels(double power) { return 10 * std::log10(power); }

// The power a peak adds to each bin it reaches.
struct Footprint {
    std::vector<int> bins;  // indices into the frame's spectrum
    std::vector<double> powers;
};

// One frame's spectrum on the bins of the distance, from firstBin to lastBin.
class Spectrum {
public:
    Spectrum(int sampleRate, double floorPower)
        : binHertz_(static_cast<double>(sampleRate) / ShortSpectrumLength(sampleRate)),
          firstBin_(std::max(1, static_cast<int>(std::ceil(kLowestPlayableHz / binHertz_)))),
          lastBin_(std::max(firstBin_, static_cast<int>(std::floor(kHighestPlayableHz / binHertz_)))),
          floorPower_(floorPower) {}

    int Bins() const { return lastBin_ - firstBin_ + 1; }
    double FloorPower() const { return floorPower_; }

    // Adds a sine's window response to footprint.
    void Reach(double frequency, double power, Footprint& footprint) const {
        const double centre = frequency / binHertz_;
        const int from = std::max(firstBin_, static_cast<int>(centre) - kReachBins);
        const int to = std::min(lastBin_, static_cast<int>(centre) + kReachBins);
        const double sine = std::sin(std::numbers::pi * (centre - std::floor(centre)));
        for (int k = from; k <= to; ++k) {
            footprint.bins.push_back(k - firstBin_);
            footprint.powers.push_back(power * HannResponse(k - centre, sine * sine));
        }
    }

private:
    double binHertz_;
    int firstBin_;
    int lastBin_;
    double floorPower_;
};

// Orders one frame's peaks: each next the one whose footprint, added to those chosen,
// most lowers the sum of squared dB differences from the frame's spectrum.
class FramePicker {
public:
    FramePicker(const Spectrum& spectrum, double loudest)
        : spectrum_(spectrum),
          loudest_(loudest),
          channelLevel_(1.0 / (msx::kMixHeadroom * ConversionOptions{}.channelCount)),
          harmonicPower_(msx::SecondHarmonicRatio() * msx::SecondHarmonicRatio()),
          target_(static_cast<std::size_t>(spectrum.Bins())),
          played_(target_.size()),
          playedPower_(target_.size()),
          reached_(target_.size(), false) {}

    std::vector<Partial> Order(const std::vector<Partial>& peaks, std::size_t maxPartials) {
        const double floorDb = Decibels(spectrum_.FloorPower());
        std::vector<double> power(target_.size(), 0.0);
        for (const Partial& peak : peaks) {
            Footprint footprint;
            spectrum_.Reach(peak.frequency, peak.amplitude * peak.amplitude, footprint);
            for (std::size_t i = 0; i < footprint.bins.size(); ++i) power[footprint.bins[i]] += footprint.powers[i];
        }
        for (std::size_t b = 0; b < target_.size(); ++b) target_[b] = Decibels(power[b] + spectrum_.FloorPower());
        std::fill(played_.begin(), played_.end(), floorDb);
        std::fill(playedPower_.begin(), playedPower_.end(), 0.0);

        std::vector<Footprint> footprints(peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i) footprints[i] = PlayedFootprint(peaks[i]);

        // A peak's change stays as it was unless the last one chosen reached its bins.
        std::vector<double> changes(peaks.size());
        for (std::size_t i = 0; i < peaks.size(); ++i) changes[i] = Change(footprints[i]);
        std::vector<Partial> ordered;
        std::vector<bool> taken(peaks.size(), false);
        const std::size_t wanted = std::min(peaks.size(), maxPartials);
        while (ordered.size() < wanted) {
            double best = std::numeric_limits<double>::infinity();
            std::size_t chosen = 0;
            for (std::size_t i = 0; i < peaks.size(); ++i) {
                if (!taken[i] && changes[i] < best) {  // a tie keeps the louder
                    best = changes[i];
                    chosen = i;
                }
            }
            taken[chosen] = true;
            ordered.push_back(peaks[chosen]);
            Add(footprints[chosen]);
            for (std::size_t i = 0; i < peaks.size(); ++i)
                if (!taken[i] && Reached(footprints[i])) changes[i] = Change(footprints[i]);
            for (const int b : footprints[chosen].bins) reached_[b] = false;
        }
        return ordered;
    }

private:
    // What a channel would play of the peak: the volume step the converter gives it, as
    // the chip plays it; nothing for a step of 0, a rest.
    Footprint PlayedFootprint(const Partial& peak) const {
        Footprint footprint;
        const double level = peak.amplitude / loudest_ * kFullScaleLevel;
        const int volume = QuantiseChannel(peak.frequency, level, ConversionOptions{}.volumePercent).volume;
        if (volume == 0) return footprint;
        const double amplitude = channelLevel_ * msx::RegisterAmplitude(msx::VolumeRegister(volume));
        const double power = amplitude * amplitude;
        spectrum_.Reach(peak.frequency, power, footprint);
        spectrum_.Reach(2 * peak.frequency, power * harmonicPower_, footprint);
        return footprint;
    }

    // How the sum of squared differences would change with the footprint added.
    double Change(const Footprint& footprint) const {
        double change = 0.0;
        for (std::size_t i = 0; i < footprint.bins.size(); ++i) {
            const int b = footprint.bins[i];
            const double before = target_[b] - played_[b];
            const double after = target_[b] - Decibels(playedPower_[b] + footprint.powers[i] + spectrum_.FloorPower());
            change += after * after - before * before;
        }
        return change;
    }

    void Add(const Footprint& footprint) {
        for (std::size_t i = 0; i < footprint.bins.size(); ++i) {
            const int b = footprint.bins[i];
            playedPower_[b] += footprint.powers[i];
            played_[b] = Decibels(playedPower_[b] + spectrum_.FloorPower());
            reached_[b] = true;
        }
    }

    // Whether the footprint shares a bin with the one added last.
    bool Reached(const Footprint& footprint) const {
        return std::ranges::any_of(footprint.bins, [&](int b) { return reached_[b]; });
    }

    const Spectrum& spectrum_;
    double loudest_;
    double channelLevel_;         // a channel's amplitude at volume 15
    double harmonicPower_;        // the second harmonic's power over the fundamental's
    std::vector<double> target_;  // dB, floored
    std::vector<double> played_;  // dB, floored
    std::vector<double> playedPower_;
    std::vector<bool> reached_;  // the bins the peak chosen last reached
};

}  // namespace

std::optional<PartialPick> PartialPickNamed(std::string_view name) {
    for (std::size_t i = 0; i < kPartialPickNames.size(); ++i)
        if (kPartialPickNames[i] == name) return static_cast<PartialPick>(i);
    return std::nullopt;
}

int PeaksToChooseFrom(PartialPick pick, int maxPartials) {
    return pick == PartialPick::Closest ? std::max(maxPartials, kPeaksToChooseFrom) : maxPartials;
}

void PickPartials(PartialFrames& frames, PartialPick pick, int sampleRate, int maxPartials,
                  const std::function<void(std::size_t frame)>& framePicked) {
    const auto kept = static_cast<std::size_t>(std::max(maxPartials, 0));
    double loudest = 0.0;
    for (const auto& frame : frames)
        for (const Partial& peak : frame) loudest = std::max(loudest, peak.amplitude);
    if (pick == PartialPick::Closest) {
        const Spectrum spectrum(sampleRate, loudest * loudest * kFloorPower);
        FramePicker picker(spectrum, loudest);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            // Without a peak in the whole file there is nothing to order.
            if (loudest > 0.0) frames[f] = picker.Order(frames[f], kept);
            if (framePicked) framePicked(f);
        }
    }
    for (auto& frame : frames)
        if (frame.size() > kept) frame.resize(kept);
}

}  // namespace varnolt::audio
