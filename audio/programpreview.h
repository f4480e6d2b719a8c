// A program text played as the MSX-MUSIC FM channels would play it, into a WAV file's
// bytes: checked first, what PLAY would refuse refused here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnolt::audio {

// The longest program the converter writes plays 20 minutes (17999 frames of 1/15 s). A
// text that asks for days of sound is refused rather than filling the memory, and so is
// a rate that would make the samples too many (25 minutes at 48 kHz).
inline constexpr int kLongestPreviewMinutes = 25;
inline constexpr std::int64_t kMostPreviewSamples = std::int64_t{kLongestPreviewMinutes} * 60 * 48000;

struct ProgramPreview {
    std::vector<std::string> problems;  // what cannot be played; then there is no sound
    bool tooLong = false;               // more than kMostPreviewSamples; then there is no sound
    std::string wav;                    // mono, 16 bits
    double seconds = 0.0;
    std::size_t channelCount = 0;
};

// Sees each line LOAD would cut, as found: such lines are played whole all the same.
using PreviewWarningFunction = std::function<void(const std::string& warning)>;

ProgramPreview PreviewProgram(std::string_view text, int sampleRate, const PreviewWarningFunction& warn);

}  // namespace varnolt::audio
