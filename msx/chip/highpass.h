// The MSX's sound output is coupled through a capacitor: what every chip's mix passes before
// it is heard.
#pragma once

#include <span>

namespace varnolt::msx {

// A first-order high-pass at 21 Hz, which takes 1.5 dB off the C of octave 1 (32.7 Hz), as
// measured on openMSX's FM output; its PSG output shows the same loss at 27 Hz.
inline constexpr double kHighPassHz = 21.0;

// The filter sample by sample across blocks.
class HighPass {
public:
    explicit HighPass(int sampleRate);

    // Filters in place, and holds what would clip at full scale.
    void Finish(std::span<double> samples);

private:
    double pole_;
    double previousIn_ = 0, previousOut_ = 0;
};

}  // namespace varnolt::msx
