#include "partialframes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysisfile.h"

namespace varnolt::audio {

namespace {

std::int32_t ToField(double value) {
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(std::clamp(value, 0.0, kHighest)));
}

}  // namespace

std::string EncodePartialFrames(const PartialFrames& frames, int framesPerSecond) {
    std::string bytes((frames.size() + 1) * kRecordBytes, '\0');
    auto* image = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::size_t count = std::min<std::size_t>(frames[f].size(), kPartialsPerFrame);
        for (std::size_t p = 0; p < count; ++p) {
            const Partial& partial = frames[f][p];
            SetPartialLevel(image, static_cast<int>(f), static_cast<int>(p),
                            ToField(partial.amplitude * kLevelPerAmplitude));
            SetPartialFrequency(image, static_cast<int>(f), static_cast<int>(p),
                                ToField(partial.frequency * kFrequencyFieldsPerHertz));
        }
    }
    StoreInt32(image + frames.size() * kRecordBytes + kFrameRateCodeOffset, framesPerSecond);
    return bytes;
}

}  // namespace varnolt::audio
