/*
 * Runs the output's first-order high-pass over successive blocks, carrying its last input and
 * output between calls, and clamps each result to ±1.
 */
#include "highpass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnolt::msx {

HighPass::HighPass(int sampleRate) : pole_(std::exp(-2 * std::numbers::pi * kHighPassHz / sampleRate)) {}

void HighPass::Finish(std::span<double> samples) {
    for (double& sample : samples) {
        const double out = sample - previousIn_ + pole_ * previousOut_;
        previousIn_ = sample;
        previousOut_ = out;
        sample = std::clamp(out, -1.0, 1.0);
    }
}

}  // namespace varnolt::msx
