/*
 * Parses a VGM file's bytes into its header clocks, timed register writes and GD3 texts, returning
 * at the first fault it cannot step past. Commands are read from the data offset, with waits
 * advancing a sample clock that stamps each write, until the end mark. A PSG write an MSX would
 * not make for sound stops the parse. Afterwards the GD3 tag's UTF-16 strings are converted to
 * UTF-8.
 */
#include "vgmreader.h"

#include <algorithm>

#include "vgmfile.h"

namespace varnolt::msx {

namespace {

using namespace vgm;

// Little-endian: the last byte is shifted in first, so bytes 0x34 0x12 with size 2 give 0x1234;
// the caller must keep at + size within the bytes.
std::uint32_t Little(const std::string& bytes, std::size_t at, int size = 4) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::string Utf8OfUtf16(const std::string& bytes, std::size_t& at, std::size_t end) {
    std::string text;
    // Stops at a NUL unit or at end; a single byte left before end is not read.
    while (at + 1 < end) {
        std::uint32_t code = Little(bytes, at, 2);
        at += 2;
        if (code == 0) break;
        // A high surrogate is joined with the unit after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < end) {
            code = 0x10000 + ((code - 0xD800) << 10) + (Little(bytes, at, 2) - 0xDC00);
            at += 2;
        }
        // Encodes the code point in one to four UTF-8 bytes by its range.
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            text.push_back(static_cast<char>(0xC0 | code >> 6));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | code >> 12));
            text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | code >> 18));
            text.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

}  // namespace

VgmContents ReadVgmFile(const std::string& bytes) {
    VgmContents contents;
    if (bytes.size() < kHeaderSize || bytes.compare(kIdent, kIdentText.size(), kIdentText) != 0) {
        contents.problem = "not a VGM file";
        return contents;
    }
    contents.version = Little(bytes, kVersion);
    contents.ym2413Clock = Little(bytes, kYm2413Clock);
    contents.totalSamples = Little(bytes, kTotalSamples);
    // The AY8910 clock is only read when both the version and the header length say the field is
    // there; otherwise it keeps its default.
    if (contents.version >= kWrittenVersionWithAy8910 && bytes.size() >= kHeaderSizeWithAy8910) {
        contents.ay8910Clock = Little(bytes, kAy8910Clock);
    }
    const std::uint32_t dataOffset = contents.version >= kFirstVersionWithDataOffset ? Little(bytes, kDataOffset) : 0;
    // The data offset counts from its own field's position; 0, or a version too old to have one,
    // means commands start right after the header.
    std::size_t at = dataOffset == 0 ? kHeaderSize : kDataOffset + static_cast<std::size_t>(dataOffset);
    std::int64_t now = 0;
    bool ended = false;
    while (!ended && at < bytes.size()) {
        const auto command = static_cast<std::uint8_t>(bytes[at++]);
        // A write whose two operand bytes run past the end is not taken as a write.
        if ((command == kWriteYm2413 || command == kWriteAy8910) && at + 2 <= bytes.size()) {
            const RegisterWrite write{now, static_cast<std::uint8_t>(bytes[at]),
                                      static_cast<std::uint8_t>(bytes[at + 1]),
                                      command == kWriteAy8910 ? Chip::Psg : Chip::Fm};
            if (write.chip == Chip::Psg && !ay8910::IsMsxSoundWrite(write.reg, write.value)) {
                contents.problem = "PSG register " + std::to_string(write.reg) + " value " +
                                   std::to_string(write.value) + " at byte " + std::to_string(at - 1);
                return contents;
            }
            contents.stream.writes.push_back(write);
            at += 2;
        } else if (command == kWait && at + 2 <= bytes.size()) {
            now += Little(bytes, at, 2);
            at += 2;
        } else if (command == kWaitSixtieth) {
            now += kSamplesPerTick;
        } else if (command == kWaitFiftieth) {
            now += kStreamRate / 50;
        } else if (command >= kWaitShort && command < kWaitShort + kLongestShortWait) {
            // Short waits encode their length in the command: the first waits 1 sample, the last
            // kLongestShortWait.
            now += command - kWaitShort + 1;
        } else if (command == kEnd) {
            ended = true;
        } else {
            contents.problem = "unexpected command " + std::to_string(command) + " at byte " + std::to_string(at - 1);
            return contents;
        }
    }
    // Running out of bytes is noted but not returned on: the end sample and GD3 texts are still
    // filled in, and a GD3 fault would replace this message.
    if (!ended) contents.problem = "no end mark";
    contents.stream.endSample = now;
    const std::uint32_t gd3Offset = Little(bytes, kGd3Offset);
    if (gd3Offset != 0) {
        // Like the data offset, the GD3 offset counts from its own field.
        std::size_t tag = kGd3Offset + static_cast<std::size_t>(gd3Offset);
        if (tag + kGd3HeaderSize > bytes.size() || bytes.compare(tag, kGd3IdentText.size(), kGd3IdentText) != 0) {
            contents.problem = "no GD3 tag where the header says";
            return contents;
        }
        // The stated length of the texts is clamped to the bytes there are.
        const std::size_t end = std::min(bytes.size(), tag + kGd3HeaderSize + Little(bytes, tag + kGd3TextsLength));
        tag += kGd3HeaderSize;
        while (tag < end) contents.gd3.push_back(Utf8OfUtf16(bytes, tag, end));
    }
    return contents;
}

}  // namespace varnolt::msx
