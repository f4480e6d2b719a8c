// An analysis in memory, however long: frames of eight partials, each field as an
// analysis file holds it, and the frame rate its trailer states. The file's reader makes
// one, the recording analyser makes one, the file's writer stores one; a road that lives
// in memory (the cartridge of a recording) takes it as it is, with no file's bytes between.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "analysisfile.h"
#include "outcome.h"

namespace varnolt {

// The stages read and rewrite an analysis as bytes laid out as the file's (analysisfile.h),
// so the frames in memory are those bytes on this machine, with no copy between.
static_assert(std::endian::native == std::endian::little, "frames in memory are laid out as the file's records");

struct Analysis {
    std::vector<FrameRecord> frames;
    std::int32_t frameRateCode = 0;  // as the trailer states it: 15, 20, 30, 60, or 0 for none

    // The frames as the stages take them: the image of an analysis file's records.
    std::uint8_t* Image() { return reinterpret_cast<std::uint8_t*>(frames.data()); }
    int FrameCount() const { return static_cast<int>(frames.size()); }
};

// The analysis in bytes laid out as a file's: every whole record a frame but the last, the
// trailer, whose frame rate code it keeps; bytes after the last whole record are ignored.
// NoData where there is no whole record. Any length: the file's limit is its reader's.
Outcome DecodeAnalysis(AnalysisBytes bytes, Analysis& analysis);

// The analysis file read as LoadAnalysisFile reads it, with its limits, then decoded.
Outcome ReadAnalysisFile(const std::string& path, Analysis& analysis);

// The bytes of its analysis file: the frames, then a trailer of zeros and the frame rate
// code.
std::string AnalysisFileBytes(const Analysis& analysis);

}  // namespace varnolt
