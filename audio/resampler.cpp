#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace varnolt::audio {

namespace {

// Half the filter's length in periods of the lower rate, and the Kaiser window's shape:
// together about 70 dB of stopband and a transition band 1.1 kHz wide at 10 kHz.
constexpr double kZeroCrossings = 16.0;
constexpr double kKaiserBeta = 6.76;
// A rate whose positions fall between the input samples in many ways (44.1 kHz to 10 kHz:
// 100) gets them all tabled; one with more than this table holds gets them rounded to as
// many as fit, a few thousand at most rates, far finer than the filter needs.
constexpr std::int64_t kLargestTable = 1 << 18;

double Kaiser(double fraction) {
    if (std::abs(fraction) >= 1.0) return 0.0;
    return std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1.0 - fraction * fraction)) /
           std::cyl_bessel_i(0.0, kKaiserBeta);
}

// sin(pi x) / (pi x), exactly 0 at the other integers, so that equal rates copy the input.
double Sinc(double x) {
    if (x == 0.0) return 1.0;
    if (x == std::round(x)) return 0.0;
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

}  // namespace

Resampler::Resampler(int fromRate, int toRate) {
    if (fromRate <= 0 || toRate <= 0) throw std::invalid_argument("sample rates must be positive");
    const std::int64_t common = std::gcd(fromRate, toRate);
    step_ = fromRate / common;
    denominator_ = toRate / common;
    // Cutoff as a fraction of the input's rate over two, and the filter's reach in input samples.
    const double cutoff = std::min(1.0, static_cast<double>(toRate) / fromRate);
    const double reach = kZeroCrossings / cutoff;
    const int halfTaps = static_cast<int>(std::ceil(reach));
    taps_ = 2 * halfTaps;
    phases_ = static_cast<int>(std::min(denominator_, std::max<std::int64_t>(1, kLargestTable / taps_)));

    auto kernel = std::make_shared<std::vector<double>>(static_cast<std::size_t>(phases_) * taps_);
    for (int p = 0; p < phases_; ++p) {
        double* row = kernel->data() + static_cast<std::ptrdiff_t>(p) * taps_;
        const double offset = static_cast<double>(p) / phases_;
        double sum = 0.0;
        for (int k = 0; k < taps_; ++k) {
            // Input sample k of the row lies this far before the output's position.
            const double t = offset + halfTaps - 1 - k;
            row[k] = Sinc(cutoff * t) * Kaiser(t / reach);
            sum += row[k];
        }
        // Every position passes a constant unchanged.
        for (int k = 0; k < taps_; ++k) row[k] /= sum;
    }
    kernel_ = std::move(kernel);
    history_.assign(static_cast<std::size_t>(halfTaps - 1), 0.0);
    historyStart_ = -(halfTaps - 1);
}

void Resampler::Add(std::span<const double> block, std::vector<double>& output) {
    history_.insert(history_.end(), block.begin(), block.end());
    received_ += static_cast<std::int64_t>(block.size());
    Produce(output, std::numeric_limits<std::int64_t>::max());
}

void Resampler::Finish(std::vector<double>& output) {
    if (received_ == 0) return;
    const int halfTaps = taps_ / 2;
    // The last output whose first tap is the last input sample reads 2 * halfTaps - 1
    // samples past it; one more for a position rounded up to the next sample.
    history_.resize(history_.size() + 2 * static_cast<std::size_t>(halfTaps), 0.0);
    Produce(output, received_ - 1 + halfTaps - 1);
}

void Resampler::Produce(std::vector<double>& output, std::int64_t lastBase) {
    const int halfTaps = taps_ / 2;
    const std::int64_t available = historyStart_ + static_cast<std::int64_t>(history_.size());
    const double* kernel = kernel_->data();
    for (;;) {
        std::int64_t base = nextBase_;
        std::int64_t phase = nextFraction_;
        if (phases_ != denominator_) {
            phase = (nextFraction_ * phases_ + denominator_ / 2) / denominator_;
            if (phase == phases_) {
                phase = 0;
                ++base;
            }
        }
        if (base > lastBase || base + halfTaps >= available) break;
        const double* x = history_.data() + (base - halfTaps + 1 - historyStart_);
        const double* h = kernel + phase * taps_;
        // Eight sums side by side, so that the additions need not wait for each other.
        double sum0 = 0.0;
        double sum1 = 0.0;
        double sum2 = 0.0;
        double sum3 = 0.0;
        double sum4 = 0.0;
        double sum5 = 0.0;
        double sum6 = 0.0;
        double sum7 = 0.0;
        int k = 0;
        for (; k + 8 <= taps_; k += 8) {
            sum0 += x[k] * h[k];
            sum1 += x[k + 1] * h[k + 1];
            sum2 += x[k + 2] * h[k + 2];
            sum3 += x[k + 3] * h[k + 3];
            sum4 += x[k + 4] * h[k + 4];
            sum5 += x[k + 5] * h[k + 5];
            sum6 += x[k + 6] * h[k + 6];
            sum7 += x[k + 7] * h[k + 7];
        }
        for (; k < taps_; ++k) sum0 += x[k] * h[k];
        output.push_back(((sum0 + sum1) + (sum2 + sum3)) + ((sum4 + sum5) + (sum6 + sum7)));
        nextFraction_ += step_;
        nextBase_ += nextFraction_ / denominator_;
        nextFraction_ %= denominator_;
    }
    // Drop what no later output reads, once that is most of the history.
    const std::int64_t unread = nextBase_ - halfTaps + 1 - historyStart_;
    if (unread > 4096 && unread * 2 > static_cast<std::int64_t>(history_.size())) {
        history_.erase(history_.begin(), history_.begin() + unread);
        historyStart_ += unread;
    }
}

}  // namespace varnolt::audio
