// The YM2413 register writes that MSX-MUSIC's PLAY #2 makes for a score of voice 63, for
// players of chip music and for checking the preview against an emulated chip.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fmvoice.h"

namespace varnolt::msx {

// Writes are timed in samples of 44.1 kHz, VGM's clock: a tick of 1/60 s is 735 of them.
inline constexpr int kStreamRate = 44100;
inline constexpr int kSamplesPerTick = kStreamRate / kTicksPerSecond;

struct RegisterWrite {
    std::int64_t sample = 0;  // when, from the start of the music
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    bool operator==(const RegisterWrite&) const = default;
};

struct RegisterStream {
    std::vector<RegisterWrite> writes;  // in time order; writes of one instant in the order made
    std::int64_t endSample = 0;         // where the music ends: the last channel's last tick
};

// Registers 0-7 (the custom instrument) as "_VOICE COPY(T,@63)" loads them from the array
// the converter's set-up lines fill.
std::array<std::uint8_t, 8> Voice63Instrument();

// String k of the score plays FM channel k (MSX-MUSIC gives each string the lowest free
// channel). Each event starts at its whole tick: a struck note keys the channel off and,
// a sample later, sets pitch, volume and key-on; a tie changes pitch and volume with the
// key held; a rest and the channel's end key it off. Only registers that change are written.
RegisterStream StreamOfScore(const std::vector<ChannelScore>& channels);

}  // namespace varnolt::msx
