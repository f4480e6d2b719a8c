#include "resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace varnolt::audio {

namespace {

// Half the filter's length in periods of the lower rate, and the Kaiser window's shape: down
// to 10 kHz, flat to 4.3 kHz and 70 dB down from 5.7 kHz, the least that folds back under 4.3.
constexpr double kZeroCrossings = 16.0;
constexpr double kKaiserBeta = 6.76;
// A rate whose positions fall between the input samples in many ways (44.1 kHz to 10 kHz:
// 100) gets them all tabled; one with more than this table holds gets them rounded to as
// many as fit, a few thousand at most rates, far finer than the filter needs.
constexpr std::int64_t kLargestTable = 1 << 18;
// Products summed side by side: the filter's taps are a multiple of these.
constexpr int kLanes = 16;

double Kaiser(double fraction) {
    if (std::abs(fraction) >= 1.0) return 0.0;
    return std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1.0 - fraction * fraction)) /
           std::cyl_bessel_i(0.0, kKaiserBeta);
}

// sin(pi x) / (pi x), exactly 0 at the other integers, so that equal rates pass the input as it is.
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
    const int halfTaps = (static_cast<int>(std::ceil(reach)) + kLanes / 2 - 1) / (kLanes / 2) * (kLanes / 2);
    taps_ = 2 * halfTaps;
    phases_ = static_cast<int>(std::min(denominator_, std::max<std::int64_t>(1, kLargestTable / taps_)));

    auto kernel = std::make_shared<std::vector<float>>(static_cast<std::size_t>(phases_) * taps_);
    for (int p = 0; p < phases_; ++p) {
        std::vector<double> row(static_cast<std::size_t>(taps_));
        const double offset = static_cast<double>(p) / phases_;
        double sum = 0.0;
        for (int k = 0; k < taps_; ++k) {
            // Input sample k of the row lies this far before the output's position.
            const double t = offset + halfTaps - 1 - k;
            row[k] = Sinc(cutoff * t) * Kaiser(t / reach);
            sum += row[k];
        }
        // Every position passes a constant unchanged (to the precision of floats).
        float* const entries = kernel->data() + static_cast<std::ptrdiff_t>(p) * taps_;
        for (int k = 0; k < taps_; ++k) entries[k] = static_cast<float>(row[k] / sum);
    }
    kernel_ = std::move(kernel);
    history_.assign(static_cast<std::size_t>(halfTaps - 1), 0.0F);
    historyStart_ = -(halfTaps - 1);
}

void Resampler::Add(std::span<const double> block, std::vector<double>& output) {
    // As floats: four products at a time.
    const std::size_t end = history_.size();
    history_.resize(end + block.size());
    std::transform(block.begin(), block.end(), history_.begin() + static_cast<std::ptrdiff_t>(end),
                   [](double sample) { return static_cast<float>(sample); });
    received_ += static_cast<std::int64_t>(block.size());
    Produce(output, std::numeric_limits<std::int64_t>::max());
}

void Resampler::Finish(std::vector<double>& output) {
    if (received_ == 0) return;
    const int halfTaps = taps_ / 2;
    // The last output whose first tap is the last input sample reads 2 * halfTaps - 1
    // samples past it; one more for a position rounded up to the next sample.
    history_.resize(history_.size() + 2 * static_cast<std::size_t>(halfTaps), 0.0F);
    Produce(output, received_ - 1 + halfTaps - 1);
}

void Resampler::Produce(std::vector<double>& output, std::int64_t lastBase) {
    const int halfTaps = taps_ / 2;
    const std::int64_t available = historyStart_ + static_cast<std::int64_t>(history_.size());
    const float* kernel = kernel_->data();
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
        const float* x = history_.data() + (base - halfTaps + 1 - historyStart_);
        const float* h = kernel + phase * taps_;
        // Sixteen sums side by side, so that the additions need not wait for each other
        // (the taps come in sixteens).
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0, s8 = 0, s9 = 0, s10 = 0, s11 = 0, s12 = 0,
              s13 = 0, s14 = 0, s15 = 0;
        for (int k = 0; k < taps_; k += kLanes) {
            s0 += x[k + 0] * h[k + 0];
            s1 += x[k + 1] * h[k + 1];
            s2 += x[k + 2] * h[k + 2];
            s3 += x[k + 3] * h[k + 3];
            s4 += x[k + 4] * h[k + 4];
            s5 += x[k + 5] * h[k + 5];
            s6 += x[k + 6] * h[k + 6];
            s7 += x[k + 7] * h[k + 7];
            s8 += x[k + 8] * h[k + 8];
            s9 += x[k + 9] * h[k + 9];
            s10 += x[k + 10] * h[k + 10];
            s11 += x[k + 11] * h[k + 11];
            s12 += x[k + 12] * h[k + 12];
            s13 += x[k + 13] * h[k + 13];
            s14 += x[k + 14] * h[k + 14];
            s15 += x[k + 15] * h[k + 15];
        }
        output.push_back(((s0 + s4) + (s8 + s12)) + ((s1 + s5) + (s9 + s13)) + ((s2 + s6) + (s10 + s14)) +
                         ((s3 + s7) + (s11 + s15)));
        nextBase_ += step_ / denominator_;
        nextFraction_ += step_ % denominator_;
        if (nextFraction_ >= denominator_) {
            nextFraction_ -= denominator_;
            ++nextBase_;
        }
    }
    // Drop what no later output reads, once that is most of the history.
    const std::int64_t unread = nextBase_ - halfTaps + 1 - historyStart_;
    if (unread > 4096 && unread * 2 > static_cast<std::int64_t>(history_.size())) {
        history_.erase(history_.begin(), history_.begin() + unread);
        historyStart_ += unread;
    }
}

}  // namespace varnolt::audio
