/*
 * Measures the log-spectral distance between a reference sound and another, fed in blocks over two
 * passes. AddReference slides Hann windows of ShortSpectrumLength samples, a quarter window apart,
 * over the reference and keeps its loudest window energy and loudest bin power. The first AddBoth
 * calls EndReference, which measures the windows running past the reference's end and sets the
 * level floor. AddBoth then windows both sounds in step and sums per-window dB distances where the
 * reference is not quiet; Result adds the trailing partial windows to a copy of that sum and
 * returns the mean. Each Pending holds a sound's unconsumed samples, while the transform and power
 * vectors are scratch space shared by every call.
 */
#include "spectraldistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "fftplan.h"

namespace varnolt::audio {

namespace {

constexpr double kQuietWindow = 1e-6;  // -60 dB of the loudest window's energy
// EndReference multiplies this by loudestBin_ to get floor_, which is added to both powers so that
// a zero bin never reaches log10.
constexpr double kLevelFloor = 1e-6;   // -60 dB of the loudest bin's power

}  // namespace

// Doubles from 1 until 46 ms is reached. At 44100 Hz, 0.046 × 44100 = 2028.6, so 1024 is too short
// and 2048 is returned. At 48000 Hz, 2208 is needed, so the result is 4096.
int ShortSpectrumLength(int sampleRate) {
    int length = 1;
    while (length < 0.046 * sampleRate) length *= 2;
    return length;
}

void SpectralDistanceMeter::Pending::Append(std::span<const double> block) {
    // What the windows have left behind goes once it outweighs what they still need.
    if (first > 0 && first >= samples.size() - first) {
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
    samples.insert(samples.end(), block.begin(), block.end());
}

// Only moves the index; the samples before it stay until the next Append drops them.
void SpectralDistanceMeter::Pending::Advance(std::size_t hop) { first += hop; }

SpectralDistanceMeter::Transform::Transform(int length) : fft_(std::make_unique<RealFft>(length)) {}
SpectralDistanceMeter::Transform::Transform(const Transform& other)
    : fft_(std::make_unique<RealFft>(other.fft_->Length())) {}
SpectralDistanceMeter::Transform& SpectralDistanceMeter::Transform::operator=(const Transform& other) {
    if (this != &other) fft_ = std::make_unique<RealFft>(other.fft_->Length());
    return *this;
}
// A move hands over the pointer, leaving the source with none, so a moved-from Transform must not
// be dereferenced or copied from.
SpectralDistanceMeter::Transform::Transform(Transform&&) noexcept = default;
SpectralDistanceMeter::Transform& SpectralDistanceMeter::Transform::operator=(Transform&&) noexcept = default;
SpectralDistanceMeter::Transform::~Transform() = default;

// firstBin_ is the first bin at or above minHz, but never bin 0. lastBin_ is the last bin at or
// below maxHz, capped at length/2. For example, at 44100 Hz with length 2048, minHz 50 gives
// ceil(2.32) = 3 and maxHz 5000 gives floor(232.2) = 232. The power vectors hold length/2 + 1
// bins, so lastBin_ stays in range.
SpectralDistanceMeter::SpectralDistanceMeter(int sampleRate, double minHz, double maxHz)
    : length_(ShortSpectrumLength(sampleRate)),
      hop_(static_cast<std::size_t>(length_ / 4)),
      firstBin_(std::max(1, static_cast<int>(std::ceil(minHz * length_ / sampleRate)))),
      lastBin_(std::min(length_ / 2, static_cast<int>(std::floor(maxHz * length_ / sampleRate)))),
      hann_(static_cast<std::size_t>(length_)),
      fft_(length_),
      referencePower_(static_cast<std::size_t>(length_) / 2 + 1),
      otherPower_(static_cast<std::size_t>(length_) / 2 + 1) {
    // Periodic Hann: dividing by length_ makes hann_[0] zero and puts the peak at n = length_/2.
    for (int n = 0; n < length_; ++n) hann_[n] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / length_);
}

// The method is const, yet it writes the transform's arrays and the mutable power vectors, so one
// meter computes only one spectrum at a time. Only bins firstBin_..lastBin_ of power are written.
void SpectralDistanceMeter::Spectrum(const double* samples, std::size_t count, std::vector<double>& power) const {
    RealFft& fft = *fft_;
    double* input = fft.Input();
    for (std::size_t n = 0; n < static_cast<std::size_t>(length_); ++n) {
        input[n] = n < count ? samples[n] * hann_[n] : 0.0;
    }
    fft.Execute();
    const fftw_complex* output = fft.Output();
    // Unscaled squared magnitude; the scale cancels in the dB ratio and in the thresholds, which
    // are taken relative to the same reference.
    for (int k = firstBin_; k <= lastBin_; ++k) power[k] = output[k][0] * output[k][0] + output[k][1] * output[k][1];
}

double SpectralDistanceMeter::Energy(const std::vector<double>& power) const {
    double energy = 0.0;
    for (int k = firstBin_; k <= lastBin_; ++k) energy += power[k];
    return energy;
}

void SpectralDistanceMeter::MeasureReferenceWindow(const double* samples, std::size_t count) {
    Spectrum(samples, count, referencePower_);
    for (int k = firstBin_; k <= lastBin_; ++k) loudestBin_ = std::max(loudestBin_, referencePower_[k]);
    loudestWindow_ = std::max(loudestWindow_, Energy(referencePower_));
}

void SpectralDistanceMeter::AddReference(std::span<const double> block) {
    if (referenceEnded_) throw std::logic_error("the reference's pass is over");
    reference_.Append(block);
    referenceSamples_ += static_cast<std::int64_t>(block.size());
    const auto length = static_cast<std::size_t>(length_);
    // Only whole windows are measured, which makes the result independent of block sizes. With
    // length 2048 and hop 512, a first block of 3000 samples measures the windows at 0 and 512 and
    // leaves first at 1024.
    for (; reference_.Available() >= length; reference_.Advance(hop_)) {
        MeasureReferenceWindow(reference_.samples.data() + reference_.first, length);
    }
}

void SpectralDistanceMeter::EndReference() {
    // The last windows run past the reference's end, into silence.
    for (; reference_.first < reference_.samples.size(); reference_.Advance(hop_)) {
        MeasureReferenceWindow(reference_.samples.data() + reference_.first, reference_.Available());
    }
    reference_ = {};
    // The 1e-300 bound keeps floor_ positive for an all-silent reference, so silent bins give
    // log10(1) = 0.
    floor_ = std::max(loudestBin_ * kLevelFloor, 1e-300);
    referenceEnded_ = true;
}

std::optional<double> SpectralDistanceMeter::WindowDistance(const double* reference, const double* other,
                                                            std::size_t count) const {
    Spectrum(reference, count, referencePower_);
    const double energy = Energy(referencePower_);
    // The energy == 0 test also drops silent windows when loudestWindow_ is 0, where the first
    // test alone would not hold, since 0 < 0 is false.
    if (energy < loudestWindow_ * kQuietWindow || energy == 0.0) return std::nullopt;
    Spectrum(other, count, otherPower_);
    double squares = 0.0;
    for (int k = firstBin_; k <= lastBin_; ++k) {
        // For example, a reference bin of 100 × floor_ against an empty bin gives 10·log10(101) ≈
        // 20.04 dB.
        const double difference = 10 * std::log10((referencePower_[k] + floor_) / (otherPower_[k] + floor_));
        squares += difference * difference;
    }
    return std::sqrt(squares / (lastBin_ - firstBin_ + 1));
}

void SpectralDistanceMeter::AddBoth(std::span<const double> reference, std::span<const double> other) {
    if (reference.size() != other.size()) throw std::invalid_argument("blocks of unequal length");
    // This ends pass 1, so any later AddReference throws.
    if (!referenceEnded_) EndReference();
    // Equal block sizes append and advance both buffers identically, and their erasures fire
    // together, so both_[0].first indexes both.
    both_[0].Append(reference);
    both_[1].Append(other);
    bothSamples_ += static_cast<std::int64_t>(reference.size());
    const auto length = static_cast<std::size_t>(length_);
    // Windows that are not yet whole wait for more blocks or for Result.
    for (; both_[0].Available() >= length; both_[0].Advance(hop_), both_[1].Advance(hop_)) {
        const std::size_t first = both_[0].first;
        if (const std::optional<double> distance =
                WindowDistance(both_[0].samples.data() + first, both_[1].samples.data() + first, length)) {
            sum_ += *distance;
            ++counted_;
        }
    }
}

double SpectralDistanceMeter::Result() const {
    // The tail is added to local copies, so Result can be called between AddBoth calls without
    // changing the meter's state.
    double sum = sum_;
    int counted = counted_;
    // The windows that run past the end, into silence, in order after the others.
    const std::vector<double>& reference = both_[0].samples;
    const std::vector<double>& other = both_[1].samples;
    for (std::size_t first = both_[0].first; first < reference.size(); first += hop_) {
        if (const std::optional<double> distance =
                WindowDistance(reference.data() + first, other.data() + first, reference.size() - first)) {
            sum += *distance;
            ++counted;
        }
    }
    return counted == 0 ? 0.0 : sum / counted;
}

double LogSpectralDistance(const std::vector<double>& reference, const std::vector<double>& other, int sampleRate,
                           double minHz, double maxHz) {
    SpectralDistanceMeter meter(sampleRate, minHz, maxHz);
    meter.AddReference(reference);
    // Side by side in blocks, each sound padded with silence past its end.
    constexpr std::size_t kBlock = 65536;
    // Blocks of 65536 samples run up to the longer sound's end.
    const std::size_t longest = std::max(reference.size(), other.size());
    std::vector<double> paddedReference, paddedOther;
    const auto piece = [](const std::vector<double>& sound, std::size_t first, std::size_t count,
                          std::vector<double>& padded) -> std::span<const double> {
        // Inside the sound, a view is returned without copying. Otherwise, the remainder is copied
        // into padded and followed by zeros. For example, with other at 70000 samples, the block
        // from 65536 of count 34464 copies 4464 samples and pads the rest.
        if (first + count <= sound.size()) return {sound.data() + first, count};
        padded.assign(count, 0.0);
        if (first < sound.size())
            std::copy(sound.begin() + static_cast<std::ptrdiff_t>(first), sound.end(), padded.begin());
        return padded;
    };
    for (std::size_t first = 0; first < longest; first += kBlock) {
        const std::size_t count = std::min(kBlock, longest - first);
        // AddBoth copies the blocks into its buffers before the padded vectors are reused by the
        // next call of piece.
        meter.AddBoth(piece(reference, first, count, paddedReference), piece(other, first, count, paddedOther));
    }
    return meter.Result();
}

}  // namespace varnolt::audio
