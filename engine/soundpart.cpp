/*
 * Checks a part's start and optional duration against kLongestPartSeconds, returning the first
 * problem as a translated message, or an empty string when both are in range.
 */
#include "soundpart.h"

#include "translation.h"

namespace varnolt {

std::string PartBoundsProblem(double startSeconds, const std::optional<double>& durationSeconds) {
    const std::string longest = std::to_string(static_cast<long>(kLongestPartSeconds));
    // Written as a negated range test so that a NaN start, which fails every comparison, is
    // rejected too.
    if (!(startSeconds >= 0 && startSeconds <= kLongestPartSeconds)) {
        return Format("--start must be from 0 to %1 seconds", {longest});
    }
    if (durationSeconds && !(*durationSeconds > 0 && *durationSeconds <= kLongestPartSeconds)) {
        return Format("--duration must be more than 0 and at most %1 seconds", {longest});
    }
    return {};
}

}  // namespace varnolt
