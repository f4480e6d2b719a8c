// A part of a sound chosen in seconds, a start and a duration: what analyse takes of a
// recording and plot of an analysis, and how far either may reach.
#pragma once

#include <optional>
#include <string>

namespace varnolt {

// The latest start and the longest duration: beyond a year of sound the sample counts of
// a recording would no longer fit their integers.
inline constexpr double kLongestPartSeconds = 365.0 * 24 * 3600;

// The first thing wrong with a part, in the user's language: a start below 0 or past
// kLongestPartSeconds, or a duration not above 0 or past it. Empty when nothing is.
std::string PartBoundsProblem(double startSeconds, const std::optional<double>& durationSeconds);

}  // namespace varnolt
