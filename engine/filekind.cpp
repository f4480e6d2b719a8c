#include "filekind.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "analysisfile.h"
#include "paths.h"
#include "platform.h"

namespace varnolt {

namespace {

constexpr std::size_t kHeadBytes = 4096;

bool IsTextByte(unsigned char byte) {
    return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == 0x1A;
}

// The recording formats libsndfile reads that a recording is likely in, by their headers.
std::string RecordingFormat(std::string_view head) {
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };
    if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return "WAV";
    if (at(0, "fLaC")) return "FLAC";
    if (at(0, "OggS")) return "Ogg";
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return "AIFF";
    return {};
}

}  // namespace

FileKindFound KindOfFile(const std::string& path) {
    // A FIFO is never waited on.
    int error = 0;
    const platform::File file = platform::OpenForReading(path, false, error);
    platform::FileInfo info;
    if (!file.IsOpen() || !platform::InfoOf(file, info, error) || !info.regular) return {};
    std::array<char, kHeadBytes> buffer{};
    std::size_t length = 0;
    while (length < buffer.size()) {
        const std::int64_t count = platform::Read(file, buffer.data() + length, buffer.size() - length);
        if (count <= 0) break;
        length += static_cast<std::size_t>(count);
    }
    const std::string_view head(buffer.data(), length);
    if (std::string format = RecordingFormat(head); !format.empty()) return {FileKind::Recording, format};
    if (std::all_of(head.begin(), head.end(), [](char c) { return IsTextByte(static_cast<unsigned char>(c)); })) {
        return {};
    }
    const bool wholeRecords = info.size >= kRecordBytes && info.size % kRecordBytes == 0;
    return {wholeRecords || NamesADatFile(path) ? FileKind::AnalysisFile : FileKind::BinaryData, {}};
}

}  // namespace varnolt
