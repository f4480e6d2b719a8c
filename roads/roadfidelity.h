// How close the whole road comes to a recording: analysed, converted, played back as the
// preview plays a program, and compared with the recording by the log-spectral distance and
// the short-time objective intelligibility.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "partialpick.h"

namespace varnolt::audio {

struct ChannelFidelity {
    int channelCount = 0;
    double distanceDb = 0.0;  // lower is closer
    // The short-time objective intelligibility, up to 1, higher is more intelligible; none
    // where the recording holds too little sound to measure it (under about 0.4 s).
    std::optional<double> intelligibility;
};

struct RoadFidelity {
    std::vector<ChannelFidelity> channels;  // in the order asked for
    ChannelFidelity direct;                 // the recording's own stream, as vgm and rom make it
    ChannelFidelity samples;                // the sample road, as rom --pcm makes it (channelCount 0)
    int samplesRate = 0;                    // its player's rate, whole hertz
    std::string problem;                    // why it could not be measured; empty when it was
};

// The recording analysed at framesPerSecond as analyse does (its partials picked by
// pick), the analysis converted as convert does (volume 100) for each channel count, each
// program rendered as preview renders it at the recording's sample rate, its distance to
// the recording over the octaves the MSX plays (32.7 to 8133.6 Hz) and its intelligibility
// measured against the recording; then the same of the recording's own stream as vgm and
// rom make it at framesPerSecond (StreamOfRecordingFrames: nine FM channels and the PSG,
// from the same analysis' loudest peaks); then the sample road's, as rom --pcm makes it,
// at its default rate. The recording is read twice: once by the analysis, whose reading the
// meters' first pass sees, and once beside every sound, all rendered side by side; and the
// sample road reads it twice more on its own (PcmOfRecording), before its sound is rendered. The analysis stays in memory. Throws SoundFileError when the recording cannot be
// read. progress, when given, sees how far it is: the analysis and each sound as equal shares.
using FidelityProgressFunction = std::function<void(std::int64_t done, std::int64_t total)>;
RoadFidelity MeasureRoadFidelity(const std::string& recording, int framesPerSecond, PartialPick pick,
                                 std::span<const int> channelCounts,
                                 const FidelityProgressFunction& progress = nullptr);

}  // namespace varnolt::audio
