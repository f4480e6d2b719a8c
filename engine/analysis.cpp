#include "analysis.h"

#include <cstring>

#include "worktables.h"

namespace varnolt {

Outcome DecodeAnalysis(AnalysisBytes bytes, Analysis& analysis) {
    const std::size_t records = bytes.size() / kRecordBytes;
    if (records == 0) return {OutcomeKind::NoData};
    analysis.frames.resize(records - 1);
    // An empty span may have no data pointer at all.
    if (records > 1) std::memcpy(analysis.frames.data(), bytes.data(), (records - 1) * kRecordBytes);
    analysis.frameRateCode = LoadInt32(bytes.data() + (records - 1) * kRecordBytes + kFrameRateCodeOffset);
    return {OutcomeKind::Done};
}

Outcome ReadAnalysisFile(const std::string& path, Analysis& analysis) {
    const ScopedPoolRelease releasePool;
    std::uint8_t* image = nullptr;
    std::int32_t length = 0;
    if (const Outcome loaded = LoadAnalysisFile(path, kZeroTailBytes, image, length); !loaded.Succeeded())
        return loaded;
    return DecodeAnalysis({image, static_cast<std::size_t>(length)}, analysis);
}

std::string AnalysisFileBytes(const Analysis& analysis) {
    const std::size_t frameBytes = analysis.frames.size() * kRecordBytes;
    std::string bytes(frameBytes + kRecordBytes, '\0');
    if (frameBytes > 0) std::memcpy(bytes.data(), analysis.frames.data(), frameBytes);
    StoreInt32(reinterpret_cast<std::uint8_t*>(bytes.data()) + frameBytes + kFrameRateCodeOffset,
               analysis.frameRateCode);
    return bytes;
}

}  // namespace varnolt
