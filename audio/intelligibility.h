// How intelligible a sound leaves speech: the short-time objective intelligibility (STOI),
// measured in two passes over sounds of any length, in constant memory.
#pragma once

#include <memory>
#include <optional>
#include <span>

namespace varnolt::audio {

// Both sounds at 10 kHz; 256-sample Hann frames, half a frame apart. Frames of the clean
// sound more than 40 dB under its loudest are dropped from both, and each rebuilt from the
// frames kept, added where they overlap. Of each rebuilt frame's spectrum (zero-padded to
// 512) the 15 one-third-octave bands from 150 Hz; in each band, the last 30 frames' band
// amplitudes of the other sound scaled to the clean ones' energy, clipped where they exceed
// the clean ones by more than 15 dB over them (a signal-to-distortion ratio of -15 dB), and
// correlated with the clean ones. The result is the mean correlation over the bands and
// every such run of 30 frames: up to 1, higher is more intelligible.
//
// Pass 1 (AddReference) gives the clean sound alone, from its start, to find its loudest
// frame; pass 2 (AddBoth) the clean and the other sound side by side, from their start to
// the end of the longer. A meter after pass 1 can be copied, and each copy fed a pass 2
// with another sound. Both passes keep only the last few frames.
class IntelligibilityMeter {
public:
    // Any positive sample rate; the sounds are resampled to 10 kHz.
    explicit IntelligibilityMeter(int sampleRate);
    IntelligibilityMeter(const IntelligibilityMeter& other);
    IntelligibilityMeter& operator=(const IntelligibilityMeter& other);
    IntelligibilityMeter(IntelligibilityMeter&& other) noexcept;
    IntelligibilityMeter& operator=(IntelligibilityMeter&& other) noexcept;
    ~IntelligibilityMeter();

    // Pass 1: the next block of the clean sound, of any size. Throws std::logic_error once
    // pass 2 has begun.
    void AddReference(std::span<const double> block);
    // Pass 2: the next blocks of both, of one size (the shorter sound padded with zeros by
    // the caller); throws std::invalid_argument when their sizes differ.
    void AddBoth(std::span<const double> reference, std::span<const double> other);

    // The intelligibility of what pass 2 has been given so far, as if both ended there. None
    // when it cannot be measured: fewer than 30 frames of the clean sound are within 40 dB of
    // its loudest (under about 0.4 s of sound, or silence), or none of its bands varies.
    std::optional<double> Result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace varnolt::audio
