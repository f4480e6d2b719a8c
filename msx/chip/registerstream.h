// The YM2413 register writes that MSX-MUSIC's PLAY #2 makes for a score of voice 63, for
// players of chip music and for checking the preview against an emulated chip.
#pragma once

#include <cstdint>
#include <vector>

#include "fmvoice.h"

namespace varnolt::msx {

// The stream begins with voice 63's registers (ym2413::kVoice63) as the custom instrument.
// String k of the score plays FM channel k (MSX-MUSIC gives each string the lowest free
// channel). Each event starts at its whole tick: a struck note keys the channel off and,
// a sample later, sets pitch, volume and key-on; a tie changes pitch and volume with the
// key held; a rest and the channel's end key it off. A register is written the first time
// and then only when its value changes.
RegisterStream StreamOfScore(const std::vector<ChannelScore>& channels);

// Throws std::invalid_argument for a PSG write an MSX would not make for sound
// (ay8910::IsMsxSoundWrite); any other write passes.
void RequireMsxSoundWrite(const RegisterWrite& write);

// The score played: its stream on the chip, one channel for each string.
std::vector<double> RenderScore(const std::vector<ChannelScore>& channels, int sampleRate,
                                const RenderProgressFunction& progress = nullptr);
// The same, a block at a time (RenderStreamInBlocks).
void RenderScoreInBlocks(const std::vector<ChannelScore>& channels, int sampleRate, const SampleSink& sink,
                         const RenderProgressFunction& progress = nullptr);

}  // namespace varnolt::msx
