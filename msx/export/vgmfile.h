// A register stream as a VGM file, the log format chip-music players play: a header, the
// YM2413 writes (command 0x51) and the PSG's (0xA0) with waits in samples of 44.1 kHz, the
// end mark, and a GD3 tag that names the music. A stream of the YM2413 alone is written as
// version 1.50 with a 64-byte header; one with the PSG as 1.51, whose 128-byte header has
// the AY-3-8910's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ay8910.h"
#include "chipfiles.h"
#include "registerstream.h"

namespace varnolt::msx {

// The header's fields that a YM2413 log uses, by offset; each is 32 bits, little-endian.
// Offsets that hold offsets count from the field itself. The rest of the 64 bytes is 0.
namespace vgm {
inline constexpr std::size_t kIdent = 0x00;         // kIdentText (chipfiles.h)
inline constexpr std::size_t kEndOfFile = 0x04;     // offset of the file's end
inline constexpr std::size_t kVersion = 0x08;       // BCD: 0x150 is 1.50
inline constexpr std::size_t kYm2413Clock = 0x10;   // Hz
inline constexpr std::size_t kGd3Offset = 0x14;     // offset of the GD3 tag
inline constexpr std::size_t kTotalSamples = 0x18;  // the music's length, in samples of 44.1 kHz
inline constexpr std::size_t kDataOffset = 0x34;    // offset of the commands (version 1.50 on)
inline constexpr std::size_t kHeaderSize = 0x40;
// Version 1.51 on: the PSG's clock (32 bits), then a byte each for its type and its flags.
inline constexpr std::size_t kAy8910Clock = 0x74;
inline constexpr std::size_t kAy8910Type = 0x78;
inline constexpr std::size_t kAy8910Flags = 0x79;
inline constexpr std::size_t kHeaderSizeWithAy8910 = 0x80;

inline constexpr std::uint32_t kWrittenVersion = 0x150;
inline constexpr std::uint32_t kWrittenVersionWithAy8910 = 0x151;
inline constexpr std::uint32_t kFirstVersionWithDataOffset = 0x150;  // before it, the commands start at 0x40
// The MSX's PSG: the AY-3-8910 (type 0), its clock in whole hertz, the default flags.
inline constexpr auto kMsxAy8910Clock = static_cast<std::uint32_t>(ay8910::kClock);
inline constexpr std::uint8_t kAy8910TypeAy8910 = 0x00;
inline constexpr std::uint8_t kAy8910DefaultFlags = 0x01;

// The commands: a YM2413 write is followed by register and value; a wait by 16 bits of
// samples; kWaitShort + n waits n + 1 samples (n 0 .. kLongestShortWait - 1).
inline constexpr std::uint8_t kWriteYm2413 = 0x51;
inline constexpr std::uint8_t kWriteAy8910 = 0xA0;
inline constexpr std::uint8_t kWait = 0x61;
inline constexpr std::uint8_t kWaitSixtieth = 0x62;  // 735 samples
inline constexpr std::uint8_t kWaitFiftieth = 0x63;  // 882 samples
inline constexpr std::uint8_t kEnd = 0x66;
inline constexpr std::uint8_t kWaitShort = 0x70;
inline constexpr int kLongestShortWait = 16;

// The GD3 tag: its ident, its version and the length of its texts (32 bits each), then
// eleven texts in UTF-16, each ended by a zero.
inline constexpr std::string_view kGd3IdentText = "Gd3 ";
inline constexpr std::size_t kGd3Version = 0x04;
inline constexpr std::size_t kGd3TextsLength = 0x08;
inline constexpr std::size_t kGd3HeaderSize = 0x0C;
inline constexpr std::uint32_t kGd3WrittenVersion = 0x100;
inline constexpr std::size_t kGd3TextCount = 11;
}  // namespace vgm

struct VgmTags {
    std::string title;    // UTF-8; the tag holds UTF-16
    std::string creator;  // who made the log
    std::string notes;
};

// Throws std::invalid_argument for a PSG write an MSX would not make (ay8910::IsMsxSoundWrite).
std::string VgmFileOfStream(const RegisterStream& stream, const VgmTags& tags);

}  // namespace varnolt::msx
