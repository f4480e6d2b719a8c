// An analysis file's bytes read back into frames of partials, for the tests of what
// analyse writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "partialframes.h"

namespace varnolt::audio {

// The frames of an analysis file's bytes (all eight partials, silent ones included), and
// the frame rate its trailer states (0 when it states none).
struct DecodedFrames {
    PartialFrames frames;
    std::int32_t frameRateCode = 0;
};
DecodedFrames DecodePartialFrames(std::string_view bytes);

}  // namespace varnolt::audio
