// How far apart two sounds are to the ear, roughly: the log-spectral distance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnolt::audio {

class RealFft;

// Samples in each window: the power of two that first reaches 46 ms.
int ShortSpectrumLength(int sampleRate);

// Short spectra of both sounds (Hann windows of about 46 ms, a quarter window apart);
// for each window the root mean square, over the bins from minHz to maxHz, of the
// difference of their levels in dB; the mean of that over the windows in which the
// reference is no more than 60 dB under its loudest window. Levels are floored 60 dB
// under the reference's loudest bin, so silence against silence counts as equal.
// The windows start every quarter window up to the end of the longer sound.
//
// Fed in two passes, a block at a time, so that neither sound need be in memory whole:
// first the reference alone (its loudest window and bin), then both side by side. The
// blocks may be of any size; the result is the same to the bit. Copied after the first
// pass, one meter measures any number of sounds against the same reference.
class SpectralDistanceMeter {
public:
    SpectralDistanceMeter(int sampleRate, double minHz, double maxHz);

    // Pass 1: the reference alone, from its start.
    void AddReference(std::span<const double> block);
    // Pass 2: both from their start, blocks of equal length, up to the end of the longer;
    // the caller pads the shorter with zeros.
    void AddBoth(std::span<const double> reference, std::span<const double> other);
    // In dB; 0 when no window of the reference sounds.
    double Result() const;

private:
    // The transform, its plan and arrays; a copy makes its own, as the arrays are scratch space.
    class Transform {
    public:
        explicit Transform(int length);
        Transform(const Transform& other);
        Transform& operator=(const Transform& other);
        Transform(Transform&&) noexcept;
        Transform& operator=(Transform&&) noexcept;
        ~Transform();
        RealFft& operator*() const { return *fft_; }

    private:
        std::unique_ptr<RealFft> fft_;
    };
    // The samples from the start of the next window on.
    struct Pending {
        std::vector<double> samples;
        std::size_t first = 0;  // of the next window, in samples
        void Append(std::span<const double> block);
        std::size_t Available() const { return samples.size() - first; }
        void Advance(std::size_t hop);
    };
    // The power spectrum of the window starting at samples (count of them, the rest silence).
    void Spectrum(const double* samples, std::size_t count, std::vector<double>& power) const;
    double Energy(const std::vector<double>& power) const;
    void MeasureReferenceWindow(const double* samples, std::size_t count);
    void EndReference();
    // The distance in the window; none where the reference is quiet.
    std::optional<double> WindowDistance(const double* reference, const double* other, std::size_t count) const;

    int length_;
    std::size_t hop_;
    int firstBin_;
    int lastBin_;
    std::vector<double> hann_;
    Transform fft_;
    mutable std::vector<double> referencePower_, otherPower_;  // scratch space

    // Pass 1.
    Pending reference_;
    std::int64_t referenceSamples_ = 0;
    double loudestWindow_ = 0.0;
    double loudestBin_ = 0.0;
    bool referenceEnded_ = false;
    double floor_ = 0.0;

    // Pass 2.
    Pending both_[2];
    std::int64_t bothSamples_ = 0;
    std::int64_t windowsDone_ = 0;
    double sum_ = 0.0;
    int counted_ = 0;
};

// The distance of two whole sounds; the shorter is taken as silent where it has ended.
double LogSpectralDistance(const std::vector<double>& reference, const std::vector<double>& other, int sampleRate,
                           double minHz, double maxHz);

}  // namespace varnolt::audio
