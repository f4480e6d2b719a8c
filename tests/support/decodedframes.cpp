/*
 * Cuts the bytes into fixed-size records, the last being the trailer; each earlier record becomes
 * a frame of kPartialsPerFrame partials scaled to hertz and amplitude, and the trailer supplies
 * the frame rate code.
 */
#include "decodedframes.h"

#include "analysisfile.h"

namespace varnolt::audio {

DecodedFrames DecodePartialFrames(std::string_view bytes) {
    DecodedFrames decoded;
    const std::size_t records = bytes.size() / kRecordBytes;
    // Fewer bytes than one record give no frames and code 0.
    if (records == 0) return decoded;
    const auto* image = reinterpret_cast<const std::uint8_t*>(bytes.data());
    decoded.frames.resize(records - 1);
    for (std::size_t f = 0; f + 1 < records; ++f) {
        for (int p = 0; p < kPartialsPerFrame; ++p) {
            decoded.frames[f].push_back({PartialFrequency(image, static_cast<int>(f), p) / kFrequencyFieldsPerHertz,
                                         PartialLevel(image, static_cast<int>(f), p) / kLevelPerAmplitude});
        }
    }
    decoded.frameRateCode = LoadInt32(image + (records - 1) * kRecordBytes + kFrameRateCodeOffset);
    return decoded;
}

}  // namespace varnolt::audio
