// How close the whole road comes to a recording: analysed, converted, played back as the
// preview plays a program, and compared with the recording by the log-spectral distance.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "partialpick.h"

namespace varnolt::audio {

struct ChannelFidelity {
    int channelCount = 0;
    double distanceDb = 0.0;  // lower is closer
};

struct RoadFidelity {
    std::vector<ChannelFidelity> channels;  // in the order asked for
    std::string problem;                    // why it could not be measured; empty when it was
};

// The recording analysed at framesPerSecond as analyse does (its partials picked by
// pick), the analysis converted as convert does (volume 100) for each channel count, each
// program rendered as preview renders it at the recording's sample rate, and its distance
// to the recording over the octaves the MSX plays (32.7 to 8133.6 Hz). The analysis stays
// in memory. Throws SoundFileError when the recording cannot be read. progress, when given,
// sees how far it is: the analysis and each channel count as equal shares.
using FidelityProgressFunction = std::function<void(std::int64_t done, std::int64_t total)>;
RoadFidelity MeasureRoadFidelity(const std::string& recording, int framesPerSecond, PartialPick pick,
                                 std::span<const int> channelCounts,
                                 const FidelityProgressFunction& progress = nullptr);

}  // namespace varnolt::audio
