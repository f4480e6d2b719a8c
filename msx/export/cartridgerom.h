// A cartridge ROM that plays a register stream on an MSX with MSX-MUSIC: the Z80 player of
// cartridge/player.asm in bank 0 of an ASCII16 image, the stream's bytes from bank 1 on.
// openMSX needs "-cart FILE.rom -romtype ASCII16": by itself it took these images for a plain
// ROM (32 KB) or a Konami SCC one (64 KB and more).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "chipfiles.h"
#include "registerstream.h"

namespace varnolt::msx {

// The bank, kRomBankBytes, is in chipfiles.h, where the engine recognises the images.
inline constexpr std::size_t kRomMaxBanks = 256;  // the mapper's bank registers are a byte each

// The stream as the player reads it, tick after tick: a YM2413 register (below
// kRomPsgBase) is followed by its value, and so is kRomPsgBase + a PSG register;
// kRomWaitBase + n - 1 puts the next writes n ticks (1/60 s) later; kRomEnd keys every
// channel off, silences the PSG and stops.
inline constexpr std::uint8_t kRomPsgBase = 0x40;
inline constexpr std::uint8_t kRomWaitBase = 0x80;
inline constexpr int kRomLongestWait = 127;
inline constexpr std::uint8_t kRomEnd = 0xFF;

// The whole image, its size a power of two of at least two banks. Each write plays at the
// tick it falls in (sample / kSamplesPerTick), in the stream's order; the player stops at
// the tick endSample falls in, or at the last write's if that is later.
// Throws std::invalid_argument for a register the chip lacks, a PSG write an MSX would not
// make (ay8910::IsMsxSoundWrite) or writes out of time order,
// std::length_error when the stream needs more banks than the mapper has.
std::string CartridgeRomOfStream(const RegisterStream& stream);

}  // namespace varnolt::msx
