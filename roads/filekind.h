// What kind of file a path names, from its first bytes: so that a command given the wrong
// kind can say what it is and which command takes it, rather than read it as it would
// its own.
#pragma once

#include <string>

namespace varnolt {

enum class FileKind {
    NotRead,       // missing, no regular file, or not to be opened without waiting
    Empty,         // no bytes at all
    Text,          // what a program text can be: no control bytes but tab, CR, LF, FF and 0x1A
    Picture,       // a text that opens as an SVG picture
    AnalysisFile,  // binary, in whole 64-byte records or named .dat
    Recording,     // a WAV, FLAC, Ogg or AIFF header
    VgmFile,       // "Vgm " first
    CartridgeRom,  // "AB" first, in whole 8 KB pages
    BinaryData,    // any other bytes a text has not
};

struct FileKindFound {
    FileKind kind = FileKind::Text;
    std::string format;  // a recording's: "WAV", "FLAC", "Ogg", "AIFF"
};

// Reads at most the first 4 KiB. What cannot be opened without waiting, or is no regular
// file, is NotRead: the reader or writer that follows says what is wrong with it.
FileKindFound KindOfFile(const std::string& path);

// The kind as a noun, in the user's language: "a recording (WAV)", "an analysis file".
std::string KindName(const FileKindFound& found);

}  // namespace varnolt
