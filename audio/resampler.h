// A windowed-sinc resampler from one sample rate to another, fed in blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnolt::audio {

// Output sample m sits at input time m * fromRate / toRate and is the input filtered by a
// Kaiser-windowed sinc whose cutoff is half the lower of the two rates, summed in floats
// (some 140 dB under the signal). The input before its first sample counts as silence. Each output sample sums the same products in the
// same order whatever blocks the input comes in, so the output is the same to the bit.
// Memory stays bounded by the filter and the largest block given.
class Resampler {
public:
    // Throws std::invalid_argument unless both rates are positive.
    Resampler(int fromRate, int toRate);

    // Appends the output samples that block completes to output.
    void Add(std::span<const double> block, std::vector<double>& output);
    // Silence after the input, as far as the last output sample that any input sample
    // reaches; appends those to output. Nothing may be added afterwards.
    void Finish(std::vector<double>& output);

    // The filter's taps, and how many fractional positions between two input samples it is
    // tabled for (the output's positions are rounded to these).
    int Taps() const { return taps_; }
    int Phases() const { return phases_; }

private:
    // Output samples up to the one whose position lies before input sample lastBase + 1, as
    // far as the history reaches.
    void Produce(std::vector<double>& output, std::int64_t lastBase);

    std::int64_t step_;         // input advance per output sample, in 1/denominator_ of a sample
    std::int64_t denominator_;  // toRate / gcd(fromRate, toRate)
    int taps_;
    int phases_;
    // phases_ rows of taps_ coefficients, each row for one fractional position; shared by
    // copies, as it never changes.
    std::shared_ptr<const std::vector<float>> kernel_;

    std::int64_t nextBase_ = 0;      // the input sample at or before the next output's position
    std::int64_t nextFraction_ = 0;  // and how far past it, in 1/denominator_ of a sample
    std::int64_t received_ = 0;      // input samples given so far
    std::vector<float> history_;     // input from historyStart_ on; zeros before the first
    std::int64_t historyStart_ = 0;
};

}  // namespace varnolt::audio
