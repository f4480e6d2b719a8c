// A VGM file of YM2413 and PSG writes read back, for the tests of the files Varnolt writes;
// a PSG write an MSX would not make is a problem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registerstream.h"

namespace varnolt::msx {

struct VgmContents {
    std::uint32_t version = 0;
    std::uint32_t ym2413Clock = 0;
    std::uint32_t ay8910Clock = 0;  // 0 where the file has no PSG
    std::uint32_t totalSamples = 0;
    RegisterStream stream;         // endSample: where the end mark came
    std::vector<std::string> gd3;  // the tag's eleven texts, UTF-8
    std::string problem;           // empty when the file was read whole
};
VgmContents ReadVgmFile(const std::string& bytes);

}  // namespace varnolt::msx
