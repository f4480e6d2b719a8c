// What kind of file a path names, from its first bytes: so that a command given the wrong
// kind can say what it is and which command takes it, rather than read it as it would
// its own.
#pragma once

#include <string>

namespace varnolt {

enum class FileKind {
    Text,          // what a program text can be: no control bytes but tab, CR, LF, FF and 0x1A
    AnalysisFile,  // binary, in whole 64-byte records or named .dat
    Recording,     // a WAV, FLAC, Ogg or AIFF header
    BinaryData,    // any other bytes a text has not
};

struct FileKindFound {
    FileKind kind = FileKind::Text;
    std::string format;  // a recording's: "WAV", "FLAC", "Ogg", "AIFF"
};

// Reads at most the first 4 KiB. What cannot be opened without waiting, or is no regular
// file, counts as Text: the reader that follows says what is wrong with it.
FileKindFound KindOfFile(const std::string& path);

}  // namespace varnolt
