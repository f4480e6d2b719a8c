// The names of files: the path field read as the dialog reads it, and the names of the
// files made from an input.
#pragma once

#include <string>
#include <string_view>

namespace varnolt {

// White space as the dialog's fields have always been read: the C locale's, one byte each.
inline bool IsSingleByteWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The path without the single-byte white space at its end.
std::string TrimPathText(std::string_view pathText);

// The name check of the path field: it must end in "dat", in any case.
bool NamesADatFile(std::string_view path);

// The output beside the input: ".dat" (any case) replaced by the extension; a path that
// ends in "dat" without the dot keeps its whole name and gets the extension appended.
std::string OutputPathFor(const std::string& path, std::string_view extension = ".txt");

// What ends a folder's name in a path: Windows takes the backslash as well.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The folder part of a path, with its final separator; empty for the current folder.
std::string FolderOf(const std::string& path);

// The last name of a path, without its folder.
std::string BaseNameOf(const std::string& path);

// The path with the extension of its last name, if any, replaced by extension (".wav"):
// "a/voice.flac" gives "a/voice.wav", "a/voice" and "a/.hidden" get it appended.
std::string ReplacedExtension(const std::string& path, const std::string& extension);

}  // namespace varnolt
