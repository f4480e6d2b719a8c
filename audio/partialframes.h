// Frames of partials as an analysis file holds them.
#pragma once

#include <vector>

#include "analysis.h"
#include "sinusoidal.h"

namespace varnolt::audio {

// Level field of a full-scale sine: levels stay linear in amplitude, one scale for the
// whole file, with room for sounds far quieter or (after mixing) louder than that.
inline constexpr double kLevelPerAmplitude = 1'000'000.0;

using PartialFrames = std::vector<std::vector<Partial>>;

// The analysis of the frames: the first eight partials of each (a missing partial is level
// 0 at 0 Hz), in the fields' units, and the frame rate.
Analysis AnalysisOfPartialFrames(const PartialFrames& frames, int framesPerSecond);

}  // namespace varnolt::audio
