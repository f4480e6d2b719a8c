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

Analysis AnalysisOfPartialFrames(const PartialFrames& frames, int framesPerSecond) {
    Analysis analysis;
    analysis.frames.resize(frames.size());
    analysis.frameRateCode = framesPerSecond;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::size_t count = std::min<std::size_t>(frames[f].size(), kPartialsPerFrame);
        for (std::size_t p = 0; p < count; ++p) {
            analysis.frames[f].partials[p] = {ToField(frames[f][p].amplitude * kLevelPerAmplitude),
                                              ToField(frames[f][p].frequency * kFrequencyFieldsPerHertz)};
        }
    }
    return analysis;
}

}  // namespace varnolt::audio
