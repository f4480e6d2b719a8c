// What each FM channel of a program text plays, for the preview.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fmvoice.h"
#include "msxmusic.h"

namespace varnolt::msx {

// kLongestScoreMinutes (msxmusic.h) in ticks.
inline constexpr std::int64_t kLongestScoreTicks = std::int64_t{kLongestScoreMinutes} * 60 * kTicksPerSecond;

struct ProgramScore {
    std::vector<ChannelScore> channels;  // string k of every PLAY #2 plays channel k
    std::vector<std::string> problems;   // "line N: ..." for what cannot be played
};

// Reads the set-up lines (they must define voice 63 as the converter does: no other
// voice is modelled) and the PLAY #2 statements after them, of at most five strings (the
// channels the set-up lines give). The strings are taken to be within the PLAY #2 ranges
// (check them first); what the model cannot play beyond that is a problem. Each channel
// keeps its octave, length, tempo, volume and voice from one statement to the next; it
// starts at O4 L4 T120 V8 with the built-in voice 0.
// A channel that would play longer than maxTicks is a problem, and reading stops there.
ProgramScore ScoreOfProgram(std::string_view text, std::int64_t maxTicks);

// The same after the check: what LOAD or PLAY would refuse is a problem, and then there is
// no score; a line LOAD would cut or a program larger than the MSX's memory plays all the
// same, and warn sees the finding. What BASIC's memory holds is no warning where the music
// is played without BASIC (MemoryLimit::None: a cartridge, a VGM file).
enum class MemoryLimit { Basic, None };
using PlayWarningFunction = std::function<void(const std::string& warning)>;
ProgramScore CheckedScoreOfProgram(std::string_view text, std::int64_t maxTicks, const PlayWarningFunction& warn,
                                   MemoryLimit memory = MemoryLimit::Basic);

}  // namespace varnolt::msx
