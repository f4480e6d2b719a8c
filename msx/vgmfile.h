// A register stream as a VGM file (version 1.50), the log format chip-music players play:
// a 64-byte header, the YM2413 writes (command 0x51) with waits in samples of 44.1 kHz,
// the end mark, and a GD3 tag that names the music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registerstream.h"

namespace varnolt::msx {

struct VgmTags {
    std::string title;    // UTF-8; the tag holds UTF-16
    std::string creator;  // who made the log
    std::string notes;
};

std::string VgmFileOfStream(const RegisterStream& stream, const VgmTags& tags);

// What a VGM file of YM2413 writes holds, read back; for players of the file and the tests.
struct VgmContents {
    std::uint32_t version = 0;
    std::uint32_t ym2413Clock = 0;
    std::uint32_t totalSamples = 0;
    RegisterStream stream;         // endSample: where the end mark came
    std::vector<std::string> gd3;  // the tag's eleven texts, UTF-8
    std::string problem;           // empty when the file was read whole
};
VgmContents ReadVgmFile(const std::string& bytes);

}  // namespace varnolt::msx
