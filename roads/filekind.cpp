/*
 * Sorts a file by its first 4 KiB, in a fixed order of tests where the first match wins.
 * Unreadable or non-regular files come first, then empty ones, then recording headers. Next comes
 * the all-text test, which splits pictures from program texts, then VGM and cartridge signatures,
 * and last the record-size or .dat rule for analysis files. KindName turns the result into a
 * translated noun.
 */
#include "filekind.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "analysisfile.h"
#include "chipfiles.h"
#include "paths.h"
#include "platform.h"
#include "translation.h"

namespace varnolt {

namespace {

constexpr std::size_t kHeadBytes = 4096;
constexpr auto kRomPageBytes = static_cast<std::int64_t>(msx::kCartridgePageBytes);

bool IsTextByte(unsigned char byte) {
    // Every byte from 0x20 up counts, those above 0x7F too, so UTF-8 text passes.
    return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == 0x1A;
}

// The recording formats libsndfile reads that a recording is likely in, by their headers.
std::string RecordingFormat(std::string_view head) {
    // The length is checked before comparing, so a head shorter than a magic never matches it.
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };
    if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return "WAV";
    if (at(0, "fLaC")) return "FLAC";
    if (at(0, "OggS")) return "Ogg";
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return "AIFF";
    return {};
}

// substr clamps to the head, so a head shorter than magic compares unequal.
bool StartsWith(std::string_view head, std::string_view magic) { return head.substr(0, magic.size()) == magic; }

// An SVG, as plot writes it or another program: an XML declaration or the svg element
// first, after a byte order mark and white space.
bool IsSvg(std::string_view head) {
    if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    head.remove_prefix(first);
    // An XML declaration alone is not enough: "<svg" must also appear within the head, or it stays
    // Text.
    return (StartsWith(head, "<?xml") || StartsWith(head, "<svg")) && head.find("<svg") != std::string_view::npos;
}

}  // namespace

FileKindFound KindOfFile(const std::string& path) {
    // A FIFO is never waited on.
    int error = 0;
    const platform::File file = platform::OpenForReading(path, false, error);
    platform::FileInfo info;
    // Fails before any read: a failed open or stat, or a non-regular file, gives NotRead.
    if (!file.IsOpen() || !platform::InfoOf(file, info, error) || !info.regular) return {FileKind::NotRead, {}};
    std::array<char, kHeadBytes> buffer{};
    std::size_t length = 0;
    // Read may return fewer bytes than asked, so it loops until the buffer is full, the file ends
    // (0) or an error occurs.
    while (length < buffer.size()) {
        const std::int64_t count = platform::Read(file, buffer.data() + length, buffer.size() - length);
        if (count <= 0) break;
        length += static_cast<std::size_t>(count);
    }
    const std::string_view head(buffer.data(), length);
    if (head.empty()) return {FileKind::Empty, {}};
    if (std::string format = RecordingFormat(head); !format.empty()) return {FileKind::Recording, format};
    // This test runs before the VGM and cartridge signatures, so a head of text bytes that begins
    // "Vgm " is still Text.
    if (std::all_of(head.begin(), head.end(), [](char c) { return IsTextByte(static_cast<unsigned char>(c)); })) {
        return {IsSvg(head) ? FileKind::Picture : FileKind::Text, {}};
    }
    if (StartsWith(head, msx::vgm::kIdentText)) return {FileKind::VgmFile, {}};
    if (StartsWith(head, msx::kCartridgeId) && info.size % kRomPageBytes == 0) return {FileKind::CartridgeRom, {}};
    // With 64-byte records, a 128-byte file is two whole records, while 100 bytes is BinaryData
    // unless the name is .dat.
    const bool wholeRecords = info.size >= kRecordBytes && info.size % kRecordBytes == 0;
    return {wholeRecords || NamesADatFile(path) ? FileKind::AnalysisFile : FileKind::BinaryData, {}};
}

std::string KindName(const FileKindFound& found) {
    switch (found.kind) {
        case FileKind::NotRead: return Translate("no file");
        case FileKind::Empty: return Translate("an empty file");
        case FileKind::Text: return Translate("a program text");
        case FileKind::Picture: return Translate("an SVG picture");
        case FileKind::AnalysisFile: return Translate("an analysis file");
        case FileKind::Recording: return Format("a recording (%1)", {found.format});
        case FileKind::VgmFile: return Translate("a VGM file");
        case FileKind::CartridgeRom: return Translate("a cartridge ROM image");
        case FileKind::BinaryData: return Translate("binary data");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace varnolt
